// The PPD check as the checker makes it, libcups's own reader, in this process: whatever
// the bytes, a verdict and no fault. libcups's own leaks are suppressed in lsan.supp.

#include "PpdVerdict.h"

#include <cstdint>
#include <sys/mman.h>
#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The checker reads each PPD from an anonymous file, as here.
    const int fd = ::memfd_create("ppd", MFD_CLOEXEC);
    if (fd < 0)
        return 0;
    if (::write(fd, data, size) != ssize_t(size) || ::lseek(fd, 0, SEEK_SET) != 0) {
        ::close(fd);
        return 0;
    }
    checker::verdictOf(fd);
    return 0;
}
