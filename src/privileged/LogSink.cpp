/*
 * Keeps the installed sink; writeToLog hands text to it, and drops the text while none is set.
 */
#include "privileged/LogSink.h"

namespace Authorized {
namespace {
LogSink s_sink;
} // namespace

void setLogSink(LogSink sink)
{
    s_sink = std::move(sink);
}

void writeToLog(const QByteArray& text)
{
    if (s_sink)
        s_sink(text);
}

} // namespace Authorized
