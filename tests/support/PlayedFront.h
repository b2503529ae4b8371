#pragma once

#include "desktop/Processes.h"

#include <optional>

namespace testsupport {

// While it lives, the windows the front-process calls ask: the window system's, except that
// whether this application is active can be played, and bringing it forward is counted.
// Brought forward while another process is played in front, it takes the front, as a
// real one would.
class PlayedFront : public framework::FrontWindows
{
public:
    PlayedFront() : m_before(framework::useFrontWindows(this)) {}
    ~PlayedFront() override { framework::useFrontWindows(m_before); }
    PlayedFront(const PlayedFront&) = delete;
    PlayedFront& operator=(const PlayedFront&) = delete;

    // Whether this application counts as active; nullopt asks the window system.
    void setActive(std::optional<bool> active) { m_active = active; }
    // How often this process was brought forward.
    int broughtForward() const { return m_broughtForward; }

    bool applicationActive() const override
    {
        return m_active ? *m_active : FrontWindows::applicationActive();
    }
    void bringForward() override
    {
        ++m_broughtForward;
        if (m_active)
            m_active = true;
        FrontWindows::bringForward();
    }

private:
    framework::FrontWindows* m_before;
    std::optional<bool> m_active;
    int m_broughtForward = 0;
};

} // namespace testsupport
