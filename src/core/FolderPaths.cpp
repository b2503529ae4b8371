/*
 * Turns byte paths into clean absolute form and splits or joins them by name, working on the text
 * alone except where canonicalOrClean asks the disk through realpath.
 */
#include "core/FolderItemParts.h"

#include <QDir>
#include <QFile>
#include <QList>

#include <cstdlib>

namespace framework::detail {

// Removes ".", empty names and "..", without asking the disk. The path must be absolute.
QByteArray cleanPath(const QByteArray& path)
{
    // Most paths are made from clean ones and come back unchanged.
    if (files::isCleanPath(path))
        return path;
    // Example: "/a/./b/../../../c" keeps a, then b, drops b and a at the first two "..", ignores
    // the third at the root, and returns "/c".
    QList<QByteArray> names;
    for (const QByteArray& name : path.split('/')) {
        if (name.isEmpty() || name == ".")
            continue;
        if (name == "..") {
            if (!names.isEmpty())
                names.removeLast();
            continue;
        }
        names.append(name);
    }
    return '/' + names.join('/');
}

QByteArray canonicalOrClean(const QByteArray& path)
{
    const QByteArray absolute =
        path.startsWith('/') ? path : QFile::encodeName(QDir::currentPath()) + '/' + path;
    // realpath resolves links and needs the path to exist; for one that does not, the lexical
    // clean form is returned instead.
    if (char* resolved = ::realpath(absolute.constData(), nullptr)) {
        QByteArray canonical(resolved);
        std::free(resolved);
        return canonical;
    }
    return cleanPath(absolute);
}

QByteArray joinPath(const QByteArray& folder, const QByteArray& name)
{
    return folder == "/" ? '/' + name : folder + '/' + name;
}

QByteArray parentPath(const QByteArray& path)
{
    const qsizetype slash = path.lastIndexOf('/');
    // "/a" has its only slash at 0 and gives "/", while "/a/b" gives "/a".
    return slash <= 0 ? QByteArray("/") : path.left(slash);
}

QByteArray lastName(const QByteArray& path)
{
    return path.mid(path.lastIndexOf('/') + 1);
}

bool validName(const QByteArray& name)
{
    return !name.isEmpty() && name != "." && name != ".." && !name.contains('/') &&
           !name.contains('\0') && name.size() <= 255;
}

} // namespace framework::detail
