// The program's PPD checker: reads each PPD handed to it with libcups's own reader and says
// whether CUPS could list it and print with it. libcups's reader is slow on some files and
// greedy on others, so it runs here, within limits of processor time and memory, where
// running out of either ends only this process; the program starts another.

#include "CheckerProtocol.h"
#include "PpdVerdict.h"

#include <csignal>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// A descriptor sent on standard input, or -1 at its end.
int receiveFile()
{
    char byte = 0;
    iovec data{&byte, 1};
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))];
    msghdr message{};
    message.msg_iov = &data;
    message.msg_iovlen = 1;
    message.msg_control = control;
    message.msg_controllen = sizeof control;
    if (::recvmsg(STDIN_FILENO, &message, MSG_CMSG_CLOEXEC) <= 0)
        return -1;
    const cmsghdr* header = CMSG_FIRSTHDR(&message);
    if (!header || header->cmsg_type != SCM_RIGHTS)
        return -1;
    int fd = -1;
    __builtin_memcpy(&fd, CMSG_DATA(header), sizeof fd);
    return fd;
}

// Processor time is counted over the process's life: each file gets CpuSeconds more, and
// up to a second besides, the limit being in whole seconds.
void limitProcessorTimeForNextFile()
{
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    const rlim_t used = rlim_t(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec + 1);
    rlimit limit{};
    ::getrlimit(RLIMIT_CPU, &limit);
    limit.rlim_cur = used + rlim_t(checker::CpuSeconds);
    if (limit.rlim_max != RLIM_INFINITY && limit.rlim_cur > limit.rlim_max)
        limit.rlim_cur = limit.rlim_max;
    ::setrlimit(RLIMIT_CPU, &limit);
}

} // namespace

int main()
{
    // Nothing of the program's but the socket on standard input.
    ::close_range(STDERR_FILENO + 1, ~0U, 0);
    ::setpriority(PRIO_PROCESS, 0, checker::Niceness);
    const rlimit space{rlim_t(checker::AddressSpace), rlim_t(checker::AddressSpace)};
    ::setrlimit(RLIMIT_AS, &space);
    const rlimit noCore{0, 0};
    ::setrlimit(RLIMIT_CORE, &noCore);
    std::signal(SIGXCPU, SIG_DFL);
    std::signal(SIGPIPE, SIG_DFL);
    for (;;) {
        const int fd = receiveFile();
        if (fd < 0)
            return 0;
        limitProcessorTimeForNextFile();
        const checker::Answer answer = checker::verdictOf(fd);
        if (::send(STDIN_FILENO, &answer, sizeof answer, MSG_NOSIGNAL) != ssize_t(sizeof answer))
            return 0;
    }
}
