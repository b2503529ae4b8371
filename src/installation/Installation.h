#pragma once

#include "core/FolderItem.h"
#include "installation/InstallationReport.h"

#include <QList>
#include <QString>

#include <functional>
#include <optional>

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
// Whether the installed copy of the named PPD may be left alone.
bool match(const QString& name);
// The same; when either file is too large to compare, `problem` says which.
bool match(const QString& name, QString* problem);

enum class Mode {
    Install, // copy new and changed files
    Check,   // change nothing: tell what would be added or replaced
};

// How a front end follows a run.
struct RunView
{
    std::function<void(const QString&)> logLine; // one line of the log
    std::function<void(int)> started;            // the checks passed; this many files follow
    std::function<void()> fileDone;              // after each file
};

// The three checks, each file in turn, then the report, line by line, into the log. Nothing
// when the run did not get to its report: a check failed or something went wrong (a message
// box said which), or the application is quitting.
std::optional<InstallationOutcome> run(Mode mode, const RunView& view);

} // namespace installation
