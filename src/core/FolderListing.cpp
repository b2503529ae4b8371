#include "core/FolderItemParts.h"
#include "core/MacErrors.h"

#include <algorithm>
#include <cerrno>
#include <ctime>
#include <deque>
#include <dirent.h>
#include <sys/stat.h>

namespace framework {
namespace {

// Folder listings, kept for a few folders so that asking for Count and Item at every step
// of a listing does not read the whole folder again each time. A listing is valid while
// the folder's stat is unchanged. Timestamps advance only at each tick of the coarse clock,
// so a change made in the same tick as the read may leave the folder's mtime as it was:
// such a listing is "racy" and is read again at the next call.
struct Listing
{
    QByteArray path;
    dev_t device = 0;
    ino_t inode = 0;
    timespec modified{};
    timespec changed{};
    bool racy = true;
    std::shared_ptr<const std::vector<QByteArray>> names;
};

constexpr size_t kCachedListings = 4;
std::deque<Listing> s_listings;
long s_folderReads = 0;

bool sameTime(const timespec& a, const timespec& b)
{
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

bool notOlder(const timespec& time, const timespec& tick)
{
    return time.tv_sec > tick.tv_sec ||
           (time.tv_sec == tick.tv_sec && time.tv_nsec >= tick.tv_nsec);
}

bool isRacy(const struct stat& folder, const timespec& readStarted)
{
    // A file system that keeps whole seconds (2 s on FAT) cannot tell changes within them.
    if (folder.st_mtim.tv_nsec == 0)
        return folder.st_mtim.tv_sec + 2 > readStarted.tv_sec;
    return notOlder(folder.st_mtim, readStarted);
}

std::shared_ptr<const std::vector<QByteArray>> readFolder(const QByteArray& path, int& error)
{
    DIR* folder = ::opendir(path.constData());
    if (!folder) {
        error = errno;
        return nullptr;
    }
    ++s_folderReads;
    auto names = std::make_shared<std::vector<QByteArray>>();
    errno = 0;
    while (const dirent* entry = ::readdir(folder)) {
        const char* name = entry->d_name;
        if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0')))
            continue;
        names->emplace_back(name);
    }
    error = errno;
    ::closedir(folder);
    // Byte order of the names, the same at every call.
    std::sort(names->begin(), names->end());
    return names;
}

} // namespace

namespace detail {

// The names in a folder, or nil when it is not a folder that can be read.
std::shared_ptr<const std::vector<QByteArray>> folderNames(const QByteArray& path, int& lastError)
{
    timespec readStarted{};
    ::clock_gettime(CLOCK_REALTIME_COARSE, &readStarted);

    struct stat folder;
    if (::stat(path.constData(), &folder) != 0 || !S_ISDIR(folder.st_mode))
        return nullptr;

    const auto cached = std::find_if(s_listings.begin(), s_listings.end(),
                                     [&](const Listing& listing) { return listing.path == path; });
    if (cached != s_listings.end()) {
        if (!cached->racy && cached->device == folder.st_dev && cached->inode == folder.st_ino &&
            sameTime(cached->modified, folder.st_mtim) && sameTime(cached->changed, folder.st_ctim))
            return cached->names;
        s_listings.erase(cached);
    }

    int error = 0;
    auto names = readFolder(path, error);
    if (!names) {
        lastError = macError(error);
        return nullptr;
    }
    Listing listing;
    listing.path = path;
    listing.device = folder.st_dev;
    listing.inode = folder.st_ino;
    listing.modified = folder.st_mtim;
    listing.changed = folder.st_ctim;
    // A read that failed half-way is not kept either.
    listing.racy = error != 0 || isRacy(folder, readStarted);
    listing.names = names;
    s_listings.push_front(listing);
    if (s_listings.size() > kCachedListings)
        s_listings.pop_back();
    return names;
}

} // namespace detail

namespace test {
long folderReads()
{
    return s_folderReads;
}
} // namespace test

} // namespace framework
