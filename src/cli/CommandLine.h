#pragma once

// The installer with no window: `--check` or `--install`, the log on standard output and
// message boxes on standard error, or one JSON object with `--json`. Returns the exit
// status.
namespace cli {

int entryPoint(int argc, char** argv);

} // namespace cli
