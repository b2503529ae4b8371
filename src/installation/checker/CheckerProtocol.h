#pragma once

// What the program and its PPD checker say to each other, and the limits of one check. The
// program hands the checker one PPD at a time, as a descriptor of an anonymous file sent
// over a socket pair (the checker's standard input), and reads back one Answer.

#include <cstdint>

namespace checker {

enum class Verdict : std::int32_t {
    Usable,
    Unreadable, // libcups refused it: status and line say why
    NoName,
    NoPageSize,
    NoDefaultPageSize,
    NoImageableArea,
    OutOfMemory, // within the checker's address space
};

struct Answer
{
    Verdict verdict = Verdict::Usable;
    std::int32_t status = 0; // libcups's ppd_status_t
    std::int32_t line = 0;
};

// The largest real PPDs (Debian's collection: 636 KB, 13,416 lines, 85 options) take
// libcups under 9 ms of processor time and about 10 MiB; these leave them a wide margin.
constexpr long CpuSeconds = 1;                 // processor time for one file
constexpr int WallSeconds = 20;                // for one file, however busy the machine
constexpr long AddressSpace = long(256) << 20; // the whole checker process
constexpr int Niceness = 10;                   // the copy and the helper come first

} // namespace checker
