#include "privileged/Hooks.h"

#include <utility>

namespace Authorized {
namespace {
// The shared shell outlives every caller, so it asks for the hooks in use at each event.
Hooks s_inUse;
} // namespace

UseHooks::UseHooks(Hooks hooks) : m_before(std::exchange(s_inUse, std::move(hooks))) {}

UseHooks::~UseHooks()
{
    s_inUse = std::move(m_before);
}

void writeToLog(const QByteArray& text)
{
    if (s_inUse.log)
        s_inUse.log(text);
}

void bringToFront()
{
    if (s_inUse.front)
        s_inUse.front();
}

} // namespace Authorized
