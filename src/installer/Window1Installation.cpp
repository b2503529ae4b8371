#include "core/EventLoop.h"
#include "core/MessageBox.h"
#include "core/NilObjectException.h"
#include "fstools/OSXFileToolsBasic.h"
#include "fstools/Path.h"
#include "installer/ContentBuffers.h"
#include "installer/InstallationReport.h"
#include "installer/Window1.h"
#include "installer/debugRoutines.h"
#include "privileged/Authorized.h"

#include <QElapsedTimer>
#include <QProgressBar>
#include <QScopeGuard>
#include <QScopedValueRollback>

#include <optional>

using framework::FolderItem;

namespace {

const QString CopyTool = QStringLiteral("/bin/cp");
// Milliseconds between two values shown on the progress bar.
constexpr qint64 ProgressInterval = 40;

// Reads the whole file into the buffer; false when it cannot be opened.
bool readWhole(const FolderItem& item, QByteArray& content)
{
    const framework::BinaryStream stream = item.OpenBinaryFile(false);
    if (!stream)
        return false;
    stream.ReadInto(content, stream.Length());
    stream.Close();
    return true;
}

// Whether a copy left the installed file equal to its source, byte for byte.
bool installedAsSource(const FolderItem& source, const FolderItem& installed)
{
    if (!Path::exists(installed) || !installed.Regular() || installed.Alias())
        return false;
    ContentBuffers contents;
    return readWhole(source, contents[0]) && readWhole(installed, contents[1]) &&
           contents[0] == contents[1];
}

} // namespace

void Window1::PushButtonInstall_Action()
{
    install();
}

namespace {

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

std::optional<QList<FolderItem>> Window1::installPreflight()
{
    if (!Path::exists(sourceFolder())) {
        framework::messageBox(QStringLiteral(
            "Fatal installer error: the input PPDs folder not found. No PPDs were installed."));
        return std::nullopt;
    }
    if (!Path::exists(PPDfolder())) {
        framework::messageBox(QStringLiteral("Fatal installer error: the OS X PPDs folder "
                                             "was not found. No PPDs were installed."));
        return std::nullopt;
    }
    QList<FolderItem> list = PPDlist();
    if (list.isEmpty()) {
        framework::messageBox(QStringLiteral("Fatal installer error: the input PPDs folder "
                                             "contained no PPD files. No PPDs were installed."));
        return std::nullopt;
    }
    return list;
}

Window1::FileOutcome Window1::installOne(const FolderItem& entry)
{
    const QString name = entry.Name();
    const QString source = OSXFileToolsBasic::unixPath(entry);
    const QString destination = OSXFileToolsBasic::unixPath(PPDfolder().Child(name));

    if (!entry.Visible() || entry.Directory())
        return FileOutcome::Skipped;
    // Turned into a device, pipe or socket since the listing: never read.
    if (entry.Exists() && !entry.Regular())
        return FileOutcome::Failed;
    if (match(name))
        return FileOutcome::Unchanged;
    // Using a nil folder or entry raises, which ends the run.
    const FolderItem installed = PPDfolder().Child(name);
    const bool existed = installed.Exists();
    // A folder or a link in the file's place is not written through: the copy would land
    // inside the folder or wherever the link points.
    if (existed && (installed.Directory() || installed.Alias()))
        return FileOutcome::Failed;
    Authorized::execPrivileged(CopyTool, {QStringLiteral("-fp"), source, destination});
    if (!installedAsSource(entry, installed))
        return FileOutcome::Failed;
    return existed ? FileOutcome::Replaced : FileOutcome::Added;
}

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
    const framework::SparseYields sparse;

    try {
        const std::optional<QList<FolderItem>> list = installPreflight();
        if (!list)
            return;
        RunProgress progress(
            qobject_cast<QProgressBar*>(control(QStringLiteral("ProgressBarInstall"))),
            int(list->size()));
        InstallationOutcome outcome;
        for (const FolderItem& entry : *list) {
            // Quitting during a run lets the copy under way finish, then stops.
            if (framework::quitRequested())
                return;
            const QString name = entry.Name();
            switch (installOne(entry)) {
            case FileOutcome::Skipped:
                break;
            case FileOutcome::Unchanged:
                outcome.unchanged.append(name);
                break;
            case FileOutcome::Added:
                outcome.added.append(name);
                break;
            case FileOutcome::Replaced:
                outcome.replaced.append(name);
                break;
            case FileOutcome::Failed:
                outcome.failed.append(name);
                break;
            }
            progress.advance();
            framework::yieldToEventLoop();
        }
        for (const QString& line : installationReport(outcome)) {
            debugRoutines::outputDebugLine(line);
            framework::yieldToEventLoop();
        }
    } catch (const NilObjectException&) {
        framework::messageBox(
            QStringLiteral("Unexpected error, nil object exception in Install routine"));
    }
}
