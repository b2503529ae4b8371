#pragma once

// Which roads an authorization reference takes to start its tools. The program leaves the
// choice to the system's: as root the copy is carried out in this process, otherwise the
// helper is started through pkexec. Tests hand a reference other roads when they make it,
// through the environment of AuthorizationCreate.

#include "platform/Authorization.h"

#include <functional>
#include <string>
#include <sys/types.h>

namespace platform {

struct ToolRoads
{
    enum class Road {
        ByUser,        // root's own road as root, the helper's otherwise
        Direct,        // root's road as any user: it writes only where that user may
        ThroughHelper, // pkexec and the helper, even as root
    };
    Road road = Road::ByUser;
    std::string pkexec; // empty: the system's
    std::string helper; // empty: the one beside the program's executable
    // Starts the tool on the given end of its stream in place of every road, and gives its
    // status; empty takes the roads above.
    using Runner = std::function<OSStatus(int toolEnd, const char* path, char* const* arguments)>;
    Runner runner;
    // Asked at each AuthorizationCreate that hands these roads; a status other than 0 is
    // returned in place of a new reference. Empty makes the reference.
    std::function<OSStatus()> onCreate;
};

// The environment item whose value points at the roads a new reference takes. They are not
// copied: they must outlive the reference, and a change to them counts from the next start.
inline constexpr char ToolRoadsItem[] = "ppd-installer.tool-roads";

// An environment for AuthorizationCreate that hands the new reference the given roads; with
// nullptr it hands nothing, and the reference takes the system's.
class RoadsEnvironment
{
public:
    explicit RoadsEnvironment(const ToolRoads* roads)
        : m_item{ToolRoadsItem, sizeof(ToolRoads), const_cast<ToolRoads*>(roads), 0},
          m_set{roads ? 1u : 0u, &m_item}
    {
    }
    RoadsEnvironment(const RoadsEnvironment&) = delete;
    RoadsEnvironment& operator=(const RoadsEnvironment&) = delete;

    const AuthorizationEnvironment* get() const { return &m_set; }

private:
    AuthorizationItem m_item;
    AuthorizationEnvironment m_set;
};

// A runner's usual work: starts the tool as a plain child on the given end of the stream,
// with the signals and descriptors a fresh process has, and gives its process id.
OSStatus spawnTool(int toolEnd, const char* path, char* const* arguments, pid_t* pid);

} // namespace platform
