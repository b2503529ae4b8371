#include "HelperProtocol.h"

#include <cerrno>
#include <cstring>
#include <sys/socket.h>
#include <unistd.h>

namespace helperprotocol {

bool readAll(int fd, void* data, size_t size)
{
    auto* bytes = static_cast<char*>(data);
    while (size > 0) {
        const ssize_t got = ::read(fd, bytes, size);
        if (got < 0 && errno == EINTR)
            continue;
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

bool sendRequest(int channel, int toolEnd, const std::vector<std::string>& strings)
{
    std::string payload;
    for (const std::string& text : strings) {
        payload.append(text);
        payload.push_back('\0');
    }
    const RequestHeader header{RequestMagic, uint32_t(strings.size()), uint32_t(payload.size())};

    char control[CMSG_SPACE(sizeof(int))] = {};
    iovec headerBytes{const_cast<RequestHeader*>(&header), sizeof header};
    msghdr message{};
    message.msg_iov = &headerBytes;
    message.msg_iovlen = 1;
    message.msg_control = control;
    message.msg_controllen = sizeof control;
    cmsghdr* attached = CMSG_FIRSTHDR(&message);
    attached->cmsg_level = SOL_SOCKET;
    attached->cmsg_type = SCM_RIGHTS;
    attached->cmsg_len = CMSG_LEN(sizeof(int));
    std::memcpy(CMSG_DATA(attached), &toolEnd, sizeof(int));

    ssize_t sent;
    do {
        sent = ::sendmsg(channel, &message, MSG_NOSIGNAL);
    } while (sent < 0 && errno == EINTR);
    // The header is small enough to go in one piece on a stream socket with room in it.
    return sent == ssize_t(sizeof header) && sendAll(channel, payload.data(), payload.size());
}

Received receiveRequest(int channel, Request& request)
{
    RequestHeader header{};
    alignas(cmsghdr) char control[CMSG_SPACE(4 * sizeof(int))];
    iovec headerBytes{&header, sizeof header};
    msghdr message{};
    message.msg_iov = &headerBytes;
    message.msg_iovlen = 1;
    message.msg_control = control;
    message.msg_controllen = sizeof control;

    ssize_t got;
    do {
        got = ::recvmsg(channel, &message, MSG_CMSG_CLOEXEC);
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
        !readAll(channel, reinterpret_cast<char*>(&header) + got, sizeof header - size_t(got)))
        return Received::Broken;
    if (header.magic != RequestMagic || header.count == 0 || header.count > MaxStrings ||
        header.length > MaxLength)
        return Received::Broken;

    std::string payload(header.length, '\0');
    if (!readAll(channel, payload.data(), payload.size()))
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

} // namespace helperprotocol
