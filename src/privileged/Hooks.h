#pragma once

#include "platform/ToolRoads.h"

#include <QByteArray>

#include <functional>

// What privileged commands do with the program around them: where a tool's output goes as
// it arrives, and how the program comes back in front once the authentication dialog has
// had it. Whoever runs the commands hands them in; the command line has no front to come
// back to and leaves that one empty.
namespace Authorized {

using LogSink = std::function<void(const QByteArray&)>;
using FrontHook = std::function<void()>;

struct Hooks
{
    LogSink log;
    FrontHook front;
    // The roads the commands' tools take, which must outlive the hooks; nullptr keeps those
    // in use (the system's, unless an outer caller handed others).
    const platform::ToolRoads* roads = nullptr;
};

// The hooks of the commands run while it lives; those from before come back when it goes.
class UseHooks
{
public:
    explicit UseHooks(Hooks hooks);
    ~UseHooks();
    UseHooks(const UseHooks&) = delete;
    UseHooks& operator=(const UseHooks&) = delete;

private:
    Hooks m_before;
};

// The hooks in use: empty ones, which do nothing, while nobody has handed any in.
void writeToLog(const QByteArray& text);
void bringToFront();
const platform::ToolRoads* roadsInUse();

} // namespace Authorized
