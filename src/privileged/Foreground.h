#pragma once

#include <functional>

// Bringing the program back in front once the authentication dialog has had it: the window
// installs how. Without a window (the command line) there is nothing to bring back, so
// nothing is done while no hook is installed.
namespace Authorized {

using FrontHook = std::function<void()>;
void setBringToFront(FrontHook hook);
void bringToFront();

} // namespace Authorized
