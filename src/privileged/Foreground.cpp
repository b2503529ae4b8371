/*
 * Keeps the installed front hook; bringToFront runs it, and does nothing while none is set.
 */
#include "privileged/Foreground.h"

namespace Authorized {
namespace {
FrontHook s_hook;
} // namespace

void setBringToFront(FrontHook hook)
{
    s_hook = std::move(hook);
}

void bringToFront()
{
    if (s_hook)
        s_hook();
}

} // namespace Authorized
