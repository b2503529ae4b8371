#pragma once

#include "printers/Printers.h"

// Requests to the CUPS scheduler through libcups, on the server libcups is set to (the local
// socket, or CUPS_SERVER). Reading needs no rights; the changes need root's, or CUPS refuses
// them with its own message. Each call opens a connection of its own and gives up when CUPS
// does not answer within a few seconds.
namespace printers::scheduler {

// The queues with their driver and device (CUPS-Get-Printers).
Listed<Queue> queues();

// Whether a queue of that name exists; the problem when CUPS could not be asked.
bool queueExists(const QString& name, QString* problem);

// The queue takes the named PPD of CUPS's model folder, keeping its chosen defaults
// (CUPS-Add-Modify-Printer with ppd-name). Empty on success, else CUPS's message.
QString changeDriver(const QString& queue, const QString& ppdName);

// A new queue on the device, with the named PPD, enabled and accepting jobs.
QString addQueue(const QString& queue, const QString& deviceUri, const QString& ppdName,
                 const QString& info);

// The printers CUPS's backends find within the given seconds (CUPS-Get-Devices). Blocks:
// the caller runs it away from the window.
Listed<Device> devices(int seconds);

} // namespace printers::scheduler
