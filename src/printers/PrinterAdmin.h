#pragma once

#include "printers/Elsewhere.h"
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
    // Whether devices() would be answered without asking the person for a password.
    std::function<bool()> devicesWithoutPassword;
};
void setUserRoad(UserRoad road);

// Whether listing the printers CUPS can reach would ask the person for a password: on
// cups-pk-helper's road, unless polkit already allows it (a site's rule, or a recent
// answer).
bool listingAsksForPassword(Road road);

// Moves the queue to the named PPD. Empty on success, else why not: a queue gone since it
// was listed is a failure of its own, never made anew.
QString changeDriver(Road road, const Queue& queue, const QString& ppdName);

// Makes a queue on the device with the named PPD, enabled and accepting jobs.
QString addQueue(Road road, const QString& queue, const QString& deviceUri, const QString& ppdName,
                 const QString& info);

// The command that moves a queue to a PPD, as a person would type it in a shell.
QString lpadminCommand(const QString& queue, const QString& ppdName);

// The command that sets up a printer on the PPD, with NAME and URI for a person to fill in
// (`lpinfo -v` lists the URIs).
QString lpadminSetUpCommand(const QString& ppdName);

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
    std::unique_ptr<PendingDevices> m_call;              // through cups-pk-helper
    std::unique_ptr<Elsewhere<Listed<Device>>> m_thread; // straight to CUPS, as root
    Listed<Device> m_refused;                            // neither
};

// CUPS's queues (CUPS-Get-Printers, which needs no rights), asked away from the caller:
// `between` runs while it waits (the window yields to its events there; without one it
// sleeps a moment). CUPS not answering within the bound is a problem like any other.
Listed<Queue> queuesWithin(int milliseconds, const std::function<void()>& between);

// A local scheduler lists its queues at once; one that takes longer is not answering.
constexpr int QueueMilliseconds = 5000;

} // namespace printers
