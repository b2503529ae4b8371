#include "core/EventLoop.h"
#include "core/MessageBox.h"
#include "installation/Installation.h"
#include "installer/PrinterQuestions.h"
#include "installer/Window1.h"
#include "installer/debugRoutines.h"
#include "system/ProcessManager.h"

#include <QElapsedTimer>
#include <QProgressBar>
#include <QScopeGuard>
#include <QScopedValueRollback>

#include <optional>

void Window1::PushButtonInstall_Action()
{
    install();
}

namespace {

// Milliseconds between two values shown on the progress bar.
constexpr qint64 ProgressInterval = 40;

// The progress bar of a run: shown at the start, a few new values a second, hidden at
// the end however the run ends. Each new value repaints the bar and the window behind
// it, which costs more than checking an unchanged file; a person reads only a few.
class RunProgress
{
public:
    RunProgress(QProgressBar* bar, int total) : m_bar(bar), m_total(total)
    {
        if (m_bar) {
            m_bar->setRange(0, total);
            m_bar->setValue(0);
            m_bar->show();
        }
        m_sinceShown.start();
    }
    ~RunProgress()
    {
        if (m_bar)
            m_bar->hide();
    }
    RunProgress(const RunProgress&) = delete;
    RunProgress& operator=(const RunProgress&) = delete;

    void advance()
    {
        ++m_processed;
        if (m_bar && (m_processed == m_total || m_sinceShown.elapsed() >= ProgressInterval)) {
            m_bar->setValue(m_processed);
            m_sinceShown.restart();
        }
    }

private:
    QProgressBar* m_bar;
    int m_total;
    int m_processed = 0;
    QElapsedTimer m_sinceShown;
};

} // namespace

void Window1::install()
{
    // The window stays live during a run, so a second press can arrive; it starts nothing.
    if (m_installing)
        return;
    // A quit asked for during the run was held off while the run had the window; it
    // goes through once the run has ended.
    const auto quitIfAsked = qScopeGuard([] {
        if (framework::quitRequested())
            framework::quitApplication();
    });
    QScopedValueRollback<bool> running(m_installing, true);

    std::optional<RunProgress> progress;
    installation::RunView view;
    view.logLine = [](const QString& line) { debugRoutines::outputDebugLine(line); };
    view.tell = framework::messageBox;
    view.toolOutput = [](const QByteArray& text) { debugRoutines::outputDebugString(text); };
    // After the authentication dialog, the window comes back in front.
    view.bringToFront = ProcessManager::BringMeToFront;
    view.started = [this, &progress](int total) {
        progress.emplace(qobject_cast<QProgressBar*>(control(QStringLiteral("ProgressBarInstall"))),
                         total);
    };
    view.fileDone = [&progress] { progress->advance(); };
    const printers::Before printers = printerQuestions::beforeRun();
    const installation::RunResult result = installation::run(installation::Mode::Install, view);
    progress.reset();
    if (!result && !result.error().reason.isEmpty())
        framework::messageBox(result.error().reason);
    printerQuestions::afterReport(printers, result);
}
