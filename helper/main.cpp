// The privileged helper. pkexec starts it as root with its control channel as standard
// input and output. It carries out one command for the program, the copy of a PPD into
// the system PPD folder, with our own safe copy and never with a tool it starts. It trusts
// nothing it is sent, and it ends when the channel ends or the program that started it
// ends, however that happens.

#include "platform/HelperProtocol.h"
#include "platform/PrivilegedCopy.h"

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

struct Request
{
    int toolEnd = -1;
    std::vector<std::string> strings; // the tool's path, then its arguments
};

enum class Received { Request, End, Broken };

// Reads one request. The descriptor travels with the header's bytes; any other
// descriptor that comes with it is closed unused.
Received receive(Request& request)
{
    helperprotocol::RequestHeader header{};
    alignas(cmsghdr) char control[CMSG_SPACE(4 * sizeof(int))];
    iovec headerBytes{&header, sizeof header};
    msghdr message{};
    message.msg_iov = &headerBytes;
    message.msg_iovlen = 1;
    message.msg_control = control;
    message.msg_controllen = sizeof control;

    ssize_t got;
    do {
        got = ::recvmsg(ChannelIn, &message, MSG_CMSG_CLOEXEC);
    } while (got < 0 && errno == EINTR);
    if (got == 0)
        return Received::End;
    if (got < 0)
        return Received::Broken;

    for (cmsghdr* part = CMSG_FIRSTHDR(&message); part; part = CMSG_NXTHDR(&message, part)) {
        if (part->cmsg_level != SOL_SOCKET || part->cmsg_type != SCM_RIGHTS)
            continue;
        const size_t count = (part->cmsg_len - CMSG_LEN(0)) / sizeof(int);
        for (size_t i = 0; i < count; ++i) {
            int fd;
            std::memcpy(&fd, CMSG_DATA(part) + i * sizeof(int), sizeof fd);
            if (request.toolEnd < 0)
                request.toolEnd = fd;
            else
                ::close(fd);
        }
    }

    if (size_t(got) < sizeof header &&
        !helperprotocol::readAll(ChannelIn, reinterpret_cast<char*>(&header) + got,
                                 sizeof header - size_t(got)))
        return Received::Broken;
    if (header.magic != helperprotocol::RequestMagic || header.count == 0 ||
        header.count > helperprotocol::MaxStrings || header.length > helperprotocol::MaxLength)
        return Received::Broken;

    std::string payload(header.length, '\0');
    if (!helperprotocol::readAll(ChannelIn, payload.data(), payload.size()))
        return Received::Broken;
    if (payload.empty() || payload.back() != '\0')
        return Received::Broken;
    size_t start = 0;
    while (start < payload.size()) {
        const size_t end = payload.find('\0', start);
        request.strings.push_back(payload.substr(start, end - start));
        start = end + 1;
    }
    if (request.strings.size() != header.count)
        return Received::Broken;
    return Received::Request;
}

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
        Request request;
        const Received received = receive(request);
        if (received != Received::Request) {
            if (request.toolEnd >= 0)
                ::close(request.toolEnd);
            return received == Received::End ? 0 : 1;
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
