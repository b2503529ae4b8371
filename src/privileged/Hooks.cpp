#include "privileged/Hooks.h"

#include <utility>

namespace Authorized {
namespace {
// The shared shell outlives every caller, so it asks for the hooks in use at each event.
Hooks s_inUse;
} // namespace

UseHooks::UseHooks(Hooks hooks) : m_before(std::exchange(s_inUse, std::move(hooks)))
{
    if (!s_inUse.roads)
        s_inUse.roads = m_before.roads;
}

UseHooks::~UseHooks()
{
    s_inUse = std::move(m_before);
}

void writeToLog(const QByteArray& text)
{
    if (s_inUse.log)
        s_inUse.log(text);
}

const platform::ToolRoads* roadsInUse()
{
    return s_inUse.roads;
}

void bringToFront()
{
    if (s_inUse.front)
        s_inUse.front();
}

} // namespace Authorized
