// The helper's reading of its channel, as the helper does it: the program's pidfd first,
// then requests until the channel ends, over a real socket pair with descriptors attached.
//
// The input: one byte of settings, then the bytes the other end sends in two parts. Bits
// 0-2 of the settings are how many descriptors come with the first part, bits 3-4 how
// many with the second, bits 5-7 where the first part ends (0 to 14 bytes in, so that a
// header can arrive split).

#include "HelperProtocol.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace {

// Sends the bytes with `count` descriptors of /dev/null attached (descriptors need a byte
// to travel with: a zero byte when there is none); false when the socket would not take
// them.
bool sendPart(int fd, const uint8_t* data, size_t size, int count)
{
    std::vector<int> attached;
    for (int i = 0; i < count; ++i)
        attached.push_back(::open("/dev/null", O_RDONLY | O_CLOEXEC));
    char control[CMSG_SPACE(8 * sizeof(int))] = {};
    char empty = 0;
    iovec bytes{size ? const_cast<uint8_t*>(data) : reinterpret_cast<uint8_t*>(&empty),
                size ? size : 1};
    msghdr message{};
    message.msg_iov = &bytes;
    message.msg_iovlen = 1;
    if (count > 0) {
        message.msg_control = control;
        message.msg_controllen = CMSG_SPACE(size_t(count) * sizeof(int));
        cmsghdr* part = CMSG_FIRSTHDR(&message);
        part->cmsg_level = SOL_SOCKET;
        part->cmsg_type = SCM_RIGHTS;
        part->cmsg_len = CMSG_LEN(size_t(count) * sizeof(int));
        std::memcpy(CMSG_DATA(part), attached.data(), size_t(count) * sizeof(int));
    }
    const bool sent =
        size == 0 && count == 0 ? true : ::sendmsg(fd, &message, MSG_NOSIGNAL | MSG_DONTWAIT) >= 0;
    for (const int descriptor : attached)
        ::close(descriptor);
    return sent;
}

// The lowest descriptor free now: one left open by the decoder shows as a change.
int lowestFree()
{
    const int probe = ::dup(STDERR_FILENO);
    ::close(probe);
    return probe;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0 || size > 65536)
        return 0;
    const uint8_t settings = data[0];
    ++data;
    --size;
    const int before = lowestFree();
    int channel[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, channel) != 0)
        std::abort();
    const size_t split = std::min(size, size_t(settings >> 5) * 2);
    sendPart(channel[1], data, split, settings & 7);
    sendPart(channel[1], data + split, size - split, (settings >> 3) & 3);
    ::shutdown(channel[1], SHUT_WR);

    const int program = helperprotocol::receiveProgram(channel[0]);
    if (program >= 0)
        ::close(program);
    for (;;) {
        helperprotocol::Request request;
        const helperprotocol::Received received =
            helperprotocol::receiveRequest(channel[0], request);
        if (request.toolEnd >= 0 && ::fcntl(request.toolEnd, F_GETFD) < 0)
            std::abort();
        if (request.toolEnd >= 0)
            ::close(request.toolEnd);
        if (received != helperprotocol::Received::Request)
            break;
        if (request.strings.empty() || request.strings.size() > helperprotocol::MaxStrings)
            std::abort();
    }
    ::close(channel[0]);
    ::close(channel[1]);
    if (lowestFree() != before)
        std::abort();
    return 0;
}
