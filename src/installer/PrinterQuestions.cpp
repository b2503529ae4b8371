#include "installer/PrinterQuestions.h"

#include "core/EventLoop.h"
#include "core/MessageBox.h"
#include "installer/debugRoutines.h"
#include "printers/CupsPkHelper.h"
#include "printers/DeviceId.h"
#include "printers/PrinterAdmin.h"

#include <QApplication>
#include <QProgressDialog>
#include <QTimer>

namespace printerQuestions {
namespace {

// How long CUPS's backends may look for printers: USB answers at once, the network takes
// a few seconds.
constexpr int DeviceSeconds = 5;

const QString UpdatePrinters = QStringLiteral("Update Printers");
const QString NotNow = QStringLiteral("Not Now");

void log(const QString& line)
{
    debugRoutines::outputDebugLine(line);
}

void moveQueues(const QList<printers::Move>& moves)
{
    QString text = QStringLiteral("These printers still use the earlier version of a driver "
                                  "that was just replaced:\n");
    for (const printers::Move& move : moves)
        text += QStringLiteral("\n    \"%1\": %2").arg(move.queue.name, move.queue.makeAndModel);
    text += QStringLiteral("\n\nUpdate them to the new version? Their settings stay as they are.");
    if (framework::question(text, {UpdatePrinters, NotNow}) != 0) {
        for (const printers::Move& move : moves)
            log(printers::notMovedLine(move, QStringLiteral("not updated now")));
        return;
    }
    const printers::Rights rights = printers::rights();
    for (const printers::Move& move : moves) {
        const QString reason = printers::moveQueue(rights, move);
        log(reason.isEmpty() ? printers::movedLine(move) : printers::notMovedLine(move, reason));
    }
}

// What the window does while it waits for an answer that comes on another thread or the
// bus, which posts no event here: it handles its events, and a tick wakes the wait to look.
class LiveWait
{
public:
    LiveWait() { m_tick.start(50); }
    void operator()() const { framework::yieldAndWait(); }

private:
    QTimer m_tick;
};

// The commands that set up a printer by hand, for when the program may not look for them.
void sayHowToSetUp(const QString& why, const InstallationOutcome& outcome)
{
    const QString ppd =
        outcome.added.isEmpty() ? outcome.replaced.constFirst() : outcome.added.constFirst();
    log(QStringLiteral("Printers that have no queue yet were not looked for: %1. As root, "
                       "\"lpinfo -v\" lists the printers CUPS can reach, and \"%2\" sets one "
                       "up with a driver just installed.")
            .arg(why, printers::lpadminSetUpCommand(ppd)));
}

// As a normal user, listing the printers usually needs an administrator's password
// (cups-pk-helper's polkit rule for it): asked for only when the person chooses to look.
bool wantsToLook()
{
    const QString text =
        QStringLiteral("Look for printers that can be set up with the drivers just installed?"
                       "\n\nListing the printers this computer can reach needs an "
                       "administrator's password.");
    return framework::question(text, {QStringLiteral("Look for Printers"), NotNow}) == 0;
}

// CUPS's printers, shown as busy and cancellable while its backends look; the window
// stays live. Nothing when cancelled.
std::optional<printers::Listed<printers::Device>> askForDevices(printers::Road road)
{
    printers::DeviceSearch search(road, DeviceSeconds);
    QProgressDialog busy(QStringLiteral("Looking for printers that have no queue yet…"),
                         QStringLiteral("Cancel"), 0, 0, QApplication::activeWindow());
    busy.setWindowTitle(QCoreApplication::applicationName());
    busy.setMinimumDuration(0);
    busy.setWindowModality(Qt::WindowModal);
    busy.show();
    const LiveWait wait;
    while (!search.finished()) {
        if (busy.wasCanceled() || framework::quitRequested())
            return std::nullopt;
        wait();
    }
    return search.result();
}

QString printerName(const printers::Device& device)
{
    if (!device.makeAndModel.isEmpty())
        return device.makeAndModel;
    const printers::MakeAndModel named = printers::deviceIdMakeAndModel(device.id);
    return named.manufacturer + QLatin1Char(' ') + named.model;
}

void setUp(const printers::Offer& offer, printers::Road road)
{
    const QString printer = printerName(offer.device);
    int chosen = 0;
    if (offer.ppdNames.size() == 1) {
        const QString text = QStringLiteral("Set up \"%1\" with the driver just installed?\n\n%2")
                                 .arg(printer, offer.drivers.constFirst());
        if (framework::question(text, {QStringLiteral("Set Up"), NotNow}) != 0)
            return;
    } else {
        const QString text = QStringLiteral("Set up \"%1\" with the driver just installed? "
                                            "These drivers are for it; choose one:")
                                 .arg(printer);
        chosen = framework::question(text, offer.drivers + QStringList{NotNow});
        if (chosen < 0 || chosen >= offer.ppdNames.size())
            return;
    }
    const QString reason = printers::addQueue(road, offer.queueName, offer.device.uri,
                                              offer.ppdNames.at(chosen), printer);
    if (reason.isEmpty())
        log(QStringLiteral("The printer \"%1\" is set up as \"%2\" with \"%3\".")
                .arg(printer, offer.queueName, offer.drivers.at(chosen)));
    else
        log(QStringLiteral("The printer \"%1\" was not set up: %2").arg(printer, reason));
}

} // namespace

printers::Before beforeRun()
{
    // A person at a desktop changes printers through the desktop's own service.
    printers::setUserRoad(printers::pkhelper::road());
    // CUPS answers on another thread, so a scheduler that hangs freezes nothing, and the
    // run waits for it a few seconds at most.
    const LiveWait wait;
    return printers::lookBeforeRun(std::cref(wait));
}

void afterReport(const printers::Before& before, const installation::RunResult& outcome)
{
    if (!outcome || !before.concernsCups || framework::quitRequested())
        return;
    if (outcome->added.isEmpty() && outcome->replaced.isEmpty())
        return;
    if (!before.queues.problem.isEmpty()) {
        log(QStringLiteral("No printers were checked: %1.").arg(before.queues.problem));
        return;
    }
    const QList<printers::Move> moves = printers::queuesToMove(before, *outcome);
    if (!moves.isEmpty())
        moveQueues(moves);

    // Printers CUPS can reach need rights to be listed (CUPS keeps that for administrators).
    const printers::Rights rights = printers::rights();
    if (rights.road == printers::Road::Manual) {
        sayHowToSetUp(rights.why, *outcome);
        return;
    }
    if (printers::listingAsksForPassword(rights.road) && !wantsToLook()) {
        sayHowToSetUp(QStringLiteral("not now"), *outcome);
        return;
    }
    const std::optional<printers::Listed<printers::Device>> devices = askForDevices(rights.road);
    if (!devices)
        return;
    // A refused or dismissed password is said; CUPS's own answer to root was never shown.
    if (rights.road == printers::Road::PkHelper && devices->items.isEmpty() &&
        !devices->problem.isEmpty()) {
        sayHowToSetUp(devices->problem, *outcome);
        return;
    }
    const LiveWait wait;
    const printers::Listed<printers::Queue> queues =
        printers::queuesWithin(printers::QueueMilliseconds, std::cref(wait));
    // Without the queues, a printer that has one cannot be told from one that has none.
    if (!queues.problem.isEmpty()) {
        log(QStringLiteral("No printers were checked: %1.").arg(queues.problem));
        return;
    }
    for (const printers::Offer& offer :
         printers::printersToOffer(devices->items, queues.items, *outcome))
        setUp(offer, rights.road);
}

} // namespace printerQuestions
