#pragma once

#include "printers/Printers.h"

#include <functional>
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

// Devices asked for away from the caller's thread.
class PendingDevices
{
public:
    virtual ~PendingDevices() = default;
    virtual bool finished() const = 0;
    virtual Listed<Device> result() const = 0;
};

// How a normal user's requests go. A program with a desktop registers cups-pk-helper's
// (printers/CupsPkHelper.h); without one, a normal user is given the command instead, and
// the program needs no D-Bus (the command line stays on Qt Core).
struct UserRoad
{
    std::function<bool(QString* why)> available;
    std::function<QString(const Queue&, const QString& ppdName)> changeDriver;
    std::function<QString(const QString& queue, const QString& deviceUri, const QString& ppdName,
                          const QString& info)>
        addQueue;
    std::function<std::unique_ptr<PendingDevices>(int seconds)> devices;
};
void setUserRoad(UserRoad road);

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
