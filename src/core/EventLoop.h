#pragma once

namespace framework {

// Lets the toolkit handle whatever events are pending, then returns.
void yieldToEventLoop();

// While one lives, yieldToEventLoop lets the toolkit handle events at most once a
// millisecond; every yield still counts. For long runs of quick steps: a person cannot
// tell the difference, and handling events costs more than checking an unchanged file.
class SparseYields
{
public:
    SparseYields();
    ~SparseYields();
    SparseYields(const SparseYields&) = delete;
    SparseYields& operator=(const SparseYields&) = delete;
};

// Like yieldToEventLoop, but when nothing is pending it sleeps until the next event
// arrives (a watched stream, a timer, user input), so waiting costs no processor time.
void yieldAndWait();

// Asks the application to quit. Work under way in nested yields sees quitRequested().
void quitApplication();
bool quitRequested();

} // namespace framework
