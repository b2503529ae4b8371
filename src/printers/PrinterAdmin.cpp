/*
 * Chooses how changes reach CUPS and carries them out. rights() picks Root when the effective user
 * is root, cups-pk-helper when a registered UserRoad says it is available, and otherwise Manual
 * with a reason. setUserRoad has to come first for a normal user to get the PkHelper road.
 * changeDriver and addQueue ask the scheduler about the queue before they dispatch by road.
 * DeviceSearch and queuesWithin run CUPS requests on another thread and let the caller poll for
 * the answer.
 */
#include "printers/PrinterAdmin.h"

#include "printers/CupsScheduler.h"
#include "printers/Elsewhere.h"

#include <QElapsedTimer>
#include <QRegularExpression>

#include <chrono>
#include <thread>
#include <unistd.h>

namespace printers {

namespace {
// Holds empty functions until setUserRoad is called.
UserRoad s_userRoad;
} // namespace

void setUserRoad(UserRoad road)
{
    s_userRoad = std::move(road);
}

Rights rights()
{
    if (geteuid() == 0)
        return {Road::Root, QString()};
    // An empty available function means no road for normal users was registered.
    if (!s_userRoad.available)
        return {Road::Manual, QStringLiteral("only root changes printers from here")};
    QString why;
    // available fills in why when it answers no, and that becomes the Manual reason.
    if (s_userRoad.available(&why))
        return {Road::PkHelper, QString()};
    return {Road::Manual, why};
}

bool listingAsksForPassword(Road road)
{
    // Only the PkHelper road can prompt; Root and Manual never do.
    return road == Road::PkHelper && !s_userRoad.devicesWithoutPassword();
}

QString changeDriver(Road road, const Queue& queue, const QString& ppdName)
{
    // CUPS-Add-Modify-Printer makes a queue that is not there: one deleted since the
    // question must fail, not come back.
    QString problem;
    // A false answer with no problem means CUPS did answer, but has no such queue.
    if (!scheduler::queueExists(queue.name, &problem))
        return problem.isEmpty() ? QStringLiteral("the printer no longer exists") : problem;
    switch (road) {
    case Road::Root:
        return scheduler::changeDriver(queue.name, ppdName);
    case Road::PkHelper:
        return s_userRoad.changeDriver(queue, ppdName);
    case Road::Manual:
        break;
    }
    // Reached only on the Manual road.
    return QStringLiteral("no rights to change printers");
}

QString addQueue(Road road, const QString& queue, const QString& deviceUri, const QString& ppdName,
                 const QString& info)
{
    // CUPS-Add-Modify-Printer changes a queue that is there: a new printer never takes over
    // an existing one's name.
    QString problem;
    if (scheduler::queueExists(queue, &problem))
        return QStringLiteral("a printer named \"%1\" is already set up").arg(queue);
    // The queue is absent, but a problem means CUPS could not be asked, so nothing is added.
    if (!problem.isEmpty())
        return problem;
    switch (road) {
    case Road::Root:
        return scheduler::addQueue(queue, deviceUri, ppdName, info);
    case Road::PkHelper:
        return s_userRoad.addQueue(queue, deviceUri, ppdName, info);
    case Road::Manual:
        break;
    }
    return QStringLiteral("no rights to add printers");
}

namespace {

// A word as a shell reads it back: plain words as they are, anything else in single quotes.
QString shellWord(const QString& word)
{
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9_./-]+$"));
    if (plain.match(word).hasMatch())
        return word;
    // Each quote becomes '\'' inside the outer quotes: O'Brien gives 'O'\''Brien'.
    QString inner = word;
    return QLatin1Char('\'') + inner.replace(QLatin1Char('\''), QLatin1String("'\\''")) +
           QLatin1Char('\'');
}

} // namespace

QString lpadminCommand(const QString& queue, const QString& ppdName)
{
    return QStringLiteral("lpadmin -p %1 -m %2").arg(shellWord(queue), shellWord(ppdName));
}

QString lpadminSetUpCommand(const QString& ppdName)
{
    return QStringLiteral("lpadmin -p NAME -E -v URI -m %1").arg(shellWord(ppdName));
}

DeviceSearch::DeviceSearch(Road road, int seconds)
{
    // Exactly one of the three members is used: finished and result check m_call first, then
    // m_thread, and otherwise fall back to m_refused.
    if (road == Road::PkHelper)
        m_call = s_userRoad.devices(seconds);
    else if (road == Road::Root)
        m_thread = std::make_unique<Elsewhere<Listed<Device>>>(
            [seconds] { return scheduler::devices(seconds); });
    else
        m_refused.problem = QStringLiteral("no rights to ask CUPS for its printers");
}

DeviceSearch::~DeviceSearch() = default;

bool DeviceSearch::finished() const
{
    if (m_call)
        return m_call->finished();
    // With neither road the search is finished at once, and result gives m_refused with its
    // problem.
    return !m_thread || m_thread->finished();
}

Listed<Device> DeviceSearch::result() const
{
    if (m_call)
        return m_call->result();
    return m_thread ? m_thread->result() : m_refused;
}

Listed<Queue> queuesWithin(int milliseconds, const std::function<void()>& between)
{
    // The request starts here. Returning on timeout drops asked, but the thread keeps its share of
    // the state and ends on its own.
    const Elsewhere<Listed<Queue>> asked(scheduler::queues);
    QElapsedTimer waited;
    waited.start();
    while (!asked.finished()) {
        if (waited.hasExpired(milliseconds)) {
            Listed<Queue> late;
            late.problem =
                QStringLiteral("CUPS did not answer within %1 seconds").arg(milliseconds / 1000.0);
            return late;
        }
        // When between is set, the loop calls it again at once with no sleep, so between has to do
        // the waiting itself.
        if (between)
            between();
        else
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return asked.result();
}

} // namespace printers
