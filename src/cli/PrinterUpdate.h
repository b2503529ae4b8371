#pragma once

#include "installation/Installation.h"
#include "printers/DriverUpdate.h"

#include <QJsonObject>

#include <functional>
#include <optional>

// --update-printers: the queues on a replaced PPD move to the new version (--install), or
// are listed as work (--check). Printers without a queue are never set up here: a server
// sets up its printers on purpose.
namespace cli {

struct PrinterResults
{
    QJsonObject json;    // "printers", and why none were checked when CUPS did not answer
    bool work = false;   // --check: a queue would move
    bool failed = false; // a queue could not be moved
};

PrinterResults updatePrinters(const printers::Before& before,
                              const installation::RunResult& outcome, bool checkOnly,
                              const std::function<void(const QString&)>& line);

} // namespace cli
