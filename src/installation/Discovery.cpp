#include "core/EventLoop.h"
#include "core/Strings.h"
#include "fstools/Path.h"
#include "installation/Installation.h"

using framework::FolderItem;

namespace installation {
namespace {

// A PPD's name: its last "."-field is "PPD" in any case, or it ends in ".ppd.gz" after a
// name of its own. The privileged copy accepts exactly these names.
bool ppdName(const QString& name)
{
    const QString dot = QStringLiteral(".");
    const int fields = framework::CountFields(name, dot);
    const QString last = framework::NthField(name, dot, fields);
    if (framework::equalIgnoringCase(last, QStringLiteral("PPD")))
        return true;
    return fields >= 3 && framework::equalIgnoringCase(last, QStringLiteral("gz")) &&
           framework::equalIgnoringCase(framework::NthField(name, dot, fields - 1),
                                        QStringLiteral("PPD"));
}

} // namespace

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
    // The folder is asked afresh at every step, so the listing follows it as it changes.
    // There is an index-th entry exactly when the count reaches it, so one look at the
    // folder answers both.
    for (int index = 1;; ++index) {
        const FolderItem entry = sourceFolder().Item(index);
        if (entry.isNil())
            break;
        // Only a regular file (or a link to one) is a PPD file: a FIFO, socket or device
        // named like one would block or never end, and a broken link has nothing to copy.
        // A regular file is never a folder, so one look answers both.
        if (entry.Visible() && entry.Regular()) {
            if (ppdName(entry.Name()))
                list.append(entry);
        }
        framework::yieldToEventLoop();
    }
    return list;
}

} // namespace installation
