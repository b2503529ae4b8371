#pragma once

#include "core/Expected.h"
#include "core/FolderItem.h"
#include "installation/InstallationReport.h"

#include <QList>
#include <QString>

#include <functional>

// The installation run with no window: the two folders, the PPD files of the source
// folder, the comparison with the installed copies, and the copy of new and changed files
// with administrator rights. The window and the command line run the same steps and differ
// only in how they show them.
namespace installation {

// The folder "PPDs" beside the application.
framework::FolderItem sourceFolder();
// The system PPD folder on the boot volume, or nil when a level cannot be formed.
framework::FolderItem PPDfolder();
// The PPD files of the source folder, in the folder's order.
QList<framework::FolderItem> PPDlist();
// Something the user must be told at once, and the run goes on: the window shows it in a
// message box, the command line writes it to standard error.
using Notice = std::function<void(const QString&)>;

// Whether the installed copy of the named PPD may be left alone. A source file that is gone
// or a copy that cannot be opened is told through `tell`, once each. When either file is too
// large to compare, it is not read, and `problem` says which.
bool match(const QString& name, const Notice& tell, QString* problem = nullptr);

enum class Mode {
    Install, // copy new and changed files
    Check,   // change nothing: tell what would be added or replaced
};

// How a front end follows a run.
struct RunView
{
    std::function<void(const QString&)> logLine; // one line of the log
    Notice tell;                                 // what a message box would say
    std::function<void(int)> started;            // the checks passed; this many files follow
    std::function<void()> fileDone;              // after each file
    // What the copy tool writes, as it comes, and how the program comes back in front
    // after the authentication dialog; either may be empty.
    std::function<void(const QByteArray&)> toolOutput;
    std::function<void()> bringToFront;
};

// Why a run ended before its report: the text the user is told, empty when the application
// is quitting and nothing needs telling.
struct RunStopped
{
    QString reason;
};
using RunResult = framework::Expected<InstallationOutcome, RunStopped>;

// The three checks, each file in turn, then the report, line by line, into the log; the
// outcome, or why the run did not get to its report.
RunResult run(Mode mode, const RunView& view);

} // namespace installation
