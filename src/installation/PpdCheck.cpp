#include "installation/PpdCheck.h"

#include "installation/checker/CheckerProtocol.h"

#include <cerrno>
#include <climits>
#include <csignal>
#include <cups/ppd.h>
#include <optional>
#include <poll.h>
#include <spawn.h>
#include <string>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

extern char** environ;

namespace installation {
namespace {

const char* const CheckerName = "ppd-installer-checker";

// The checker lives beside the program's executable.
std::string checkerPath()
{
    char buffer[PATH_MAX];
    const ssize_t length = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (length <= 0)
        return {};
    const std::string path(buffer, size_t(length));
    return path.substr(0, path.rfind('/') + 1) + CheckerName;
}

// The checker reads from a descriptor; the content goes into an anonymous file, so that it
// reads exactly the bounded content and never the file on the medium.
int memoryFileOf(const QByteArray& content)
{
    const int fd = memfd_create("ppd", MFD_CLOEXEC);
    if (fd < 0)
        return -1;
    qint64 written = 0;
    while (written < content.size()) {
        const ssize_t count =
            ::write(fd, content.constData() + written, size_t(content.size() - written));
        if (count <= 0) {
            ::close(fd);
            return -1;
        }
        written += count;
    }
    ::lseek(fd, 0, SEEK_SET);
    return fd;
}

bool sendFile(int socket, int fd)
{
    char byte = 0;
    iovec data{&byte, 1};
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))] = {};
    msghdr message{};
    message.msg_iov = &data;
    message.msg_iovlen = 1;
    message.msg_control = control;
    message.msg_controllen = sizeof control;
    cmsghdr* header = CMSG_FIRSTHDR(&message);
    header->cmsg_level = SOL_SOCKET;
    header->cmsg_type = SCM_RIGHTS;
    header->cmsg_len = CMSG_LEN(sizeof(int));
    __builtin_memcpy(CMSG_DATA(header), &fd, sizeof fd);
    ssize_t sent = 0;
    do
        sent = ::sendmsg(socket, &message, MSG_NOSIGNAL);
    while (sent < 0 && errno == EINTR);
    return sent == 1;
}

qint64 milliseconds()
{
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return qint64(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

// The answer to the file just sent, or nothing when the checker ended, took too long or
// was cancelled (which `late` tells).
std::optional<checker::Answer> awaitAnswer(int socket, const std::atomic<bool>* cancelled,
                                           bool& late)
{
    constexpr qint64 CancelInterval = 50;
    const qint64 deadline = milliseconds() + qint64(checker::WallSeconds) * 1000;
    for (;;) {
        pollfd watched{socket, POLLIN, 0};
        const qint64 left = deadline - milliseconds();
        const bool cancel = cancelled && *cancelled;
        const int ready =
            left > 0 && !cancel ? ::poll(&watched, 1, int(qMin(left, CancelInterval))) : 0;
        if ((ready < 0 && errno == EINTR) || (ready == 0 && left > 0 && !cancel))
            continue;
        late = ready == 0;
        if (ready <= 0)
            return std::nullopt;
        checker::Answer answer;
        ssize_t count = 0;
        do
            count = ::recv(socket, &answer, sizeof answer, 0);
        while (count < 0 && errno == EINTR);
        if (count != ssize_t(sizeof answer))
            return std::nullopt;
        return answer;
    }
}

// libcups marks its PPD API deprecated in CUPS 2.4; CUPS still reads the model folder with it.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
QString lineProblem(const checker::Answer& answer)
{
    return QStringLiteral("%1 on line %2")
        .arg(QString::fromUtf8(ppdErrorString(ppd_status_t(answer.status))))
        .arg(answer.line);
}
#pragma GCC diagnostic pop

// What the checker's verdict says is wrong with the file; empty when nothing is.
QString verdictProblem(const checker::Answer& answer)
{
    using checker::Verdict;
    switch (answer.verdict) {
    case Verdict::Usable:
        return {};
    case Verdict::Unreadable:
        return lineProblem(answer);
    case Verdict::NoName:
        return QStringLiteral("no *NickName or *ModelName");
    case Verdict::NoPageSize:
        return QStringLiteral("no PageSize option");
    case Verdict::NoDefaultPageSize:
        return QStringLiteral("no default PageSize (*DefaultPageSize)");
    case Verdict::NoImageableArea:
        return QStringLiteral("no ImageableArea");
    case Verdict::OutOfMemory:
        break;
    }
    return QStringLiteral("too large to read");
}

// Why a checker that ended without answering did so.
QString endProblem(int status)
{
    if (WIFSIGNALED(status) && WTERMSIG(status) == SIGXCPU)
        return QStringLiteral("took too long to read");
    // libcups does not always survive an allocation that fails at the checker's limit.
    return QStringLiteral("too large to read, or libcups could not read it (the check "
                          "ended abnormally)");
}

} // namespace

PpdChecker::~PpdChecker()
{
    stop(false);
}

bool PpdChecker::start()
{
    const std::string path = checkerPath();
    int pair[2];
    if (path.empty() || ::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, pair) != 0)
        return false;
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pair[1], STDIN_FILENO);
    posix_spawnattr_init(&attributes);
    sigset_t none;
    sigset_t all;
    sigemptyset(&none);
    sigfillset(&all);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &all);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    char* const argv[] = {const_cast<char*>(CheckerName), nullptr};
    const int failed = posix_spawn(&m_pid, path.c_str(), &actions, &attributes, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    ::close(pair[1]);
    if (failed) {
        ::close(pair[0]);
        m_pid = -1;
        return false;
    }
    m_socket = pair[0];
    return true;
}

int PpdChecker::stop(bool kill)
{
    int status = 0;
    if (m_pid < 0)
        return status;
    if (kill)
        ::kill(m_pid, SIGKILL);
    // Its end of the socket closing ends a checker waiting for files.
    ::close(m_socket);
    while (::waitpid(m_pid, &status, 0) < 0 && errno == EINTR) {
    }
    m_socket = -1;
    m_pid = -1;
    return status;
}

QString PpdChecker::problem(const QByteArray& content, bool* settled)
{
    // Only a shortage in this process leaves the question open.
    const auto unsettled = [settled](const QString& problem) {
        if (settled)
            *settled = false;
        return problem;
    };
    if (settled)
        *settled = true;
    // libcups would decompress gzip inside it without any bound; a PPD is text anyway.
    if (content.startsWith("\x1f\x8b"))
        return QStringLiteral("compressed content in a file whose name says it is not");

    const int fd = memoryFileOf(content);
    if (fd < 0)
        return unsettled(QStringLiteral("cannot be read: out of memory"));
    const bool sent = send(fd);
    ::close(fd);
    if (!sent)
        return unsettled(QStringLiteral("cannot be read: the PPD checker (%1) cannot be started")
                             .arg(QLatin1String(CheckerName)));
    bool late = false;
    const std::optional<checker::Answer> answer = awaitAnswer(m_socket, m_cancelled, late);
    if (!answer) {
        const int status = stop(true);
        return late ? QStringLiteral("took too long to read") : endProblem(status);
    }
    // What libcups holds of it may be left over: the next file gets a fresh checker.
    if (answer->verdict == checker::Verdict::OutOfMemory)
        stop(true);
    return verdictProblem(*answer);
}

bool PpdChecker::send(int fd)
{
    // A checker that ended between two files (killed from outside) is replaced once.
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (m_pid < 0 && !start())
            return false;
        if (sendFile(m_socket, fd))
            return true;
        stop(true);
    }
    return false;
}

} // namespace installation
