#include "printers/PrinterAdmin.h"

#include "printers/CupsScheduler.h"

#include <QRegularExpression>

#include <atomic>
#include <mutex>
#include <thread>
#include <unistd.h>

namespace printers {

namespace {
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
    if (!s_userRoad.available)
        return {Road::Manual, QStringLiteral("only root changes printers from here")};
    QString why;
    if (s_userRoad.available(&why))
        return {Road::PkHelper, QString()};
    return {Road::Manual, why};
}

QString changeDriver(Road road, const Queue& queue, const QString& ppdName)
{
    // CUPS-Add-Modify-Printer makes a queue that is not there: one deleted since the
    // question must fail, not come back.
    QString problem;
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
    return QStringLiteral("no rights to change printers");
}

QString addQueue(Road road, const QString& queue, const QString& deviceUri, const QString& ppdName,
                 const QString& info)
{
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

QString lpadminCommand(const QString& queue, const QString& ppdName)
{
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9_./-]+$"));
    const auto quoted = [](const QString& word) {
        if (plain.match(word).hasMatch())
            return word;
        QString inner = word;
        return QLatin1Char('\'') + inner.replace(QLatin1Char('\''), QLatin1String("'\\''")) +
               QLatin1Char('\'');
    };
    return QStringLiteral("lpadmin -p %1 -m %2").arg(quoted(queue), quoted(ppdName));
}

struct DeviceSearch::State
{
    std::unique_ptr<PendingDevices> call;
    std::atomic<bool> done{false};
    std::mutex lock;
    Listed<Device> found;
};

DeviceSearch::DeviceSearch(Road road, int seconds) : m_state(std::make_shared<State>())
{
    if (road == Road::PkHelper) {
        m_state->call = s_userRoad.devices(seconds);
        return;
    }
    if (road == Road::Manual) {
        m_state->found.problem = QStringLiteral("no rights to ask CUPS for its printers");
        m_state->done = true;
        return;
    }
    // The thread owns a share of the state: a search dropped early ends on its own, within
    // the bound, and nobody waits for it.
    std::thread([state = m_state, seconds] {
        Listed<Device> found = scheduler::devices(seconds);
        const std::lock_guard<std::mutex> hold(state->lock);
        state->found = std::move(found);
        state->done = true;
    }).detach();
}

DeviceSearch::~DeviceSearch() = default;

bool DeviceSearch::finished() const
{
    return m_state->call ? m_state->call->finished() : m_state->done.load();
}

Listed<Device> DeviceSearch::result() const
{
    if (m_state->call)
        return m_state->call->result();
    const std::lock_guard<std::mutex> hold(m_state->lock);
    return m_state->found;
}

} // namespace printers
