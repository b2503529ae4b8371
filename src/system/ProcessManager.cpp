/*
 * Wraps Process Manager calls around 8-byte memory blocks, and each call stores its status in
 * oserr. BringMeToFront compares the current and front serial numbers byte by byte and changes the
 * front process only when they differ.
 */
#include "system/ProcessManager.h"

#include "core/EventLoop.h"
#include "desktop/Processes.h"

#include <algorithm>
#include <cstring>

namespace ProcessManager {

int oserr = 0;

namespace {
constexpr int SerialNumberSize = 8;
// Every block is sized by this constant, so the build stops if the system's serial number is not 8
// bytes.
static_assert(sizeof(ProcessSerialNumber) == SerialNumberSize);

ProcessSerialNumber* serialNumber(const framework::MemoryBlock& block)
{
    return reinterpret_cast<ProcessSerialNumber*>(block.address());
}
} // namespace

framework::MemoryBlock GetFrontProcess()
{
    framework::MemoryBlock psn(SerialNumberSize);
    oserr = ::GetFrontProcess(serialNumber(psn));
    return psn;
}

framework::MemoryBlock GetCurrentProcess()
{
    framework::MemoryBlock psn(SerialNumberSize);
    oserr = ::GetCurrentProcess(serialNumber(psn));
    return psn;
}

void SetFrontProcess(const framework::MemoryBlock& psn)
{
    // A block shorter than a serial number reads as zeros past its end, never beyond it.
    ProcessSerialNumber number{};
    std::memcpy(&number, psn.address(), size_t(std::min(psn.Size(), SerialNumberSize)));
    oserr = ::SetFrontProcess(&number);
}

void BringMeToFront()
{
    const framework::MemoryBlock current = GetCurrentProcess();
    const framework::MemoryBlock front = GetFrontProcess();
    // Returns at the first byte that differs; when all 8 match, the program is already in front
    // and SetFrontProcess is never called.
    for (int i = 0; i < SerialNumberSize; ++i) {
        if (current.Byte(i) != front.Byte(i)) {
            SetFrontProcess(current);
            return;
        }
        framework::yieldToEventLoop();
    }
}

} // namespace ProcessManager
