// The ".ppd.gz" reader: whatever the bytes, it gives content within the bound or says why
// not, and never grows past the bound on the way.

#include "installation/PpdContent.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const installation::PpdContent content =
        installation::gunzip(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));
    if (!content.problem.isEmpty() && !content.bytes.isEmpty())
        std::abort();
    if (content.bytes.size() > installation::MaxContent)
        std::abort();
    return 0;
}
