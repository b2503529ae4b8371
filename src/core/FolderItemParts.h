#pragma once

// What the files that make up folder items share: clean paths, the volumes, and the
// listings of folders. Not for use outside them.

#include "core/FolderItem.h"

#include <QByteArray>
#include <QString>

#include <memory>
#include <unistd.h>
#include <vector>

namespace framework {

struct BinaryStream::Stream
{
    int fd = -1;
    ~Stream()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

namespace detail {

constexpr int kBootVolume = 0;
constexpr int kHostVolume = 1;

// Paths: absolute and clean means no ".", "..", "//" or trailing "/" (but "/").
QByteArray cleanPath(const QByteArray& path);
QByteArray canonicalOrClean(const QByteArray& path);
QByteArray joinPath(const QByteArray& folder, const QByteArray& name);
QByteArray parentPath(const QByteArray& path);
QByteArray lastName(const QByteArray& path);
bool validName(const QByteArray& name);

// Volumes: 0 is the boot volume, 1 the host's "/" beside it.
bool volumeMounted(int volume);
QByteArray volumeRootOf(int volume);
QString volumeNameOf(int volume);
int volumeIndexOf(const QByteArray& cleanAbsolutePath);
int refNumOf(int volume);
QByteArray applicationFolder();

// The names in a folder, or nil when it is not a folder that can be read.
std::shared_ptr<const std::vector<QByteArray>> folderNames(const QByteArray& path, int& lastError);

} // namespace detail
} // namespace framework
