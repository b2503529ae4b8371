/*
 * Counts and throttles the program's yields to the Qt event loop and records a quit request in
 * process-wide flags, which the test functions read or reset.
 */
#include "core/EventLoop.h"

#include "core/TestApi.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>

namespace framework {
namespace {
long s_yields = 0;
bool s_quitRequested = false;
int s_sparse = 0; // how many SparseYields live
QElapsedTimer s_sinceHandled;
constexpr qint64 SparseInterval = 1000 * 1000; // nanoseconds
} // namespace

SparseYields::SparseYields()
{
    ++s_sparse;
}

SparseYields::~SparseYields()
{
    --s_sparse;
}

void yieldToEventLoop()
{
    ++s_yields;
    // With a SparseYields alive, a yield within 1,000,000 ns of the last handling returns without
    // handling; the first yield always handles, since the timer starts invalid.
    if (s_sparse > 0 && s_sinceHandled.isValid() && s_sinceHandled.nsecsElapsed() < SparseInterval)
        return;
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    s_sinceHandled.start();
}

void yieldAndWait()
{
    ++s_yields;
    QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
}

void quitApplication()
{
    s_quitRequested = true;
    QCoreApplication::quit();
}

bool quitRequested()
{
    return s_quitRequested;
}

namespace test {
long yieldCount()
{
    return s_yields;
}
void resetQuitRequest()
{
    s_quitRequested = false;
}
} // namespace test

} // namespace framework
