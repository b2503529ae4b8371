#include "PrivilegedCopy.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <grp.h>
#include <linux/openat2.h>
#include <pwd.h>
#include <sys/random.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

// Set for the copy built into the sandbox's program and helper, which install into the
// model folder below a volume folder; the product accepts CUPS's model folder at the
// root alone.
#ifndef PPD_COPY_BELOW_VOLUME
#define PPD_COPY_BELOW_VOLUME 0
#endif

namespace privilegedcopy {

const char* const Tool = "/bin/cp";
const char* const Options = "-fp";

namespace {

const char* const ModelFolder[] = {"usr", "share", "cups", "model"};

class Fd
{
public:
    explicit Fd(int fd = -1) : m_fd(fd) {}
    ~Fd() { reset(); }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return m_fd; }
    explicit operator bool() const { return m_fd >= 0; }
    void reset(int fd = -1)
    {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = fd;
    }

private:
    int m_fd;
};

// The tool's stream is a socket whose reader may have gone; that must not end us.
void say(int messages, const std::string& text)
{
    const std::string line = "cp: " + text + "\n";
    size_t done = 0;
    while (done < line.size()) {
        ssize_t sent = ::send(messages, line.data() + done, line.size() - done, MSG_NOSIGNAL);
        if (sent < 0 && errno == ENOTSOCK)
            sent = ::write(messages, line.data() + done, line.size() - done);
        if (sent < 0 && errno == EINTR)
            continue;
        if (sent <= 0)
            return;
        done += size_t(sent);
    }
}

bool isControl(char c)
{
    return (c > 0 && c < 0x20) || c == 0x7f;
}

// A path between quotes, with its control characters written out, so that what is said
// stays on one line.
std::string quoted(const std::string& path)
{
    static const char Hex[] = "0123456789abcdef";
    std::string text = "'";
    for (const char c : path) {
        if (c == '\n')
            text += "\\n";
        else if (c == '\t')
            text += "\\t";
        else if (isControl(c))
            text += std::string("\\x") + Hex[(c >> 4) & 0xf] + Hex[c & 0xf];
        else
            text += c;
    }
    return text + "'";
}

bool isAbsolute(const std::string& path)
{
    return !path.empty() && path.front() == '/';
}

// Whether `lower` ends in `end` with something before it.
bool endsAfterSomething(const std::string& lower, const std::string& end)
{
    return lower.size() > end.size() &&
           lower.compare(lower.size() - end.size(), end.size(), end) == 0;
}

// The names the installation lists: one visible component whose last "."-field is "ppd",
// or that ends in ".ppd.gz", in any case, so CUPS reads it as a PPD and never skips it
// as hidden.
bool acceptableName(const std::string& name)
{
    if (name.empty() || name.size() > NAME_MAX || name.front() == '.' ||
        name.find('/') != std::string::npos)
        return false;
    std::string lower = name;
    for (char& c : lower)
        c = char(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    return lower == "ppd" || endsAfterSomething(lower, ".ppd") ||
           endsAfterSomething(lower, ".ppd.gz");
}

std::vector<std::string> components(const std::string& path)
{
    std::vector<std::string> parts;
    size_t start = 0;
    while (start < path.size()) {
        size_t end = path.find('/', start);
        if (end == std::string::npos)
            end = path.size();
        if (end > start)
            parts.push_back(path.substr(start, end - start));
        start = end + 1;
    }
    return parts;
}

// The folders from the root down to the system PPD folder that this build accepts as the
// destination's folder, or nothing when the folder is another one.
bool acceptedFolder(const std::string& folder, std::vector<std::string>& walk)
{
    std::string model;
    for (const char* name : ModelFolder)
        model += std::string("/") + name;
    if (!PPD_COPY_BELOW_VOLUME) {
        if (folder != model)
            return false;
        walk = components(model);
        return true;
    }
    if (folder.size() <= model.size() ||
        folder.compare(folder.size() - model.size(), model.size(), model) != 0)
        return false;
    // The volume (a folder the sandbox calls "volume", perhaps already resolved by the
    // program) may be a link, resolved once; nothing below it may be.
    char* volume = ::realpath(folder.substr(0, folder.size() - model.size()).c_str(), nullptr);
    if (!volume)
        return false;
    walk = components(volume);
    std::free(volume);
    for (const char* name : ModelFolder)
        walk.push_back(name);
    return true;
}

// Whether nobody but root (or this process's own user) can change what the folder holds.
// A folder above the last may be writable by others when it is sticky, as /tmp is: the
// entry below it is then checked to be root's too.
bool safeFolder(int fd, bool last)
{
    struct stat status;
    if (::fstat(fd, &status) != 0 || !S_ISDIR(status.st_mode))
        return false;
    if (status.st_uid != 0 && status.st_uid != ::geteuid())
        return false;
    const bool othersWrite = status.st_mode & (S_IWGRP | S_IWOTH);
    return !othersWrite || (!last && (status.st_mode & S_ISVTX));
}

// Opens the folder named by `walk` from the root without following any link, checking
// each folder on the way; -1 when one is missing, a link or unsafe.
int openSafely(const std::vector<std::string>& walk)
{
    Fd folder(::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (!folder || !safeFolder(folder.get(), walk.empty()))
        return -1;
    for (size_t i = 0; i < walk.size(); ++i) {
        if (walk[i] == "." || walk[i] == "..")
            return -1;
        folder.reset(
            ::openat(folder.get(), walk[i].c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (!folder || !safeFolder(folder.get(), i + 1 == walk.size()))
            return -1;
    }
    // A descriptor that can be synced, for the rename to last.
    return ::openat(folder.get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}

// Takes on the asker's rights for opening the source, and gives them back when it goes.
class AskersRights
{
public:
    explicit AskersRights(const Asker& asker)
    {
        if (::geteuid() != 0 || asker.uid == 0) {
            m_ok = true;
            return;
        }
        m_switched = true;
        m_ok = !asker.groups.empty() &&
               ::setgroups(asker.groups.size(), asker.groups.data()) == 0 &&
               ::setegid(asker.gid) == 0 && ::seteuid(asker.uid) == 0;
    }
    ~AskersRights()
    {
        if (!m_switched)
            return;
        // Getting root back cannot fail while the saved user is root; if it ever did,
        // going on with the asker's rights would be wrong in the other direction.
        if (::seteuid(0) != 0 || ::setegid(0) != 0 || ::setgroups(0, nullptr) != 0)
            std::abort();
    }
    AskersRights(const AskersRights&) = delete;
    AskersRights& operator=(const AskersRights&) = delete;
    bool ok() const { return m_ok; }

private:
    bool m_switched = false;
    bool m_ok = false;
};

// Opens the source for reading beneath its own folder, with the asker's rights: a link
// is followed only while it stays inside that folder, and opening never waits (a FIFO
// would block until a writer came).
int openSource(const std::string& source, const Asker& asker, int& error)
{
    const size_t slash = source.rfind('/');
    const std::string folderPath = slash == 0 ? std::string("/") : source.substr(0, slash);
    const std::string name = source.substr(slash + 1);
    if (name.empty() || name == "." || name == "..") {
        error = EISDIR;
        return -1;
    }
    AskersRights rights(asker);
    if (!rights.ok()) {
        error = EPERM;
        return -1;
    }
    Fd folder(::open(folderPath.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (!folder) {
        error = errno;
        return -1;
    }
    const int flags = O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
    open_how how{};
    how.flags = flags;
    how.resolve = RESOLVE_BENEATH | RESOLVE_NO_MAGICLINKS;
    int fd = int(::syscall(SYS_openat2, folder.get(), name.c_str(), &how, sizeof how));
    if (fd < 0 && errno == ENOSYS)
        fd = ::openat(folder.get(), name.c_str(), flags | O_NOFOLLOW);
    error = fd < 0 ? errno : 0;
    return fd;
}

std::string openFailure(int error)
{
    if (error == EXDEV || error == ELOOP)
        return "a link that leads out of its folder is not followed";
    return std::strerror(error);
}

std::string hiddenName(const std::string& name)
{
    static const char Letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    unsigned char random[8] = {};
    if (::getrandom(random, sizeof random, 0) != ssize_t(sizeof random))
        std::memset(random, 0, sizeof random);
    std::string suffix;
    for (unsigned char byte : random)
        suffix.push_back(Letters[byte % (sizeof Letters - 1)]);
    // Cut so that the whole name stays a valid name.
    return "." + name.substr(0, NAME_MAX - 2 - suffix.size()) + "." + suffix;
}

// A new file in the folder that nobody sees until it is complete: an unnamed one where
// the file system has them, so that a copy killed half-way leaves nothing behind;
// otherwise a hidden name, created exclusively. `named` says which it is.
int createTemporary(int folder, const std::string& name, std::string& named)
{
    named.clear();
    int fd = ::openat(folder, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    if (fd >= 0 || (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL))
        return fd;
    for (int attempt = 0; attempt < 16; ++attempt) {
        named = hiddenName(name);
        fd = ::openat(folder, named.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_NOFOLLOW | O_CLOEXEC,
                      0600);
        if (fd >= 0 || errno != EEXIST)
            break;
    }
    if (fd < 0)
        named.clear();
    return fd;
}

// Gives an unnamed file a hidden name in the folder, so that it can be renamed.
bool nameTemporary(int fd, int folder, const std::string& name, std::string& named)
{
    for (int attempt = 0; attempt < 16; ++attempt) {
        named = hiddenName(name);
        if (::linkat(fd, "", folder, named.c_str(), AT_EMPTY_PATH) == 0)
            return true;
        if (errno == ENOENT || errno == EPERM) {
            // Without the right to link by descriptor, through its name in /proc.
            const std::string self = "/proc/self/fd/" + std::to_string(fd);
            if (::linkat(AT_FDCWD, self.c_str(), folder, named.c_str(), AT_SYMLINK_FOLLOW) == 0)
                return true;
        }
        if (errno != EEXIST)
            break;
    }
    named.clear();
    return false;
}

// Copies the open source into the open new file; an empty text when all went well,
// otherwise what went wrong.
std::string copyContent(int from, int to, const std::string& source, const std::string& destination)
{
    std::vector<char> buffer(size_t(1) << 17);
    int64_t total = 0;
    for (;;) {
        const ssize_t got = ::read(from, buffer.data(), buffer.size());
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return "error reading " + quoted(source) + ": " + std::strerror(errno);
        if (got == 0)
            return {};
        total += got;
        // The file may have grown since it was looked at.
        if (total > MaxSize)
            return "cannot copy " + quoted(source) + ": " + std::strerror(EFBIG);
        for (ssize_t written = 0; written < got;) {
            const ssize_t put = ::write(to, buffer.data() + written, size_t(got - written));
            if (put < 0 && errno == EINTR)
                continue;
            if (put < 0)
                return "error writing " + quoted(destination) + ": " + std::strerror(errno);
            written += put;
        }
    }
}

// Why the open source cannot be copied, in cp's words, or nothing; its status in `status`.
std::string unfitSource(int from, const std::string& source, struct stat& status)
{
    if (::fstat(from, &status) != 0)
        return "cannot stat " + quoted(source) + ": " + std::strerror(errno);
    if (!S_ISREG(status.st_mode))
        return "cannot copy " + quoted(source) + ": not a regular file";
    if (status.st_size > MaxSize)
        return "cannot copy " + quoted(source) + ": " + std::strerror(EFBIG);
    return {};
}

// The copy itself, once the command has been accepted; an empty text on success.
std::string copy(const std::string& source, const std::string& destination, int folder,
                 const std::string& name, const Asker& asker)
{
    int error = 0;
    const Fd from(openSource(source, asker, error));
    if (!from)
        return "cannot open " + quoted(source) + " for reading: " + openFailure(error);
    struct stat status;
    if (std::string failure = unfitSource(from.get(), source, status); !failure.empty())
        return failure;

    std::string named;
    const Fd to(createTemporary(folder, name, named));
    if (!to)
        return "cannot create regular file " + quoted(destination) + ": " + std::strerror(errno);
    // Whatever happens below, a named file that did not make it is removed.
    struct Litter
    {
        int folder;
        std::string& named;
        ~Litter()
        {
            if (!named.empty())
                ::unlinkat(folder, named.c_str(), 0);
        }
    } litter{folder, named};

    // Owned by whoever installs and readable by all, whatever the medium said.
    if (::fchown(to.get(), ::geteuid(), ::getegid()) != 0 || ::fchmod(to.get(), 0644) != 0)
        return "cannot create regular file " + quoted(destination) + ": " + std::strerror(errno);
    std::string failure = copyContent(from.get(), to.get(), source, destination);
    if (!failure.empty())
        return failure;
    const timespec times[2] = {status.st_atim, status.st_mtim};
    if (::futimens(to.get(), times) != 0)
        return "preserving times for " + quoted(destination) + ": " + std::strerror(errno);
    if (::fsync(to.get()) != 0)
        return "error writing " + quoted(destination) + ": " + std::strerror(errno);
    if (named.empty() && !nameTemporary(to.get(), folder, name, named))
        return "cannot create regular file " + quoted(destination) + ": " + std::strerror(errno);
    if (::renameat(folder, named.c_str(), folder, name.c_str()) != 0)
        return "cannot create regular file " + quoted(destination) + ": " + std::strerror(errno);
    // The folder is not synced: a rename lost to a power cut leaves the previous copy,
    // whole, which is all a failure may leave; a sync of each file already costs more
    // than the copy.
    named.clear();
    return {};
}

} // namespace

std::optional<Asker> askerOf(const char* pkexecUid)
{
    // Digits alone, and below the id that stands for no user: strtoul would take a sign,
    // blanks and -1 wrapped round.
    if (!pkexecUid || !*pkexecUid)
        return std::nullopt;
    uint64_t uid = 0;
    for (const char* digit = pkexecUid; *digit; ++digit) {
        if (*digit < '0' || *digit > '9')
            return std::nullopt;
        uid = uid * 10 + uint64_t(*digit - '0');
        if (uid >= uint64_t(uid_t(-1)))
            return std::nullopt;
    }
    Asker asker{uid_t(uid), ::getgid(), {}};
    const passwd* user = ::getpwuid(asker.uid);
    // A user the database does not know gets no group of root's.
    if (asker.uid != ::getuid())
        asker.gid = user ? user->pw_gid : gid_t(65534);
    if (user) {
        int count = 64;
        asker.groups.resize(size_t(count));
        if (::getgrouplist(user->pw_name, asker.gid, asker.groups.data(), &count) < 0) {
            asker.groups.resize(size_t(count));
            ::getgrouplist(user->pw_name, asker.gid, asker.groups.data(), &count);
        }
        asker.groups.resize(size_t(count));
    }
    if (asker.groups.empty())
        asker.groups.push_back(asker.gid);
    return asker;
}

int run(const std::vector<std::string>& command, const Asker& asker, int messages)
{
    if (command.size() != 4 || command[0] != Tool || command[1] != Options)
        return EPERM;
    const std::string& source = command[2];
    const std::string& destination = command[3];
    if (!isAbsolute(source) || !isAbsolute(destination))
        return EPERM;
    const size_t slash = destination.rfind('/');
    const std::string name = destination.substr(slash + 1);
    std::vector<std::string> walk;
    if (!acceptableName(name) || !acceptedFolder(destination.substr(0, slash), walk))
        return EPERM;
    const Fd folder(openSafely(walk));
    if (!folder)
        return EPERM;
    // A new file, or a plain file to replace: never a link or a folder in its place.
    struct stat existing;
    if (::fstatat(folder.get(), name.c_str(), &existing, AT_SYMLINK_NOFOLLOW) == 0
            ? !S_ISREG(existing.st_mode)
            : errno != ENOENT)
        return EPERM;

    // CUPS lists its drivers one name a line.
    if (std::any_of(name.begin(), name.end(), isControl)) {
        say(messages, "cannot create regular file " + quoted(destination) +
                          ": a control character in the name");
        return 0;
    }

    const std::string failure = copy(source, destination, folder.get(), name, asker);
    if (!failure.empty())
        say(messages, failure);
    return 0;
}

} // namespace privilegedcopy
