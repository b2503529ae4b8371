#include "printers/CupsPkHelper.h"

#include "core/EventLoop.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMetaType>
#include <QDBusPendingCall>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QMap>

// polkit's subject: a kind and its details ("system-bus-name", {"name": ":1.42"}).
struct PolkitSubject
{
    QString kind;
    QVariantMap details;
};
Q_DECLARE_METATYPE(PolkitSubject)

QDBusArgument& operator<<(QDBusArgument& argument, const PolkitSubject& subject)
{
    argument.beginStructure();
    argument << subject.kind << subject.details;
    argument.endStructure();
    return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, PolkitSubject& subject)
{
    argument.beginStructure();
    argument >> subject.kind >> subject.details;
    argument.endStructure();
    return argument;
}

namespace printers::pkhelper {
namespace {

const QString Service = QStringLiteral("org.opensuse.CupsPkHelper.Mechanism");
const QString Path = QStringLiteral("/");
// Long enough for a person to answer polkit's prompt.
constexpr int CallMilliseconds = 10 * 60 * 1000;

QDBusPendingCall send(const QString& method, const QVariantList& arguments)
{
    QDBusMessage call = QDBusMessage::createMethodCall(Service, Path, Service, method);
    call.setArguments(arguments);
    call.setInteractiveAuthorizationAllowed(true);
    return QDBusConnection::systemBus().asyncCall(call, CallMilliseconds);
}

// The error text a method returns: empty when it succeeded.
QString errorOf(const QString& method, const QVariantList& arguments)
{
    const QDBusPendingCall call = send(method, arguments);
    // The watcher posts an event when the answer comes, which wakes the wait; the call
    // alone would be answered on the bus's own thread, unseen by a waiting event loop.
    const QDBusPendingCallWatcher watcher(call);
    while (!watcher.isFinished())
        framework::yieldAndWait();
    const QDBusPendingReply<QString> reply(call);
    if (reply.isError())
        return reply.error().message();
    return reply.value();
}

bool available(QString* why)
{
    QDBusConnection bus = QDBusConnection::systemBus();
    if (!bus.isConnected()) {
        *why = QStringLiteral("there is no system bus (%1)").arg(bus.lastError().message());
        return false;
    }
    if (bus.interface()->isServiceRegistered(Service))
        return true;
    const QDBusReply<QStringList> startable =
        bus.interface()->call(QStringLiteral("ListActivatableNames"));
    if (startable.isValid() && startable.value().contains(Service))
        return true;
    *why =
        QStringLiteral("cups-pk-helper is not installed (the system bus has no %1)").arg(Service);
    return false;
}

QString changeDriver(const Queue& queue, const QString& ppdName)
{
    // PrinterAdd on an existing queue changes its driver; the device, description and
    // location are given as they are, so they stay.
    return errorOf(QStringLiteral("PrinterAdd"),
                   {queue.name, queue.deviceUri, ppdName, queue.info, queue.location});
}

QString addQueue(const QString& queue, const QString& deviceUri, const QString& ppdName,
                 const QString& info)
{
    QString error =
        errorOf(QStringLiteral("PrinterAdd"), {queue, deviceUri, ppdName, info, QString()});
    if (error.isEmpty())
        error = errorOf(QStringLiteral("PrinterSetEnabled"), {queue, true});
    if (error.isEmpty())
        error = errorOf(QStringLiteral("PrinterSetAcceptJobs"), {queue, true, QString()});
    return error;
}

// Whether cups-pk-helper would list devices for this program without a password: polkit
// asked with no prompt allowed, for the subject the service itself names (our bus name).
bool listsWithoutPassword()
{
    QDBusConnection bus = QDBusConnection::systemBus();
    const QString authority = QStringLiteral("org.freedesktop.PolicyKit1");
    QDBusMessage check = QDBusMessage::createMethodCall(
        authority, QStringLiteral("/org/freedesktop/PolicyKit1/Authority"),
        authority + QStringLiteral(".Authority"), QStringLiteral("CheckAuthorization"));
    const PolkitSubject subject{QStringLiteral("system-bus-name"),
                                {{QStringLiteral("name"), bus.baseService()}}};
    check.setArguments({QVariant::fromValue(subject),
                        QStringLiteral("org.opensuse.cupspkhelper.mechanism.devices-get"),
                        QVariant::fromValue(QMap<QString, QString>()), 0u, QString()});
    const QDBusPendingCall call = bus.asyncCall(check);
    const QDBusPendingCallWatcher watcher(call);
    while (!watcher.isFinished())
        framework::yieldAndWait();
    const QDBusMessage reply = call.reply();
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return false;
    bool authorized = false;
    const QDBusArgument result = reply.arguments().constFirst().value<QDBusArgument>();
    result.beginStructure();
    result >> authorized;
    return authorized;
}

// CUPS-Get-Devices through the service: a call that may be dropped while it waits.
class DeviceCall : public PendingDevices
{
public:
    explicit DeviceCall(int seconds)
        : m_call(send(QStringLiteral("DevicesGet"), {seconds, 0, QStringList(), QStringList()}))
    {
    }
    bool finished() const override { return m_call.isFinished(); }
    Listed<Device> result() const override;

private:
    QDBusPendingCall m_call;
};

Listed<Device> DeviceCall::result() const
{
    Listed<Device> listed;
    const QDBusPendingReply<QString, QMap<QString, QString>> reply(m_call);
    if (reply.isError()) {
        listed.problem = reply.error().message();
        return listed;
    }
    if (!reply.argumentAt<0>().isEmpty())
        listed.problem = reply.argumentAt<0>();
    // The devices come as one map, "device-uri:N" and so on for the N-th device.
    const QMap<QString, QString> found = reply.argumentAt<1>();
    QMap<int, Device> byNumber;
    for (auto it = found.cbegin(); it != found.cend(); ++it) {
        const QString key = it.key().section(QLatin1Char(':'), 0, 0);
        bool number = false;
        const int n = it.key().section(QLatin1Char(':'), 1).toInt(&number);
        if (!number)
            continue;
        Device& device = byNumber[n];
        if (key == QLatin1String("device-uri"))
            device.uri = it.value();
        else if (key == QLatin1String("device-id"))
            device.id = it.value();
        else if (key == QLatin1String("device-make-and-model"))
            device.makeAndModel = it.value();
        else if (key == QLatin1String("device-info"))
            device.info = it.value();
    }
    for (const Device& device : byNumber)
        if (!device.uri.isEmpty())
            listed.items.append(device);
    return listed;
}

} // namespace

UserRoad road()
{
    qDBusRegisterMetaType<QMap<QString, QString>>();
    qDBusRegisterMetaType<PolkitSubject>();
    return {available, changeDriver, addQueue,
            [](int seconds) { return std::unique_ptr<PendingDevices>(new DeviceCall(seconds)); },
            listsWithoutPassword};
}

} // namespace printers::pkhelper
