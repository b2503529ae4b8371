/*
 * Maps native paths to numeric folder ids, and volume reference numbers to roots and names. Both
 * directions of the id table are kept for the life of the process, so a path handed out as an id
 * can be turned back.
 */
#include "core/FolderItemParts.h"

#include <QHash>

namespace framework {

using namespace detail;

namespace files {

bool isCleanPath(const QByteArray& path)
{
    return path.startsWith('/') && (path.size() == 1 || !path.endsWith('/')) &&
           !path.contains("//") && !path.contains("/./") && !path.contains("/../") &&
           !path.endsWith("/.") && !path.endsWith("/..");
}

namespace {
// Ids from 2 on; 1 is the parent of every volume's root.
QHash<QByteArray, int> s_ids;
std::vector<QByteArray> s_paths;
constexpr int kFirstID = 2;

// Reference numbers count down from -1: -1 is volume 0 and -2 volume 1; an unmounted volume gives
// -1.
int volumeIndexOfRefNum(int vRefNum)
{
    const int volume = -1 - vRefNum;
    return volumeMounted(volume) ? volume : -1;
}
} // namespace

QByteArray volumeRoot(int vRefNum)
{
    const int volume = volumeIndexOfRefNum(vRefNum);
    return volume < 0 ? QByteArray() : volumeRootOf(volume);
}

QString volumeName(int vRefNum)
{
    const int volume = volumeIndexOfRefNum(vRefNum);
    return volume < 0 ? QString() : volumeNameOf(volume);
}

int volumeOf(const QByteArray& nativePath)
{
    if (!nativePath.startsWith('/'))
        return 0;
    return refNumOf(volumeIndexOf(cleanPath(nativePath)));
}

int idOfPath(const QByteArray& nativePath)
{
    const QByteArray path = cleanPath(nativePath);
    const auto known = s_ids.constFind(path);
    if (known != s_ids.constEnd())
        return *known;
    s_paths.push_back(path);
    // Ids follow the order of first use: the first new path gets 2, and id minus 2 indexes
    // s_paths.
    const int id = kFirstID + int(s_paths.size()) - 1;
    s_ids.insert(path, id);
    return id;
}

QByteArray pathOfId(int id)
{
    // Ids under 2, including the root parent 1, and ids never handed out give an empty path.
    if (id < kFirstID || size_t(id - kFirstID) >= s_paths.size())
        return {};
    return s_paths[size_t(id - kFirstID)];
}

QString macName(const QString& nativeName)
{
    QString name = nativeName;
    return name.replace(QLatin1Char(':'), QLatin1Char('/'));
}

QString nativeName(const QString& macName)
{
    QString name = macName;
    return name.replace(QLatin1Char('/'), QLatin1Char(':'));
}

} // namespace files

} // namespace framework
