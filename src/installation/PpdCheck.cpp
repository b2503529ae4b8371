#include "installation/PpdCheck.h"

#include <cups/ppd.h>
#include <memory>
#include <sys/mman.h>
#include <unistd.h>

namespace installation {
namespace {

// libcups reads from a descriptor; the content goes into an anonymous file, so that it
// reads exactly the bounded content and never the file on the medium.
int memoryFileOf(const QByteArray& content)
{
    const int fd = memfd_create("ppd", MFD_CLOEXEC);
    if (fd < 0)
        return -1;
    qint64 written = 0;
    while (written < content.size()) {
        const ssize_t count =
            ::write(fd, content.constData() + written, size_t(content.size() - written));
        if (count <= 0) {
            ::close(fd);
            return -1;
        }
        written += count;
    }
    ::lseek(fd, 0, SEEK_SET);
    return fd;
}

bool hasImageableArea(const ppd_file_t* ppd)
{
    for (int i = 0; i < ppd->num_sizes; ++i) {
        const ppd_size_t& size = ppd->sizes[i];
        if (size.right > size.left && size.top > size.bottom)
            return true;
    }
    return false;
}

} // namespace

// The PPD API is marked deprecated in CUPS 2.4, but it is the reader CUPS itself still
// uses for the model folder; this file is the only one that calls it.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"

QString ppdProblem(const QByteArray& content, bool* settled)
{
    // Only a shortage of memory or descriptors leaves the question open.
    const auto unsettled = [settled](const QString& problem) {
        if (settled)
            *settled = false;
        return problem;
    };
    if (settled)
        *settled = true;
    // libcups would decompress gzip inside it without any bound; a PPD is text anyway.
    if (content.startsWith("\x1f\x8b"))
        return QStringLiteral("compressed content in a file whose name says it is not");

    const int fd = memoryFileOf(content);
    if (fd < 0)
        return unsettled(QStringLiteral("cannot be read: out of memory"));
    cups_file_t* file = cupsFileOpenFd(fd, "r");
    if (!file) {
        ::close(fd);
        return unsettled(QStringLiteral("cannot be read"));
    }
    const std::unique_ptr<ppd_file_t, void (*)(ppd_file_t*)> ppd(ppdOpen2(file), ppdClose);
    cupsFileClose(file);
    if (!ppd) {
        int line = 0;
        const ppd_status_t status = ppdLastError(&line);
        const QString problem = QStringLiteral("%1 on line %2")
                                    .arg(QString::fromUtf8(ppdErrorString(status)))
                                    .arg(line);
        return status == PPD_ALLOC_ERROR || status == PPD_FILE_OPEN_ERROR ? unsettled(problem)
                                                                          : problem;
    }
    if (!ppd->nickname && !ppd->modelname)
        return QStringLiteral("no *NickName or *ModelName");
    const ppd_option_t* pageSize = ppdFindOption(ppd.get(), "PageSize");
    if (!pageSize)
        return QStringLiteral("no PageSize option");
    if (!pageSize->defchoice[0])
        return QStringLiteral("no default PageSize (*DefaultPageSize)");
    if (!hasImageableArea(ppd.get()))
        return QStringLiteral("no ImageableArea");
    return {};
}

#pragma GCC diagnostic pop

} // namespace installation
