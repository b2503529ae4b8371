#pragma once

// The classic Mac status types and result codes the program's interfaces speak, and the
// one translation of a Linux error number into them.

#include <cstdint>

using OSErr = int16_t;
using OSStatus = int32_t;

enum : OSErr {
    noErr = 0,
    dskFulErr = -34,
    nsvErr = -35, // no such volume
    ioErr = -36,
    bdNamErr = -37, // a name that no entry can have
    tmfoErr = -42,
    fnfErr = -43, // no such entry
    vLckdErr = -46,
    dupFNErr = -48,
    paramErr = -50,
    permErr = -54,
    memFullErr = -108,
    dirNFErr = -120,     // no such folder
    procNotFound = -600, // a serial number that names no process of ours
    errFSBadFSRef = -1401,
    pathTooLongErr = -2110, // the path does not fit in the caller's buffer
    afpAccessDenied = -5000,
};

namespace framework {

// The result code for an errno value: 0 for 0, ioErr for what has no closer code.
OSErr macError(int error);

} // namespace framework
