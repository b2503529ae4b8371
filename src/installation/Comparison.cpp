#include "core/EventLoop.h"
#include "fstools/OSXFileToolsBasic.h"
#include "fstools/Path.h"
#include "installation/ContentBuffers.h"
#include "installation/Installation.h"
#include "installation/PpdContent.h"

#include <array>

using framework::FolderItem;

namespace installation {

bool match(const QString& name, const Notice& tell, QString* problem)
{
    const QStringList names = {name};
    const std::array<FolderItem, 2> items = {Path::descendant(sourceFolder(), names),
                                             Path::descendant(PPDfolder(), names)};
    const FolderItem& source = items[0];
    const FolderItem& destination = items[1];

    if (!Path::exists(destination))
        return false;
    if (!Path::exists(source)) {
        tell(QStringLiteral("Error, could not find source file ") + name);
        return true;
    }

    ContentBuffers contents;
    for (size_t i = 0; i < items.size(); ++i) {
        bool tooLarge = false;
        if (!readWhole(items[i], contents[i], &tooLarge)) {
            // Not a PPD CUPS could use, and never read: the run reports the file.
            if (tooLarge) {
                if (problem)
                    *problem = i == 0
                                   ? tooLargeProblem()
                                   : QStringLiteral("the installed copy is ") + tooLargeProblem();
                return false;
            }
            tell(QStringLiteral("Unable to open ") + OSXFileToolsBasic::unixPath(items[i]));
        } else {
            // Compressed copies are the same when their contents are, whatever gzip's header
            // says; one that cannot be decompressed is compared as it is.
            if (compressedName(name)) {
                const PpdContent content = gunzip(contents[i]);
                if (content.problem.isEmpty())
                    contents[i] = content.bytes;
            }
        }
        framework::yieldToEventLoop();
    }
    // Byte for byte: PPD keywords are case-sensitive, so a change in letter case is a
    // change that must be installed.
    return contents[0] == contents[1];
}

} // namespace installation
