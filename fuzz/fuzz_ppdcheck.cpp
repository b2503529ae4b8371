// The PPD check, libcups's own reader, in this process: whatever the bytes, an answer
// and no fault. libcups's own leaks are suppressed by name in lsan.supp.

#include "installation/PpdCheck.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    bool settled = false;
    installation::ppdProblem(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)),
                             &settled);
    return 0;
}
