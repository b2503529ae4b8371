/*
 * Gives the checker's verdict on one PPD. libcups parses the content on the descriptor, then the
 * checks run in a fixed order: a name, a PageSize option, its default choice, then an imageable
 * area. The first one missing is the answer.
 */
#include "PpdVerdict.h"

#include <cups/ppd.h>
#include <memory>
#include <unistd.h>

namespace checker {
namespace {

bool hasImageableArea(const ppd_file_t* ppd)
{
    for (int i = 0; i < ppd->num_sizes; ++i) {
        const ppd_size_t& size = ppd->sizes[i];
        // A size counts only when it has positive width and height, so sizes with a zero or
        // inverted area never satisfy the check.
        if (size.right > size.left && size.top > size.bottom)
            return true;
    }
    return false;
}

} // namespace

// The PPD API is marked deprecated in CUPS 2.4, but it is the reader CUPS itself still
// uses for the model folder.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"

Answer verdictOf(int fd)
{
    // The caller hands the descriptor over, so it is closed here when no cups file could be made
    // of it.
    cups_file_t* file = cupsFileOpenFd(fd, "r");
    if (!file) {
        ::close(fd);
        return {Verdict::OutOfMemory, 0, 0};
    }
    const std::unique_ptr<ppd_file_t, void (*)(ppd_file_t*)> ppd(ppdOpen2(file), ppdClose);
    cupsFileClose(file);
    if (!ppd) {
        int line = 0;
        const ppd_status_t status = ppdLastError(&line);
        // Reported apart from other refusals, so that the program replaces the checker before the
        // next file.
        if (status == PPD_ALLOC_ERROR)
            return {Verdict::OutOfMemory, status, line};
        return {Verdict::Unreadable, status, line};
    }
    if (!ppd->nickname && !ppd->modelname)
        return {Verdict::NoName, 0, 0};
    const ppd_option_t* pageSize = ppdFindOption(ppd.get(), "PageSize");
    if (!pageSize)
        return {Verdict::NoPageSize, 0, 0};
    if (!pageSize->defchoice[0])
        return {Verdict::NoDefaultPageSize, 0, 0};
    if (!hasImageableArea(ppd.get()))
        return {Verdict::NoImageableArea, 0, 0};
    return {};
}

#pragma GCC diagnostic pop

} // namespace checker
