#pragma once

#include "printers/PrinterAdmin.h"

// The same acts through cups-pk-helper, the system-bus service the desktop's own printer
// settings use: it asks polkit, whose prompt comes from the desktop's agent, then sends the
// request to CUPS as root. Calls wait with yields, so the window stays live meanwhile.
namespace printers::pkhelper {

// The road for printers::setUserRoad. Whether the service is there (running, or started on
// demand by the bus), or why not; each request gives empty on success, else the service's or
// the bus's message. A refused or dismissed authorization is such a message too, and nothing
// is changed.
UserRoad road();

} // namespace printers::pkhelper
