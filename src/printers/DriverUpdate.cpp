/*
 * Decides which CUPS queues and which unqueued printers a PPD installation run concerns, and turns
 * the queue moves into requests and log lines. lookBeforeRun has to run before the install,
 * because a replace overwrites the installed copies whose *NickNames it records. queuesToMove then
 * matches each listed queue's make-and-model against those earlier names or the source's new one.
 * printersToOffer reads the freshly installed PPDs and pairs each device without a queue with the
 * PPDs that serve its device ID. moveQueue hands a move to the road from PrinterAdmin.
 */
#include "printers/DriverUpdate.h"

#include "fstools/OSXFileToolsBasic.h"
#include "installation/Installation.h"
#include "installation/PpdContent.h"
#include "printers/DeviceId.h"
#include "printers/PpdKeywords.h"
#include "printers/PrinterAdmin.h"

#include <QHash>
#include <QSet>

namespace printers {
namespace {

// Where CUPS's driver lister reads PPDs; ppd-name names a file there.
const QString CupsModelFolder = QStringLiteral("/usr/share/cups/model");

// A file that cannot be read gives empty bytes, so every keyword taken from it comes out empty.
QByteArray contentOf(const framework::FolderItem& item)
{
    const std::optional<installation::PpdContent> read = installation::readPpd(item);
    return read ? read->bytes : QByteArray();
}

QString nickNameOf(const framework::FolderItem& item)
{
    return mainKeyword(contentOf(item), "NickName");
}

} // namespace

Before lookBeforeRun(const std::function<void()>& between)
{
    Before before;
    // Any other target folder returns with concernsCups false and no queues, which makes
    // queuesToMove return nothing.
    before.concernsCups = OSXFileToolsBasic::unixPath(installation::PPDfolder()) == CupsModelFolder;
    if (!before.concernsCups)
        return before;
    // When CUPS fails or times out this holds only a problem and no items, so the used set stays
    // empty and the function returns early.
    before.queues = queuesWithin(QueueMilliseconds, between);
    QSet<QString> used;
    for (const Queue& queue : before.queues.items)
        if (!queue.makeAndModel.isEmpty())
            used.insert(queue.makeAndModel);
    if (used.isEmpty())
        return before;
    const framework::FolderItem folder = installation::PPDfolder();
    // Keyed by the source's file name, which is also the installed copy's name, so queuesToMove
    // can look it up by the names in outcome.replaced.
    for (const framework::FolderItem& source : installation::PPDlist()) {
        const framework::FolderItem installed = folder.Child(source.Name());
        if (!installed.Exists())
            continue;
        const QString nickName = nickNameOf(installed);
        if (!nickName.isEmpty() && used.contains(nickName))
            before.installedNickNames.insert(source.Name(), nickName);
    }
    return before;
}

QList<Move> queuesToMove(const Before& before, const InstallationOutcome& outcome)
{
    QList<Move> moves;
    if (!before.concernsCups || before.queues.items.isEmpty())
        return moves;
    // The new version is the source's: the installed copy after an install, and what a check
    // would install. Each source is read once, however many queues there are.
    QHash<QString, QString> drivers;
    for (const QString& name : outcome.replaced)
        drivers.insert(name, nickNameOf(installation::sourceFolder().Child(name)));
    // A queue moves to the first replaced PPD that matches it; the break keeps one queue from
    // yielding two moves. Example: a queue reporting the earlier *NickName of foo.ppd gives the
    // Move {queue, "foo.ppd", new *NickName}.
    for (const Queue& queue : before.queues.items) {
        for (const QString& name : outcome.replaced) {
            const QString driver = drivers.value(name);
            const QString earlier = before.installedNickNames.value(name);
            // The emptiness checks keep a queue with no make-and-model from matching a PPD that
            // has no *NickName.
            const bool onIt = (!earlier.isEmpty() && queue.makeAndModel == earlier) ||
                              (!driver.isEmpty() && queue.makeAndModel == driver);
            if (onIt) {
                moves.append({queue, name, driver});
                break;
            }
        }
    }
    return moves;
}

QList<Offer> printersToOffer(const QList<Device>& devices, const QList<Queue>& queues,
                             const InstallationOutcome& outcome)
{
    struct Installed
    {
        QString name;
        QString nickName;
        PpdPrinter printer;
    };
    QList<Installed> installed;
    const framework::FolderItem folder = installation::PPDfolder();
    // Both added and replaced files are read from the installed folder, so this runs after the
    // install.
    for (const QString& name : outcome.added + outcome.replaced) {
        const QByteArray content = contentOf(folder.Child(name));
        installed.append(
            {name,
             mainKeyword(content, "NickName"),
             {mainKeyword(content, "1284DeviceID"), mainKeyword(content, "Manufacturer"),
              mainKeyword(content, "ModelName")}});
    }
    // taken starts with every existing queue name and grows with each offer, so two devices of one
    // model get "Model" and then "Model-2".
    QStringList taken;
    QSet<QString> queued;
    for (const Queue& queue : queues) {
        taken.append(queue.name);
        queued.insert(queue.deviceUri);
    }
    QList<Offer> offers;
    for (const Device& device : devices) {
        // A device without an ID cannot be matched, and one whose URI already has a queue is not
        // offered.
        if (device.id.isEmpty() || queued.contains(device.uri))
            continue;
        Offer offer{device, {}, {}, {}};
        for (const Installed& ppd : installed) {
            if (servesDevice(ppd.printer, device.id)) {
                offer.ppdNames.append(ppd.name);
                // The file name stands in for a missing *NickName, which keeps drivers the same
                // length as ppdNames.
                offer.drivers.append(ppd.nickName.isEmpty() ? ppd.name : ppd.nickName);
            }
        }
        if (offer.ppdNames.isEmpty())
            continue;
        // The name comes from the device ID's model: MDL "Example Laser 2100" gives
        // "Example-Laser-2100".
        offer.queueName = queueNameFor(deviceIdMakeAndModel(device.id).model, taken);
        taken.append(offer.queueName);
        offers.append(offer);
    }
    return offers;
}

QString moveQueue(const Rights& rights, const Move& move)
{
    // On the Manual road nothing is sent; the reason is rights.why followed by the lpadmin
    // command, and the caller reports the queue as not moved.
    if (rights.road == Road::Manual)
        return QStringLiteral("%1; the command that does it as root: %2")
            .arg(rights.why, lpadminCommand(move.queue.name, move.ppdName));
    return changeDriver(rights.road, move.queue, move.ppdName);
}

QString movedLine(const Move& move)
{
    return QStringLiteral("The printer \"%1\" now uses the new version of \"%2\".")
        .arg(move.queue.name, move.driver);
}

QString notMovedLine(const Move& move, const QString& reason)
{
    // Names the queue's own make-and-model, the earlier driver as CUPS reported it, not the new
    // version's *NickName.
    return QStringLiteral("The printer \"%1\" still uses the earlier version of \"%2\": %3")
        .arg(move.queue.name, move.queue.makeAndModel, reason);
}

} // namespace printers
