/*
 * Carries out or lists the printer moves of --update-printers once an installation run is over,
 * writing each result as a log line and collecting it into JSON. It takes the queue snapshot made
 * before the run and the run's result, asks printers::queuesToMove which queues use a replaced
 * PPD, and either lists each one as work or moves it with printers::moveQueue. The "printers" key
 * is always set, to an empty array when nothing moves.
 */
#include "cli/PrinterUpdate.h"

#include "printers/PrinterAdmin.h"

#include <QJsonArray>

namespace cli {
namespace {

QJsonObject entry(const printers::Move& move, const QString& result, const QString& reason)
{
    QJsonObject object{{QStringLiteral("name"), move.queue.name},
                       {QStringLiteral("driver"), move.driver},
                       {QStringLiteral("result"), result}};
    if (!reason.isEmpty())
        object.insert(QStringLiteral("reason"), reason);
    return object;
}

} // namespace

PrinterResults updatePrinters(const printers::Before& before,
                              const installation::RunResult& outcome, bool checkOnly,
                              const std::function<void(const QString&)>& line)
{
    PrinterResults results;
    QJsonArray list;
    // A run that did not get to its report has nothing to move printers to.
    if (outcome && before.concernsCups && !before.queues.problem.isEmpty()) {
        // The problem text goes both to the log and to the JSON key "printers_not_checked".
        line(QStringLiteral("No printers were checked: %1.").arg(before.queues.problem));
        results.json.insert(QStringLiteral("printers_not_checked"), before.queues.problem);
    }
    const QList<printers::Move> moves =
        outcome ? printers::queuesToMove(before, *outcome) : QList<printers::Move>();
    // Rights are only fetched when queues will really be moved; a check or an empty list gets a
    // manual road with no text, and then no move uses it.
    const printers::Rights rights = checkOnly || moves.isEmpty()
                                        ? printers::Rights{printers::Road::Manual, QString()}
                                        : printers::rights();
    for (const printers::Move& move : moves) {
        if (checkOnly) {
            results.work = true;
            line(QStringLiteral("The printer \"%1\" would move to the new version of \"%2\".")
                     .arg(move.queue.name, move.driver));
            list.append(entry(move, QStringLiteral("would update"), QString()));
            continue;
        }
        const QString reason = printers::moveQueue(rights, move);
        if (reason.isEmpty()) {
            line(printers::movedLine(move));
            list.append(entry(move, QStringLiteral("updated"), QString()));
        } else {
            results.failed = true;
            line(printers::notMovedLine(move, reason));
            list.append(entry(move, QStringLiteral("failed"), reason));
        }
    }
    results.json.insert(QStringLiteral("printers"), list);
    return results;
}

} // namespace cli
