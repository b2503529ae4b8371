#pragma once

// Seams for the tests of the desktop stand-ins: who is in front, and the file manager.

#include "desktop/Processes.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace platform::test {

// Whether the application counts as active; nullopt asks the toolkit. While set to false,
// another process is in front until SetFrontProcess brings ours back.
void setApplicationActive(std::optional<bool> active);
// The latest SetFrontProcess calls (up to 16), with the serial numbers they were given.
QList<ProcessSerialNumber> setFrontProcessCalls();
void clearSetFrontProcessCalls();

} // namespace platform::test

namespace framework::test {

// The file manager's "show these folders" call; returns an error text or empty.
using ShowFoldersCall = std::function<QString(const QStringList& urls)>;
void setShowFoldersCall(ShowFoldersCall call);

} // namespace framework::test
