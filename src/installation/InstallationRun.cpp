#include "core/EventLoop.h"
#include "core/NilObjectException.h"
#include "fstools/OSXFileToolsBasic.h"
#include "fstools/Path.h"
#include "installation/ChecksAhead.h"
#include "installation/ContentBuffers.h"
#include "installation/Installation.h"
#include "installation/PpdContent.h"
#include "privileged/Authorized.h"
#include "privileged/Hooks.h"

#include <QFile>

#include <optional>

using framework::FolderItem;

namespace installation {
namespace {

const QString CopyTool = QStringLiteral("/bin/cp");

// Whether a copy left the installed file equal, byte for byte, to the source's bytes that
// were read and checked at this step; a source that could not be read has nothing to be
// equal to.
bool installedAsSource(const QByteArray* checked, const FolderItem& installed, QByteArray& buffer)
{
    if (!checked || !Path::exists(installed) || !installed.Regular() || installed.Alias())
        return false;
    return readWhole(installed, buffer) && buffer == *checked;
}

// What the copy said about its failure: its last line.
QString copyFailure(const QByteArray& output)
{
    const QString said = QString::fromUtf8(output).trimmed();
    if (said.isEmpty())
        return QStringLiteral("the copy did not leave the installed file equal to the source");
    return said.section(QLatin1Char('\n'), -1).trimmed();
}

enum class FileOutcome { Skipped, Unchanged, Added, Replaced, Failed };

struct FileResult
{
    FileOutcome outcome;
    QString reason; // why a failed file failed
};

// What the run's three checks found: the system PPD folder and the PPD list.
struct Preflight
{
    FolderItem folder;
    QList<FolderItem> list;
};

// The run's three checks: what they found, or the message that says which one failed.
framework::Expected<Preflight, RunStopped> preflight()
{
    const auto stop = [](const char* reason) {
        return framework::unexpected(RunStopped{QString::fromLatin1(reason)});
    };
    if (!Path::exists(sourceFolder()))
        return stop("Fatal installer error: the input PPDs folder not found. No PPDs were "
                    "installed.");
    const FolderItem folder = PPDfolder();
    if (!Path::exists(folder))
        return stop("Fatal installer error: the OS X PPDs folder was not found. No PPDs were "
                    "installed.");
    QList<FolderItem> list = PPDlist();
    if (list.isEmpty())
        return stop("Fatal installer error: the input PPDs folder contained no PPD files. No "
                    "PPDs were installed.");
    return Preflight{folder, std::move(list)};
}

// Reads the file at this step into `bytes`, and says why CUPS could not use them, or
// empty when it can. `read` tells whether there are bytes: a file that cannot be opened is
// left to the copy, which reports it as it always has.
QString refusal(const FolderItem& entry, QByteArray& bytes, bool& read, ChecksAhead& checks,
                size_t index)
{
    bool tooLarge = false;
    read = readWhole(entry, bytes, &tooLarge);
    if (!read)
        return tooLarge ? tooLargeProblem() : QString();
    if (!compressedName(entry.Name()))
        return checks.problem(index, bytes);
    const PpdContent content = gunzip(bytes);
    return content.problem.isEmpty() ? checks.problem(index, content.bytes) : content.problem;
}

// What the checks ahead need of each file of the list: where it is and where it goes.
std::vector<ChecksAhead::File> checkedFiles(const FolderItem& systemFolder,
                                            const QList<FolderItem>& list)
{
    const QByteArray folder = QFile::encodeName(systemFolder.nativePath());
    std::vector<ChecksAhead::File> files;
    files.reserve(size_t(list.size()));
    for (const FolderItem& entry : list) {
        const QByteArray source = QFile::encodeName(entry.nativePath());
        files.push_back(
            {source, folder + source.mid(source.lastIndexOf('/')), compressedName(entry.Name())});
    }
    return files;
}

// The name of the same driver in the other form, compressed or not; empty for a name
// that has no other form.
QString otherForm(const QString& name)
{
    if (compressedName(name))
        return name.chopped(3);
    if (name.endsWith(QLatin1String(".ppd"), Qt::CaseInsensitive))
        return name + QStringLiteral(".gz");
    return {};
}

// What becomes of a file that is no longer a visible one that can be read: hidden or a
// folder now, it is skipped; a device, pipe or socket now, it fails and is never read.
// Nothing for a regular file, the common case, told apart with one look; nor for one that
// has gone, which the comparison deals with.
std::optional<FileResult> changedSinceListed(const FolderItem& entry)
{
    if (!entry.Visible())
        return FileResult{FileOutcome::Skipped, {}};
    if (entry.Regular())
        return std::nullopt;
    if (entry.Directory())
        return FileResult{FileOutcome::Skipped, {}};
    if (entry.Exists())
        return FileResult{FileOutcome::Failed, QStringLiteral("not a regular file")};
    return std::nullopt;
}

// What became of one file; in a check, what would become of it.
FileResult installOne(const FolderItem& entry, Mode mode, const RunView& view, ChecksAhead& checks,
                      size_t index)
{
    const QString name = entry.Name();
    // Taken now, so that a system folder that has gone ends the run here; its path is
    // only spelled out for a copy, which most files of a repeated run never need.
    const FolderItem destination = PPDfolder().Child(name);

    if (const std::optional<FileResult> changed = changedSinceListed(entry))
        return *changed;
    QString tooLarge;
    if (match(name, view.tell, &tooLarge))
        return {FileOutcome::Unchanged, {}};
    // CUPS gets only files it can list and print with. Only what is about to be copied is
    // read: CUPS has an identical file already, and reading every unchanged PPD again
    // would make a run that has nothing to do many times slower. The bytes checked are the
    // ones the copy is compared with.
    ContentBuffers contents;
    bool read = false;
    if (const QString problem =
            tooLarge.isEmpty() ? refusal(entry, contents[0], read, checks, index) : tooLarge;
        !problem.isEmpty())
        return {FileOutcome::Failed, problem};
    // Using a nil folder or entry raises, which ends the run.
    const FolderItem installed = PPDfolder().Child(name);
    const bool existed = installed.Exists();
    // A folder or a link in the file's place is not written through: the copy would land
    // inside the folder or wherever the link points.
    if (existed && (installed.Directory() || installed.Alias()))
        return {FileOutcome::Failed, QStringLiteral("a folder or a link is in its place")};
    const FileOutcome done = existed ? FileOutcome::Replaced : FileOutcome::Added;
    if (mode == Mode::Check)
        return {done, {}};
    const QByteArray output = Authorized::execPrivileged(
        CopyTool, {QStringLiteral("-fp"), OSXFileToolsBasic::unixPath(entry),
                   OSXFileToolsBasic::unixPath(destination)});
    if (!installedAsSource(read ? &contents[0] : nullptr, installed, contents[1]))
        return {FileOutcome::Failed, copyFailure(output)};
    // CUPS lists every file of its folder, so both forms of one driver show up twice.
    const QString other = otherForm(name);
    if (!existed && !other.isEmpty() && PPDfolder().Child(other).Exists())
        view.logLine(QStringLiteral("CUPS will now list both %1 and %2.")
                         .arg(shownName(name), shownName(other)));
    return {done, {}};
}

// Puts the file's name in its list; a failure also gets its line in the log, whatever the
// copy tool has said before it.
void record(InstallationOutcome& outcome, const QString& name, const FileResult& result, Mode mode,
            const RunView& view)
{
    switch (result.outcome) {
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
        view.logLine(shownName(name) +
                     (mode == Mode::Check ? QStringLiteral(" would not be installed: ")
                                          : QStringLiteral(" was not installed: ")) +
                     result.reason);
        outcome.failed.append(name);
        outcome.reasons.insert(name, result.reason);
        break;
    }
}

} // namespace

RunResult run(Mode mode, const RunView& view)
{
    const framework::SparseYields sparse;
    const Authorized::UseHooks hooks({view.toolOutput, view.bringToFront});
    try {
        const framework::Expected<Preflight, RunStopped> checked = preflight();
        if (!checked)
            return framework::unexpected(checked.error());
        const QList<FolderItem>& list = checked->list;
        view.started(int(list.size()));
        InstallationOutcome outcome;
        ChecksAhead checks(checkedFiles(checked->folder, list));
        for (size_t index = 0; index < size_t(list.size()); ++index) {
            // Quitting during a run lets the copy under way finish, then stops.
            if (framework::quitRequested())
                return framework::unexpected(RunStopped{});
            checks.reached(index);
            const FolderItem& entry = list[qsizetype(index)];
            record(outcome, entry.Name(), installOne(entry, mode, view, checks, index), mode, view);
            view.fileDone();
            framework::yieldToEventLoop();
        }
        for (const QString& line : installationReport(outcome)) {
            view.logLine(line);
            framework::yieldToEventLoop();
        }
        return outcome;
    } catch (const NilObjectException&) {
        return framework::unexpected(RunStopped{
            QStringLiteral("Unexpected error, nil object exception in Install routine")});
    }
}

} // namespace installation
