/*
 * Maps paths to one of two volumes: the boot volume, rooted at a chosen folder or at the host's
 * "/", and the host volume, which is mounted only while the boot root is elsewhere. The
 * application folder is either set or found once from the running executable.
 */
#include "core/FolderItemParts.h"

#include <QFile>

#include <climits>

namespace framework {

using namespace detail;

namespace {

QByteArray s_bootRoot = "/";
QByteArray s_applicationFolder; // empty: the folder of the running executable

QByteArray executableFolder()
{
    static const QByteArray folder = [] {
        char buffer[PATH_MAX];
        // readlink adds no NUL and fills the whole buffer when the target is too long, so a full
        // buffer counts as failure and gives "/".
        const ssize_t length = ::readlink("/proc/self/exe", buffer, sizeof buffer);
        if (length <= 0 || size_t(length) >= sizeof buffer)
            return QByteArray("/");
        return parentPath(QByteArray(buffer, length));
    }();
    return folder;
}

} // namespace

namespace detail {

bool volumeMounted(int volume)
{
    return volume == kBootVolume || (volume == kHostVolume && s_bootRoot != "/");
}

QByteArray volumeRootOf(int volume)
{
    return volume == kBootVolume ? s_bootRoot : QByteArray("/");
}

QString volumeNameOf(int volume)
{
    return volume == kBootVolume ? QStringLiteral("Boot") : QStringLiteral("Host");
}

int volumeIndexOf(const QByteArray& cleanAbsolutePath)
{
    // With boot root "/srv/boot", "/srv/boot/a" is volume 0, while "/srv/bootx" is volume 1
    // because the root must be followed by "/".
    if (s_bootRoot == "/" || cleanAbsolutePath == s_bootRoot ||
        cleanAbsolutePath.startsWith(s_bootRoot + '/'))
        return kBootVolume;
    return kHostVolume;
}

int refNumOf(int volume)
{
    // The boot volume gives -1 and the host volume -2.
    return -1 - volume;
}

QByteArray applicationFolder()
{
    return s_applicationFolder.isEmpty() ? executableFolder() : s_applicationFolder;
}

} // namespace detail

FolderItem GetFolderItem(const QString& relativePath)
{
    const QByteArray relative = QFile::encodeName(relativePath);
    if (relative.isEmpty())
        return FolderItem::fromNativePath(applicationFolder());
    return FolderItem::fromNativePath(applicationFolder() + '/' + relative);
}

FolderItem Volume(int number)
{
    if (!volumeMounted(number))
        return {};
    return FolderItem::fromNativePath(volumeRootOf(number));
}

QString applicationFolderPath()
{
    return QFile::decodeName(applicationFolder());
}

void setApplicationFolder(const QString& path)
{
    s_applicationFolder = path.isEmpty() ? QByteArray() : canonicalOrClean(QFile::encodeName(path));
}

void setBootVolumeRoot(const QString& path)
{
    s_bootRoot = path.isEmpty() ? QByteArray("/") : canonicalOrClean(QFile::encodeName(path));
}

} // namespace framework
