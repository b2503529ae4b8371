/*
 * Implements FolderItem as a shared Entry holding a cleaned absolute path and its volume, with
 * each query going to the file system by stat, lstat or a read of the folder at the time of the
 * call. Nil handles come from failed lookups, and entry() raises on them through nonNil.
 * Operations that can fail store a classic Mac error in the Entry's mutable lastError, which
 * LastError reads back, so copies of one handle share the last error of any of them.
 */
#include "core/FolderItem.h"

#include "core/FolderItemParts.h"
#include "core/MacErrors.h"
#include "core/NilObjectException.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>

namespace framework {

using namespace detail;

struct FolderItem::Entry
{
    QByteArray path; // absolute and clean: no ".", "..", "//" or trailing "/" (but "/")
    QByteArray root; // the root folder of its volume, as it was when the item was made
    int volume = 0;  // index: 0 is the boot volume, 1 the host's "/" beside it
    // Mutable so that const operations can still record their outcome.
    mutable int lastError = 0;
};

FolderItem::FolderItem(std::shared_ptr<Entry> entry) : m_entry(std::move(entry)) {}

const FolderItem::Entry& FolderItem::entry() const
{
    return *nonNil(m_entry);
}

namespace {

FolderItem itemAt(const QByteArray& cleanAbsolutePath)
{
    return FolderItem::fromNativePath(cleanAbsolutePath);
}

} // namespace

FolderItem FolderItem::fromNativePath(const QString& path)
{
    return fromNativePath(QFile::encodeName(path));
}

FolderItem FolderItem::fromNativePath(const QByteArray& path)
{
    // A relative path gives nil; anything absolute is cleaned and given the volume it lies on.
    if (!path.startsWith('/'))
        return {};
    auto entry = std::make_shared<Entry>();
    entry->path = cleanPath(path);
    entry->volume = volumeIndexOf(entry->path);
    entry->root = volumeRootOf(entry->volume);
    return FolderItem(std::move(entry));
}

FolderItem FolderItem::fromAbsolutePath(const QString& absolutePath)
{
    const QStringList fields = absolutePath.split(QLatin1Char(':'));
    // The boot volume is tried before the host volume, so a name both share goes to the boot
    // volume; e.g. "Name:a:b:" becomes that volume's root joined with "a" and then "b".
    for (int volume : {kBootVolume, kHostVolume}) {
        if (!volumeMounted(volume) || fields.first() != volumeNameOf(volume))
            continue;
        QByteArray path = volumeRootOf(volume);
        for (qsizetype i = 1; i < fields.size(); ++i) {
            // Only the last field may be empty: the trailing ":" of a folder.
            if (fields[i].isEmpty() && i == fields.size() - 1)
                break;
            const QByteArray name = QFile::encodeName(files::nativeName(fields[i]));
            if (!validName(name))
                return {};
            path = joinPath(path, name);
        }
        return fromNativePath(path);
    }
    return {};
}

bool FolderItem::samePath(const FolderItem& other) const
{
    // Two nil handles count as the same; a nil and a non-nil handle differ.
    if (isNil() || other.isNil())
        return isNil() == other.isNil();
    return entry().path == other.entry().path;
}

FolderItem FolderItem::Child(const QString& name) const
{
    return childByNativeName(QFile::encodeName(name));
}

FolderItem FolderItem::childByNativeName(const QByteArray& name) const
{
    const Entry& self = entry();
    if (!validName(name))
        return {};
    struct stat status;
    // An entry that cannot be looked at, such as one not yet made, still yields its child; only an
    // existing non-folder refuses.
    if (::stat(self.path.constData(), &status) == 0 && !S_ISDIR(status.st_mode))
        return {};
    return itemAt(joinPath(self.path, name));
}

std::optional<FolderItem> FolderItem::descendantIfFolders(const QStringList& names) const
{
    QByteArray path = entry().path;
    // For names {a, b} only self/a is looked at, and self/a/b is returned; an empty list gives
    // this item's own path.
    for (qsizetype i = 0; i < names.size(); ++i) {
        const QByteArray name = QFile::encodeName(names[i]);
        if (!validName(name))
            return std::nullopt;
        // A path that reaches a folder went through a folder at every level, so no level
        // would have turned nil.
        if (i == names.size() - 1) {
            struct stat status;
            if (::stat(path.constData(), &status) != 0 || !S_ISDIR(status.st_mode))
                return std::nullopt;
        }
        path = joinPath(path, name);
    }
    return itemAt(path);
}

int FolderItem::Count() const
{
    const Entry& self = entry();
    // The folder's names are fetched on every call, and a failure leaves its error in lastError
    // and counts as empty.
    const auto names = folderNames(self.path, self.lastError);
    return names ? int(names->size()) : 0;
}

FolderItem FolderItem::Item(int index) const
{
    const Entry& self = entry();
    const auto names = folderNames(self.path, self.lastError);
    // Indexes run from 1 to the count; 0, negatives and numbers past the end give nil.
    if (!names || index < 1 || size_t(index) > names->size())
        return {};
    return itemAt(joinPath(self.path, (*names)[size_t(index) - 1]));
}

bool FolderItem::Exists() const
{
    // The entry itself: a link whose target is gone still exists.
    struct stat status;
    return ::lstat(entry().path.constData(), &status) == 0;
}

bool FolderItem::Visible() const
{
    const Entry& self = entry();
    // A volume's root is visible whatever its name.
    return self.path == self.root || !lastName(self.path).startsWith('.');
}

bool FolderItem::Directory() const
{
    struct stat status;
    return ::stat(entry().path.constData(), &status) == 0 && S_ISDIR(status.st_mode);
}

bool FolderItem::Regular() const
{
    struct stat status;
    return ::stat(entry().path.constData(), &status) == 0 && S_ISREG(status.st_mode);
}

bool FolderItem::Alias() const
{
    struct stat status;
    return ::lstat(entry().path.constData(), &status) == 0 && S_ISLNK(status.st_mode);
}

QString FolderItem::Name() const
{
    const Entry& self = entry();
    if (self.path == self.root)
        return volumeNameOf(self.volume);
    return QFile::decodeName(lastName(self.path));
}

QString FolderItem::AbsolutePath() const
{
    const Entry& self = entry();
    QString path = volumeNameOf(self.volume);
    // Names below the root become ":"-joined fields, e.g. root /r and path /r/a/b:c give the
    // volume's name, then ":a:b/c".
    const QByteArray below = self.path.mid(self.root.size());
    for (const QByteArray& name : below.split('/')) {
        if (name.isEmpty())
            continue;
        path += QLatin1Char(':') + files::macName(QFile::decodeName(name));
    }
    // Directory is asked at call time, so the trailing ":" follows what the path holds now.
    if (self.path == self.root || Directory())
        path += QLatin1Char(':');
    return path;
}

FolderItem FolderItem::Parent() const
{
    const Entry& self = entry();
    if (self.path == self.root)
        return {};
    return itemAt(parentPath(self.path));
}

void FolderItem::CreateAsFolder() const
{
    const Entry& self = entry();
    if (::mkdir(self.path.constData(), 0777) == 0) {
        self.lastError = noErr;
        return;
    }
    // A missing parent folder (ENOENT) is reported as dirNFErr; other errno values go through
    // macError.
    self.lastError = errno == ENOENT ? OSErr(dirNFErr) : macError(errno);
}

BinaryStream FolderItem::OpenBinaryFile(bool writable) const
{
    const Entry& self = entry();
    // Only a file that can be read to its end is opened. A FIFO would block the program
    // and a device may never end, so neither is even opened; a non-blocking open and the
    // test of what was opened close the gap between the two calls.
    struct stat status;
    if (::stat(self.path.constData(), &status) != 0) {
        self.lastError = macError(errno);
        return {};
    }
    // stat follows links, so a link to a regular file opens; anything else gets ioErr.
    if (!S_ISREG(status.st_mode)) {
        self.lastError = ioErr;
        return {};
    }
    const int flags = (writable ? O_RDWR : O_RDONLY) | O_NONBLOCK | O_CLOEXEC | O_NOCTTY;
    const int fd = ::open(self.path.constData(), flags);
    if (fd < 0) {
        self.lastError = macError(errno);
        return {};
    }
    auto stream = std::make_shared<BinaryStream::Stream>();
    stream->fd = fd;
    // A descriptor that turns out not to be a regular file gives nil with ioErr, like the first
    // test.
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        self.lastError = ioErr;
        return {};
    }
    self.lastError = noErr;
    return BinaryStream(std::move(stream));
}

int FolderItem::LastError() const
{
    return entry().lastError;
}

int FolderItem::DirID() const
{
    const Entry& self = entry();
    // A volume's root lies in the root parent id; any other entry gets the id of its parent's
    // path, handed out on first use.
    if (self.path == self.root)
        return files::kRootParentID;
    return files::idOfPath(parentPath(self.path));
}

int FolderItem::VRefNum() const
{
    return refNumOf(entry().volume);
}

QString FolderItem::nativePath() const
{
    return QFile::decodeName(entry().path);
}

} // namespace framework
