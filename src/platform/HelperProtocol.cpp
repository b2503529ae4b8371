/*
 * The program's and the helper's halves of the control channel's wire format. The program calls
 * sendProgram before the helper starts and then sendRequest once per tool; the helper calls
 * receiveProgram once and then receiveRequest until End or Broken. Every transfer loops over short
 * reads or writes and EINTR, and descriptors travel only beside the first bytes of a message.
 */
#include "HelperProtocol.h"

#include <cerrno>
#include <cstring>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace helperprotocol {

bool readAll(int fd, void* data, size_t size)
{
    auto* bytes = static_cast<char*>(data);
    while (size > 0) {
        const ssize_t got = ::read(fd, bytes, size);
        if (got < 0 && errno == EINTR)
            continue;
        // A read of 0 bytes is the peer's end of the channel, so it fails like an error instead of
        // looping forever.
        if (got <= 0)
            return false;
        bytes += got;
        size -= size_t(got);
    }
    return true;
}

bool sendAll(int fd, const void* data, size_t size)
{
    const auto* bytes = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t sent = ::send(fd, bytes, size, MSG_NOSIGNAL);
        if (sent < 0 && errno == EINTR)
            continue;
        if (sent <= 0)
            return false;
        bytes += sent;
        size -= size_t(sent);
    }
    return true;
}

namespace {

// Sends the bytes, which are few enough to go in one piece on a stream socket with room
// in it, with the descriptor attached.
bool sendWithDescriptor(int channel, const void* data, size_t size, int fd)
{
    char control[CMSG_SPACE(sizeof(int))] = {};
    iovec bytes{const_cast<void*>(data), size};
    msghdr message{};
    message.msg_iov = &bytes;
    message.msg_iovlen = 1;
    message.msg_control = control;
    message.msg_controllen = sizeof control;
    cmsghdr* attached = CMSG_FIRSTHDR(&message);
    attached->cmsg_level = SOL_SOCKET;
    attached->cmsg_type = SCM_RIGHTS;
    attached->cmsg_len = CMSG_LEN(sizeof(int));
    std::memcpy(CMSG_DATA(attached), &fd, sizeof(int));

    ssize_t sent;
    do {
        sent = ::sendmsg(channel, &message, MSG_NOSIGNAL);
    } while (sent < 0 && errno == EINTR);
    // A short send counts as failure, because nothing sends the rest.
    return sent == ssize_t(size);
}

// Receives into data with room for the descriptors that may come with it: the first is
// kept in fd, any other is closed unused. How many came, or -1 on an error; 0 bytes read
// means the end of the channel.
ssize_t receiveWithDescriptor(int channel, void* data, size_t size, int flags, int& fd,
                              size_t& descriptors)
{
    // There is room for four descriptors; any beyond that set MSG_CTRUNC and are closed by the
    // kernel.
    alignas(cmsghdr) char control[CMSG_SPACE(4 * sizeof(int))];
    iovec bytes{data, size};
    msghdr message{};
    message.msg_iov = &bytes;
    message.msg_iovlen = 1;
    message.msg_control = control;
    message.msg_controllen = sizeof control;

    ssize_t got;
    do {
        got = ::recvmsg(channel, &message, flags | MSG_CMSG_CLOEXEC);
    } while (got < 0 && errno == EINTR);
    descriptors = 0;
    if (got < 0)
        return got;
    for (cmsghdr* part = CMSG_FIRSTHDR(&message); part; part = CMSG_NXTHDR(&message, part)) {
        if (part->cmsg_level != SOL_SOCKET || part->cmsg_type != SCM_RIGHTS)
            continue;
        // For example, one descriptor gives CMSG_LEN(4) - CMSG_LEN(0) = 4 bytes, which is a count
        // of 1.
        const size_t count = (part->cmsg_len - CMSG_LEN(0)) / sizeof(int);
        for (size_t i = 0; i < count; ++i) {
            int received;
            std::memcpy(&received, CMSG_DATA(part) + i * sizeof(int), sizeof received);
            ++descriptors;
            // A descriptor is kept only while fd is still negative, so the caller must pass -1 to
            // receive one.
            if (fd < 0)
                fd = received;
            else
                ::close(received);
        }
    }
    // More descriptors than there was room for: the kernel has closed the rest.
    if (message.msg_flags & MSG_CTRUNC)
        ++descriptors;
    return got;
}

} // namespace

bool sendRequest(int channel, int toolEnd, const std::vector<std::string>& strings)
{
    std::string payload;
    for (const std::string& text : strings) {
        payload.append(text);
        payload.push_back('\0');
    }
    // For {"/bin/cp", "-fp"} the header holds count 2 and length 8 + 4 = 12.
    const RequestHeader header{RequestMagic, uint32_t(strings.size()), uint32_t(payload.size())};
    return sendWithDescriptor(channel, &header, sizeof header, toolEnd) &&
           sendAll(channel, payload.data(), payload.size());
}

bool sendProgram(int channel)
{
    const int self = int(::syscall(SYS_pidfd_open, ::getpid(), 0));
    if (self < 0)
        return false;
    // SCM_RIGHTS gives the receiver its own copy, so this end can be closed whatever the result.
    const bool sent = sendWithDescriptor(channel, &ProgramMagic, sizeof ProgramMagic, self);
    ::close(self);
    return sent;
}

int receiveProgram(int channel)
{
    uint32_t magic = 0;
    int program = -1;
    size_t descriptors = 0;
    // MSG_DONTWAIT means an empty channel yields -1 at once, so the pidfd must already be waiting
    // when the helper starts.
    const ssize_t got =
        receiveWithDescriptor(channel, &magic, sizeof magic, MSG_DONTWAIT, program, descriptors);
    // Any extra descriptor, or a truncated control part, makes descriptors exceed 1 and the
    // message is rejected.
    if (got == ssize_t(sizeof magic) && magic == ProgramMagic && descriptors == 1)
        return program;
    if (program >= 0)
        ::close(program);
    return -1;
}

Received receiveRequest(int channel, Request& request)
{
    RequestHeader header{};
    size_t descriptors = 0;
    const ssize_t got =
        receiveWithDescriptor(channel, &header, sizeof header, 0, request.toolEnd, descriptors);
    if (got == 0)
        return Received::End;
    // On Broken, request.toolEnd may already hold a received descriptor; this function leaves
    // closing it to the caller.
    if (got < 0)
        return Received::Broken;

    // The header may arrive in pieces, and only its first piece carries the descriptor.
    if (size_t(got) < sizeof header &&
        !readAll(channel, reinterpret_cast<char*>(&header) + got, sizeof header - size_t(got)))
        return Received::Broken;
    // The bounds are checked before the payload buffer is allocated from header.length.
    if (header.magic != RequestMagic || header.count == 0 || header.count > MaxStrings ||
        header.length > MaxLength)
        return Received::Broken;

    std::string payload(header.length, '\0');
    if (!readAll(channel, payload.data(), payload.size()))
        return Received::Broken;
    // A trailing NUL guarantees that every find below succeeds; a length of 0 is rejected here.
    if (payload.empty() || payload.back() != '\0')
        return Received::Broken;
    size_t start = 0;
    while (start < payload.size()) {
        const size_t end = payload.find('\0', start);
        // Adjacent NULs yield empty strings, so "a\0\0" splits into "a" and "".
        request.strings.push_back(payload.substr(start, end - start));
        start = end + 1;
    }
    if (request.strings.size() != header.count)
        return Received::Broken;
    return Received::Request;
}

} // namespace helperprotocol
