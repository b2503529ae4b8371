#pragma once

#include "installation/Installation.h"
#include "printers/DriverUpdate.h"

#include <optional>

// The window's step after the report: the queues on a replaced driver move to the new
// version, and printers CUPS can reach with no queue are set up with the driver just
// installed, each after one question. What happens goes to the log, a line per printer.
namespace printerQuestions {

// Asks CUPS for its queues before the run, while the earlier versions are still there.
printers::Before beforeRun();

void afterReport(const printers::Before& before, const installation::RunResult& outcome);

} // namespace printerQuestions
