#pragma once

#include "printers/Printers.h"

#include <memory>

// Who asks CUPS for a change, and how: root straight on CUPS's socket, anybody else through
// cups-pk-helper; where neither can, the command a person can give instead.
namespace printers {

enum class Road {
    Root,     // this process is root: CUPS's local socket accepts its requests
    PkHelper, // cups-pk-helper on the system bus, which asks polkit
    Manual,   // neither: say so, and give the command
};

struct Rights
{
    Road road;
    QString why; // for Manual: why neither road is there
};

Rights rights();

// Moves the queue to the named PPD. Empty on success, else why not: a queue gone since it
// was listed is a failure of its own, never made anew.
QString changeDriver(Road road, const Queue& queue, const QString& ppdName);

// Makes a queue on the device with the named PPD, enabled and accepting jobs.
QString addQueue(Road road, const QString& queue, const QString& deviceUri, const QString& ppdName,
                 const QString& info);

// The command that moves a queue to a PPD, as a person would type it in a shell.
QString lpadminCommand(const QString& queue, const QString& ppdName);

// CUPS-Get-Devices, bounded to the given seconds, away from the caller's thread: the caller
// polls finished() between yields and may drop the search at any time.
class DeviceSearch
{
public:
    DeviceSearch(Road road, int seconds);
    ~DeviceSearch();
    DeviceSearch(const DeviceSearch&) = delete;
    DeviceSearch& operator=(const DeviceSearch&) = delete;
    bool finished() const;
    Listed<Device> result() const;

private:
    struct State;
    std::shared_ptr<State> m_state;
};

} // namespace printers
