// The privileged helper. pkexec starts it as root with its control channel as standard
// input and output. It carries out one command for the program, the copy of a PPD into
// the system PPD folder, with our own safe copy and never with a tool it starts. It trusts
// nothing it is sent, and it ends when the channel ends or the program that started it
// ends, however that happens.

#include "HelperProtocol.h"
#include "PrivilegedCopy.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

constexpr int ChannelIn = STDIN_FILENO;
constexpr int ChannelOut = STDOUT_FILENO;

// Whether the process behind a pidfd has ended; one we cannot ask about counts as ended.
bool ended(int pidfd)
{
    pollfd watched{pidfd, POLLIN, 0};
    int ready;
    while ((ready = ::poll(&watched, 1, 0)) < 0 && errno == EINTR) {
    }
    return ready != 0;
}

// The process id a pidfd names now, as the kernel tells it; 0 or less when it has been
// reaped or lives where we cannot name it.
pid_t pidOf(int pidfd)
{
    const std::string path = "/proc/self/fdinfo/" + std::to_string(pidfd);
    FILE* info = std::fopen(path.c_str(), "re");
    if (!info)
        return 0;
    long pid = 0;
    char line[256];
    while (std::fgets(line, sizeof line, info)) {
        if (std::sscanf(line, "Pid: %ld", &pid) == 1)
            break;
    }
    std::fclose(info);
    return pid_t(pid);
}

// The program that started us, as a pidfd that is open and alive, or -1. It is the
// process that made the channel, which the kernel recorded then and which cannot change
// since, and the program put a pidfd of itself first on the channel before pkexec ran.
// Our parent would not do: once the program has died, it is whoever took us in.
int theProgram()
{
    ucred maker{};
    socklen_t size = sizeof maker;
    if (::getsockopt(ChannelIn, SOL_SOCKET, SO_PEERCRED, &maker, &size) != 0 || maker.pid <= 0)
        return -1;
    const int program = helperprotocol::receiveProgram(ChannelIn);
    if (program < 0)
        return -1;
    if (pidOf(program) != maker.pid || ended(program)) {
        ::close(program);
        return -1;
    }
    return program;
}

// Ends this process as soon as the program has ended, whatever this process is doing
// then: another process holding a copy of the channel must not keep a root helper alive.
void endWith(int program)
{
    std::thread([program] {
        pollfd watched{program, POLLIN, 0};
        while (::poll(&watched, 1, -1) < 0 && errno == EINTR) {
        }
        std::_Exit(0);
    }).detach();
}

// Standard error was pkexec's, for its messages to the program; we have nothing to add.
void silenceStandardError()
{
    const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (null >= 0) {
        ::dup2(null, STDERR_FILENO);
        ::close(null);
    }
}

// Carries out the program's requests one by one until its channel ends (0) or something
// goes wrong (1).
int serve(int program, const privilegedcopy::Asker& asker)
{
    for (;;) {
        helperprotocol::Request request;
        const helperprotocol::Received received =
            helperprotocol::receiveRequest(ChannelIn, request);
        // A request that comes after the program's end is someone else's: not carried out,
        // even in the moment before the watch endWith set up ends us.
        if (received != helperprotocol::Received::Request || ended(program)) {
            if (request.toolEnd >= 0)
                ::close(request.toolEnd);
            return received == helperprotocol::Received::End ? 0 : 1;
        }
        const int32_t answer = request.toolEnd < 0
                                   ? EBADF
                                   : privilegedcopy::run(request.strings, asker, request.toolEnd);
        if (request.toolEnd >= 0)
            ::close(request.toolEnd);
        if (!helperprotocol::sendAll(ChannelOut, &answer, sizeof answer))
            return 1;
    }
}

} // namespace

int main()
{
    // A program gone away must not kill us half-way through an answer.
    ::signal(SIGPIPE, SIG_IGN);

    struct stat channel;
    if (::fstat(ChannelIn, &channel) != 0 || !S_ISSOCK(channel.st_mode))
        return 2;
    // Nothing is read from the channel for a program that has gone already or that we
    // cannot name.
    const int program = theProgram();
    if (program < 0)
        return 1;
    endWith(program);

    // pkexec always says who asked, and the copy reads the source with that user's rights;
    // without a user it can read, acting with root's rights instead is no answer.
    const std::optional<privilegedcopy::Asker> asker =
        privilegedcopy::askerOf(std::getenv("PKEXEC_UID"));
    if (!asker)
        return 1;

    silenceStandardError();
    const uint32_t ready = helperprotocol::Ready;
    if (!helperprotocol::sendAll(ChannelOut, &ready, sizeof ready))
        return 1;
    return serve(program, *asker);
}
