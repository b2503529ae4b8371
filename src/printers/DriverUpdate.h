#pragma once

#include "installation/InstallationReport.h"
#include "printers/Printers.h"

#include <QMap>

#include <functional>

// Which printers the run's drivers concern: the queues on a replaced PPD, and the printers
// CUPS can reach that have no queue yet but a driver just installed. Only a run into the
// folder CUPS reads its drivers from concerns printers at all.
namespace printers {

// What must be known before the run: the queues and their drivers, and the *NickName of
// each installed copy some queue uses, which a replace takes away.
struct Before
{
    bool concernsCups = false; // the run installs into CUPS's own model folder
    Listed<Queue> queues;
    QMap<QString, QString> installedNickNames; // by file name
};
// CUPS gets a few seconds to answer, so that a scheduler that hangs never holds up the run;
// `between` runs while it waits (see queuesWithin).
Before lookBeforeRun(const std::function<void()>& between = {});

// A queue whose driver is the earlier version (or the new one) of a replaced PPD.
struct Move
{
    Queue queue;
    QString ppdName; // the file's name in CUPS's model folder
    QString driver;  // the new version's *NickName
};
QList<Move> queuesToMove(const Before& before, const InstallationOutcome& outcome);

// A printer with no queue and the installed PPDs that name its model.
struct Offer
{
    Device device;
    QStringList ppdNames;
    QStringList drivers; // their *NickNames, in the same order
    QString queueName;   // a free name made from the model
};
QList<Offer> printersToOffer(const QList<Device>& devices, const QList<Queue>& queues,
                             const InstallationOutcome& outcome);

// Moves one queue by the road the rights give: empty on success, else why not. With no road
// the reason names the command that does it as root.
struct Rights;
QString moveQueue(const Rights& rights, const Move& move);

// Lines for the log and the command line.
QString movedLine(const Move& move);
QString notMovedLine(const Move& move, const QString& reason);

} // namespace printers
