#pragma once

// What the program and the privileged helper say to each other over the helper's control
// channel (its standard input and output, a Unix stream socket).
//
// Before it starts the helper, the program puts a pidfd of itself on the channel, with
// ProgramMagic: the helper ends with that process. Being first, it comes before anything
// another process holding a copy of the channel could send.
//
// Once it runs, the helper sends Ready. Then, for each tool: the program sends a
// RequestHeader with the tool's end of a socket pair attached (SCM_RIGHTS), then `length`
// bytes holding `count` NUL-terminated strings: the tool's path, then its arguments. The
// helper answers one int32_t: 0 when the tool has started, otherwise the errno of the
// failed start.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace helperprotocol {

constexpr uint32_t Ready = 0x48445050; // "PPDH" as the bytes arrive on this machine
constexpr uint32_t RequestMagic = 0x51525050;
constexpr uint32_t ProgramMagic = 0x47525050;

struct RequestHeader
{
    uint32_t magic;
    uint32_t count;
    uint32_t length;
};

// Bounds the helper enforces, far above what a copy command needs.
constexpr uint32_t MaxStrings = 1024;
constexpr uint32_t MaxLength = 1u << 20;

// Reads exactly size bytes; false at the end of the channel or on an error.
bool readAll(int fd, void* data, size_t size);
// Sends exactly size bytes over a socket; a peer that has gone is an error, not a signal.
bool sendAll(int fd, const void* data, size_t size);

// A request as the helper receives it.
struct Request
{
    int toolEnd = -1;
    std::vector<std::string> strings; // the tool's path, then its arguments
};

// The program's side: sends the strings with the tool's end attached; false when the
// helper has gone.
bool sendRequest(int channel, int toolEnd, const std::vector<std::string>& strings);

// The program's side, before the helper is started: sends a pidfd of this process; false
// when there is none to send.
bool sendProgram(int channel);
// The helper's side: the pidfd the program sent, taken without waiting; -1 when the
// channel does not begin with exactly that.
int receiveProgram(int channel);

enum class Received { Request, End, Broken };
// The helper's side: reads one request. The descriptor travels with the header's bytes;
// any other descriptor that comes with it is closed unused.
Received receiveRequest(int channel, Request& request);

} // namespace helperprotocol
