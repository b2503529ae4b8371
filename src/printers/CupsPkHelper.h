#pragma once

#include "printers/Printers.h"

// The same acts through cups-pk-helper, the system-bus service the desktop's own printer
// settings use: it asks polkit, whose prompt comes from the desktop's agent, then sends the
// request to CUPS as root. Calls wait with yields, so the window stays live meanwhile.
namespace printers::pkhelper {

// Whether the service is there (running, or started on demand by the bus); why not when not.
bool available(QString* why);

// Empty on success, else the service's or the bus's message. A refused or dismissed
// authorization is such a message too, and nothing is changed.
QString changeDriver(const Queue& queue, const QString& ppdName);
QString addQueue(const QString& queue, const QString& deviceUri, const QString& ppdName,
                 const QString& info);

// CUPS-Get-Devices through the service: a call that may be cancelled while it waits.
class DeviceCall
{
public:
    explicit DeviceCall(int seconds);
    ~DeviceCall();
    DeviceCall(const DeviceCall&) = delete;
    DeviceCall& operator=(const DeviceCall&) = delete;
    bool finished() const;
    Listed<Device> result() const;

private:
    struct State;
    State* m_state;
};

} // namespace printers::pkhelper
