#include "desktop/FileManager.h"

#include "core/EventLoop.h"
#include "desktop/DesktopTestApi.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusReply>
#include <QDesktopServices>
#include <QUrl>

namespace framework {
namespace {

test::ShowFoldersCall s_showFolders;

const QString Service = QStringLiteral("org.freedesktop.FileManager1");

QString openWithDefaultHandler(const QUrl& url)
{
    if (QDesktopServices::openUrl(url))
        return QString();
    return QStringLiteral("No file manager could show the folder %1").arg(url.toLocalFile());
}

bool fileManagerOnBus(const QDBusConnection& bus)
{
    if (!bus.isConnected() || !bus.interface())
        return false;
    if (bus.interface()->isServiceRegistered(Service))
        return true;
    const QDBusReply<QStringList> activatable = bus.interface()->activatableServiceNames();
    return activatable.isValid() && activatable.value().contains(Service);
}

} // namespace

QString showFolder(const QString& nativePath)
{
    const QUrl url = QUrl::fromLocalFile(nativePath);
    if (s_showFolders)
        return s_showFolders({url.toString()});

    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!fileManagerOnBus(bus))
        return openWithDefaultHandler(url);

    // The window stays live while the file manager answers, and a hung one cannot keep
    // the caller waiting past the call's timeout. If the call fails, the default handler
    // gets its turn, so that the caller learns when nothing could show the folder.
    QDBusMessage call =
        QDBusMessage::createMethodCall(Service, QStringLiteral("/org/freedesktop/FileManager1"),
                                       Service, QStringLiteral("ShowFolders"));
    call << QStringList{url.toString()} << QString();
    QDBusPendingCallWatcher watcher(bus.asyncCall(call));
    bool answered = false;
    QObject::connect(&watcher, &QDBusPendingCallWatcher::finished,
                     [&answered] { answered = true; });
    while (!answered && !quitRequested())
        yieldAndWait();
    if (answered && watcher.isError())
        return openWithDefaultHandler(url);
    return QString();
}

namespace test {
void setShowFoldersCall(ShowFoldersCall call)
{
    s_showFolders = std::move(call);
}
} // namespace test

} // namespace framework
