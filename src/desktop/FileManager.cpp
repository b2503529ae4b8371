/*
 * Asks the desktop to show folders over the session bus's FileManager1 service when it is running
 * or can be started. Otherwise, or when that call fails, it uses the default URL handler. A test
 * can put its own FileManager in use through useFileManager.
 */
#include "desktop/FileManager.h"

#include "core/EventLoop.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusReply>
#include <QDesktopServices>
#include <QStringList>

namespace framework {
namespace {

FileManager* s_inUse = nullptr;

const QString Service = QStringLiteral("org.freedesktop.FileManager1");

QString openWithDefaultHandler(const QList<QUrl>& folders)
{
    for (const QUrl& url : folders) {
        // Stops at the first folder that cannot be opened, leaving any later ones unshown.
        if (!QDesktopServices::openUrl(url))
            return QStringLiteral("No file manager could show the folder %1")
                .arg(url.toLocalFile());
    }
    return QString();
}

bool fileManagerOnBus(const QDBusConnection& bus)
{
    if (!bus.isConnected() || !bus.interface())
        return false;
    if (bus.interface()->isServiceRegistered(Service))
        return true;
    // A service that is not running yet but can be started on demand also counts.
    const QDBusReply<QStringList> activatable = bus.interface()->activatableServiceNames();
    return activatable.isValid() && activatable.value().contains(Service);
}

} // namespace

QString FileManager::showFolders(const QList<QUrl>& folders)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!fileManagerOnBus(bus))
        return openWithDefaultHandler(folders);

    // The window stays live while the file manager answers, and a hung one cannot keep
    // the caller waiting past the call's timeout. If the call fails, the default handler
    // gets its turn, so that the caller learns when nothing could show the folder.
    QDBusMessage call =
        QDBusMessage::createMethodCall(Service, QStringLiteral("/org/freedesktop/FileManager1"),
                                       Service, QStringLiteral("ShowFolders"));
    QStringList uris;
    for (const QUrl& url : folders)
        uris.append(url.toString());
    // ShowFolders takes the list of URIs and a second string argument, which is left empty here.
    call << uris << QString();
    QDBusPendingCallWatcher watcher(bus.asyncCall(call));
    bool answered = false;
    QObject::connect(&watcher, &QDBusPendingCallWatcher::finished,
                     [&answered] { answered = true; });
    // If a quit is requested before the answer arrives, the loop ends and the request counts as
    // sent, so empty is returned.
    while (!answered && !quitRequested())
        yieldAndWait();
    if (answered && watcher.isError())
        return openWithDefaultHandler(folders);
    return QString();
}

FileManager* useFileManager(FileManager* fileManager)
{
    FileManager* const before = s_inUse;
    s_inUse = fileManager;
    return before;
}

QString showFolder(const QString& nativePath)
{
    FileManager desktops;
    // A fresh default FileManager is used for each call while none is set.
    FileManager* const asked = s_inUse ? s_inUse : &desktops;
    return asked->showFolders({QUrl::fromLocalFile(nativePath)});
}

} // namespace framework
