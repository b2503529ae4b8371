#include "core/EventLoop.h"
#include "core/Strings.h"
#include "fstools/Path.h"
#include "installation/Installation.h"

using framework::FolderItem;

namespace installation {

FolderItem sourceFolder()
{
    return framework::GetFolderItem(QStringLiteral("PPDs"));
}

FolderItem PPDfolder()
{
    const FolderItem bootVolume = framework::Volume(0);
    // CUPS's model folder: the one its driver lister reads on Linux.
    const QStringList names = {QStringLiteral("usr"), QStringLiteral("share"),
                               QStringLiteral("cups"), QStringLiteral("model")};
    return Path::descendant(bootVolume, names);
}

QList<FolderItem> PPDlist()
{
    QList<FolderItem> list;
    const QString dot = QStringLiteral(".");
    // The folder is asked afresh at every step, so the listing follows it as it changes.
    for (int index = 1; index <= sourceFolder().Count(); ++index) {
        const FolderItem entry = sourceFolder().Item(index);
        // Only a regular file (or a link to one) is a PPD file: a FIFO, socket or device
        // named like one would block or never end, and a broken link has nothing to copy.
        if (entry.Visible() && !entry.Directory() && entry.Regular()) {
            const QString name = entry.Name();
            const QString last = framework::NthField(name, dot, framework::CountFields(name, dot));
            if (framework::equalIgnoringCase(last, QStringLiteral("PPD")))
                list.append(entry);
        }
        framework::yieldToEventLoop();
    }
    return list;
}

} // namespace installation
