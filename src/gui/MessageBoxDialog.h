#pragma once

namespace framework {

// Shows message boxes as modal dialogs from now on, unless a presenter is in use already
// (a test's); the application object and every window call it, so a program with a window
// never writes them to standard error.
void useMessageBoxDialogs();

} // namespace framework
