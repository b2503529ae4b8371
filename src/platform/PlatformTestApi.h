#pragma once

// Seams for the tests of authorization: which pkexec and helper are used, whether the
// unprivileged road is taken even as root, and a runner for tools in place of both roads.

#include "platform/Authorization.h"

#include <QString>

#include <functional>
#include <optional>
#include <sys/types.h>

namespace platform::test {

// The program used in place of pkexec; empty restores the system's.
void setPkexecPath(const QString& path);
// The helper started through pkexec; empty restores the one beside the executable.
void setHelperPath(const QString& path);
// Take the road of an ordinary user (through pkexec and the helper) even as root.
void setForceUnprivileged(bool force);
// Take root's road (the copy carried out in this process) as any user: with a user's
// rights it can write only into a scratch volume of that user's own.
void setForceDirect(bool force);
// Runs a tool in place of both roads (the copy as root, the helper through pkexec), so
// that what lies above can be tested with any tool and without rights. It starts the tool
// on the given end of the stream and returns its status; empty restores the real roads.
using ToolRunner = std::function<OSStatus(int toolEnd, const char* path, char* const* arguments)>;
void setToolRunner(ToolRunner runner);
// A runner's usual work: starts the tool as a plain child on the given end of the stream,
// with the signals and descriptors a fresh process has, and gives its process id.
OSStatus spawnTool(int toolEnd, const char* path, char* const* arguments, pid_t* pid);
// The status the next AuthorizationCreate returns instead of making a reference.
void failNextAuthorizationCreate(OSStatus status);
// How many references AuthorizationCreate has made.
int authorizationCreateCount();

} // namespace platform::test
