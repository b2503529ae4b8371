#pragma once

// The Process Manager's front-process calls, on Linux. A serial number is (0, process id).
// This process is in front while the application is active; otherwise some other process
// is, and the program never needs to know which.

#include "core/MacErrors.h"

#include <cstdint>

struct ProcessSerialNumber
{
    uint32_t highLongOfPSN;
    uint32_t lowLongOfPSN;
};

OSErr GetCurrentProcess(ProcessSerialNumber* psn);
// Another process in front is reported as (0, 0): a process that is not this one.
OSErr GetFrontProcess(ProcessSerialNumber* psn);
// Only this process can be brought to the front: its windows are raised and activated.
OSErr SetFrontProcess(const ProcessSerialNumber* psn);

namespace framework {

// The window system's side of the calls above: whether this application is active, and
// bringing its windows forward. A test puts another in use to play another process in
// front.
class FrontWindows
{
public:
    virtual ~FrontWindows() = default;
    virtual bool applicationActive() const;
    // Raises the visible windows and activates the one that should take the keyboard.
    virtual void bringForward();
};

// Makes the given windows the ones asked (nullptr: the window system's again) and returns
// the ones in use before.
FrontWindows* useFrontWindows(FrontWindows* windows);

} // namespace framework
