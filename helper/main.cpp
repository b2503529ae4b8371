// The privileged helper. pkexec starts it as root with its control channel as standard
// input and output. It carries out one command for the program, the copy of a PPD into
// the system PPD folder, with our own safe copy and never with a tool it starts. It trusts
// nothing it is sent, and it ends when the channel ends or the program that started it
// ends, however that happens.

#include "HelperProtocol.h"
#include "PrivilegedCopy.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

constexpr int ChannelIn = STDIN_FILENO;
constexpr int ChannelOut = STDOUT_FILENO;

// Ends this process as soon as the program that started it has ended, whatever this
// process is doing then: another process holding a copy of the channel must not keep a
// root helper alive. pkexec replaced itself by us, so our parent is that program.
void endWithTheProgram()
{
    const pid_t program = ::getppid();
    const int watched = int(::syscall(SYS_pidfd_open, program, 0));
    // Gone already (we were handed to another parent), or no way to watch it.
    if (watched < 0 || ::getppid() != program)
        std::_Exit(1);
    std::thread([watched] {
        pollfd ended{watched, POLLIN, 0};
        while (::poll(&ended, 1, -1) < 0 && errno == EINTR) {
        }
        std::_Exit(0);
    }).detach();
}

} // namespace

int main()
{
    // A program gone away must not kill us half-way through an answer.
    ::signal(SIGPIPE, SIG_IGN);

    struct stat channel;
    if (::fstat(ChannelIn, &channel) != 0 || !S_ISSOCK(channel.st_mode))
        return 2;
    endWithTheProgram();

    // Standard error was pkexec's, for its messages to the program; we have nothing to add.
    const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (null >= 0) {
        ::dup2(null, STDERR_FILENO);
        ::close(null);
    }
    // pkexec says who asked; the copy reads the source with that user's rights.
    const privilegedcopy::Asker asker = privilegedcopy::askerOf(std::getenv("PKEXEC_UID"));

    const uint32_t ready = helperprotocol::Ready;
    if (!helperprotocol::sendAll(ChannelOut, &ready, sizeof ready))
        return 1;

    for (;;) {
        helperprotocol::Request request;
        const helperprotocol::Received received =
            helperprotocol::receiveRequest(ChannelIn, request);
        if (received != helperprotocol::Received::Request) {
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
