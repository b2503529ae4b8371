#pragma once

#include <QByteArray>

#include <functional>

// Where a privileged tool's output goes as it arrives: the window installs its log here.
// Nothing is written while no sink is installed.
namespace Authorized {

using LogSink = std::function<void(const QByteArray&)>;
void setLogSink(LogSink sink);
void writeToLog(const QByteArray& text);

} // namespace Authorized
