#pragma once

#include "CheckerProtocol.h"

namespace checker {

// What libcups's own reader makes of the PPD open on fd: whether CUPS could list it and
// print with it, and if not, why. It takes the descriptor and closes it.
Answer verdictOf(int fd);

} // namespace checker
