#pragma once

// Seams for the tests of the core: they count what the program does (event-loop yields)
// and forget what earlier tests left behind. Message boxes have their presenter
// (core/MessageBox.h), which tests replace.

namespace framework::test {

// How many event-loop yields the program has made since it started.
long yieldCount();

// Forgets an earlier quit request, for tests that quit more than once.
void resetQuitRequest();
// Forgets what earlier tests left in the framework: a quit request and the exit status.
void resetState();

} // namespace framework::test
