/*
 * Answers the Process Manager's front-process calls from the Qt application's state, with this
 * process's serial number as (0, getpid()). Every call goes through frontWindows(), which gives
 * the object installed with useFrontWindows or else a function-static default. GetFrontProcess
 * reports this process only while the application is active, and SetFrontProcess accepts only this
 * process's own number before raising its windows and asking one of them to take activation.
 */
#include "desktop/Processes.h"

#include <QGuiApplication>
#include <QWindow>

#include <unistd.h>

namespace {

// Set only through useFrontWindows; while null, frontWindows() falls back to its static default.
framework::FrontWindows* s_inUse = nullptr;

framework::FrontWindows& frontWindows()
{
    static framework::FrontWindows windowSystem;
    return s_inUse ? *s_inUse : windowSystem;
}

uint32_t ownProcessId()
{
    return static_cast<uint32_t>(::getpid());
}

// The window that should take the keyboard: a modal one first, since activating anything
// behind it would only be refused.
QWindow* windowToActivate()
{
    if (QWindow* modal = QGuiApplication::modalWindow())
        return modal;
    if (QWindow* focus = QGuiApplication::focusWindow())
        return focus;
    for (QWindow* window : QGuiApplication::topLevelWindows()) {
        if (window->isVisible() && window->type() != Qt::ToolTip && window->type() != Qt::Popup)
            return window;
    }
    return nullptr;
}

} // namespace

OSErr GetCurrentProcess(ProcessSerialNumber* psn)
{
    if (!psn)
        return paramErr;
    *psn = {0, ownProcessId()};
    return 0;
}

OSErr GetFrontProcess(ProcessSerialNumber* psn)
{
    // An inactive application reports (0, 0), which never matches this process's (0, pid), because
    // a running process has a positive id.
    if (!psn)
        return paramErr;
    *psn = {0, frontWindows().applicationActive() ? ownProcessId() : 0};
    return 0;
}

OSErr SetFrontProcess(const ProcessSerialNumber* psn)
{
    if (!psn)
        return paramErr;
    // Any other number, including the (0, 0) that GetFrontProcess gives, is refused without
    // touching a window.
    if (psn->highLongOfPSN != 0 || psn->lowLongOfPSN != ownProcessId())
        return procNotFound;
    frontWindows().bringForward();
    return 0;
}

namespace framework {

bool FrontWindows::applicationActive() const
{
    return qGuiApp && QGuiApplication::applicationState() == Qt::ApplicationActive;
}

void FrontWindows::bringForward()
{
    if (!qGuiApp)
        return;
    // Every visible top-level window is raised, so the whole application comes forward and not
    // only the window that is activated.
    for (QWindow* window : QGuiApplication::topLevelWindows()) {
        if (window->isVisible())
            window->raise();
    }
    if (QWindow* window = windowToActivate())
        window->requestActivate();
}

FrontWindows* useFrontWindows(FrontWindows* windows)
{
    // Returned so that a caller can put the earlier object back when it is done.
    FrontWindows* const before = s_inUse;
    s_inUse = windows;
    return before;
}

} // namespace framework
