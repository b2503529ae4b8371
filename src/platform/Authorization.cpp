#include "platform/Authorization.h"

#include "platform/HelperProtocol.h"
#include "platform/PrivilegedCopy.h"
#include "platform/SpawnSetup.h"
#include "platform/ToolRoads.h"

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <string>
#include <sys/socket.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {
const platform::ToolRoads SystemRoads;
} // namespace

struct AuthorizationOpaqueRef
{
    pid_t helper = -1;
    int control = -1; // our end of the helper's control channel
    const platform::ToolRoads* roads = &SystemRoads;
};

namespace {

constexpr AuthorizationFlags KnownFlags =
    kAuthorizationFlagInteractionAllowed | kAuthorizationFlagExtendRights |
    kAuthorizationFlagPartialRights | kAuthorizationFlagDestroyRights |
    kAuthorizationFlagPreAuthorize;

const char* const SystemPkexec = "/usr/bin/pkexec";
const char* const HelperName = "ppd-installer-helper";

// pkexec's own words for its failures, told apart because it ends with 127 for them all.
// Nobody could be asked: no agent is registered, and pkexec could not start one of its
// own on a terminal.
const char* const NoAgentMessages[] = {"No authentication agent found",
                                       "Error creating textual authentication agent",
                                       "Error registering local authentication agent"};
const char* const CannotRunMessage = "Cannot run program";

// Helpers that did not end at once are our children still; nobody else waits for them, so
// they are reaped here whenever the calls run, and never pile up as zombies.
std::vector<pid_t> s_unreaped;

void reapFinished()
{
    for (auto it = s_unreaped.begin(); it != s_unreaped.end();) {
        const pid_t result = ::waitpid(*it, nullptr, WNOHANG);
        if (result == *it || (result < 0 && errno == ECHILD))
            it = s_unreaped.erase(it);
        else
            ++it;
    }
}

bool privileged(const platform::ToolRoads& roads)
{
    using Road = platform::ToolRoads::Road;
    return roads.road == Road::Direct || (roads.road == Road::ByUser && ::geteuid() == 0);
}

std::string pkexecPath(const platform::ToolRoads& roads)
{
    return roads.pkexec.empty() ? std::string(SystemPkexec) : roads.pkexec;
}

// The helper lives beside the program's executable.
std::string helperPath(const platform::ToolRoads& roads)
{
    if (!roads.helper.empty())
        return roads.helper;
    char buffer[PATH_MAX];
    const ssize_t length = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (length <= 0)
        return {};
    std::string path(buffer, size_t(length));
    return path.substr(0, path.rfind('/') + 1) + HelperName;
}

void closeFd(int& fd)
{
    if (fd >= 0)
        ::close(fd);
    fd = -1;
}

// The caller's end of a tool's socket pair as a stdio stream. Unbuffered, so that what is
// written reaches the tool without a flush, and reads and writes may alternate on a socket
// that cannot seek.
OSStatus openStream(int fd, FILE** stream)
{
    FILE* file = ::fdopen(fd, "r+");
    if (!file) {
        ::close(fd);
        return errAuthorizationToolEnvironmentError;
    }
    ::setvbuf(file, nullptr, _IONBF, 0);
    *stream = file;
    return errAuthorizationSuccess;
}

// A helper that has been let go ends at the end of its channel; it is given a moment to
// do so and is otherwise reaped later.
void endHelper(AuthorizationOpaqueRef& ref)
{
    closeFd(ref.control);
    if (ref.helper < 0)
        return;
    for (int attempt = 0; attempt < 100; ++attempt) {
        const pid_t result = ::waitpid(ref.helper, nullptr, WNOHANG);
        if (result == ref.helper || (result < 0 && errno != EINTR)) {
            ref.helper = -1;
            return;
        }
        const timespec pause{0, 10 * 1000 * 1000};
        ::nanosleep(&pause, nullptr);
    }
    s_unreaped.push_back(ref.helper);
    ref.helper = -1;
}

// Adds what pkexec wrote to its pipe to said; closes the pipe at its end or on an error.
void readMessages(int& fd, std::string& said)
{
    char buffer[512];
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got > 0)
        said.append(buffer, size_t(got));
    else if (got == 0 || errno != EINTR)
        closeFd(fd);
}

OSStatus statusOfFailedStart(int waitStatus, const std::string& messages)
{
    if (!WIFEXITED(waitStatus))
        return errAuthorizationToolExecuteFailure;
    switch (WEXITSTATUS(waitStatus)) {
    case 126:
        return errAuthorizationCanceled;
    case 127:
        for (const char* noAgent : NoAgentMessages) {
            if (messages.find(noAgent) != std::string::npos)
                return errAuthorizationInteractionNotAllowed;
        }
        if (messages.find(CannotRunMessage) != std::string::npos)
            return errAuthorizationToolExecuteFailure;
        return errAuthorizationDenied;
    default:
        return errAuthorizationToolExecuteFailure;
    }
}

// pkexec on its way to starting the helper: our end of the control channel and of the pipe
// that carries pkexec's messages.
struct PendingHelper
{
    pid_t pid = -1;
    int control = -1;
    int messages = -1;
};

// Starts pkexec with the helper. pkexec is our own child, so that polkit asks about this
// program; it keeps descriptors 0 to 2 only, so the control channel is the helper's
// standard input and output and pkexec's messages come on a pipe of their own. The
// channel is made here, so that it names this process as its maker.
OSStatus spawnPkexec(const std::string& pkexec, const std::string& helper, PendingHelper& pending)
{
    int control[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, control) != 0)
        return errAuthorizationToolEnvironmentError;
    // The helper ends with the process that made the channel and sent this, which is us
    // for as long as we live, whoever holds a copy of the channel.
    int messages[2];
    if (!helperprotocol::sendProgram(control[0]) || ::pipe2(messages, O_CLOEXEC) != 0) {
        ::close(control[0]);
        ::close(control[1]);
        return errAuthorizationToolEnvironmentError;
    }
    std::vector<char*> argv{const_cast<char*>(pkexec.c_str()), const_cast<char*>(helper.c_str()),
                            nullptr};
    int spawned;
    {
        SpawnSetup setup(control[1], control[1], messages[1]);
        spawned = ::posix_spawn(&pending.pid, pkexec.c_str(), &setup.actions, &setup.attributes,
                                argv.data(), environ);
    }
    ::close(control[1]);
    ::close(messages[1]);
    if (spawned != 0) {
        ::close(control[0]);
        ::close(messages[0]);
        return errAuthorizationToolExecuteFailure;
    }
    pending.control = control[0];
    pending.messages = messages[0];
    return errAuthorizationSuccess;
}

// Waits until the helper says it runs (true) or the channel ends because pkexec has given
// up (false), gathering pkexec's messages meanwhile. The dialog is the system's; this
// returns only once the user has answered.
bool waitUntilReady(PendingHelper& pending, std::string& said)
{
    uint32_t ready = 0;
    size_t readyBytes = 0;
    while (readyBytes < sizeof ready) {
        pollfd watched[2] = {{pending.control, POLLIN, 0}, {pending.messages, POLLIN, 0}};
        if (::poll(watched, pending.messages >= 0 ? 2 : 1, -1) < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        if (pending.messages >= 0 && watched[1].revents)
            readMessages(pending.messages, said);
        if (watched[0].revents) {
            const ssize_t got =
                ::read(pending.control, reinterpret_cast<char*>(&ready) + readyBytes,
                       sizeof ready - readyBytes);
            if (got > 0)
                readyBytes += size_t(got);
            else if (got == 0 || errno != EINTR)
                return false;
        }
    }
    return ready == helperprotocol::Ready;
}

// Once pkexec has given up: the status its exit and its messages say.
OSStatus failedStart(PendingHelper& pending, std::string& said)
{
    closeFd(pending.control);
    int waitStatus = 0;
    while (::waitpid(pending.pid, &waitStatus, 0) < 0 && errno == EINTR) {
    }
    // pkexec has gone, so whatever it said is all there, up to the end of the pipe.
    while (pending.messages >= 0)
        readMessages(pending.messages, said);
    return statusOfFailedStart(waitStatus, said);
}

// Starts the helper through pkexec and waits until it says it runs or pkexec has ended.
OSStatus startHelper(AuthorizationOpaqueRef& ref)
{
    const std::string helper = helperPath(*ref.roads);
    if (helper.empty() || ::access(helper.c_str(), X_OK) != 0)
        return errAuthorizationToolExecuteFailure;
    PendingHelper pending;
    const OSStatus spawned = spawnPkexec(pkexecPath(*ref.roads), helper, pending);
    if (spawned != errAuthorizationSuccess)
        return spawned;
    std::string said;
    if (!waitUntilReady(pending, said))
        return failedStart(pending, said);
    closeFd(pending.messages);
    ref.helper = pending.pid;
    ref.control = pending.control;
    return errAuthorizationSuccess;
}

// Asks the helper to start the tool on the given end; -60031 when it will not, or is gone.
OSStatus executeThroughHelper(AuthorizationOpaqueRef& ref, int toolEnd,
                              const std::vector<std::string>& command)
{
    int32_t answer = 0;
    // A helper that has gone shows in the request or in the answer.
    if (!helperprotocol::sendRequest(ref.control, toolEnd, command) ||
        !helperprotocol::readAll(ref.control, &answer, sizeof answer)) {
        endHelper(ref);
        return errAuthorizationToolExecuteFailure;
    }
    return answer == 0 ? errAuthorizationSuccess : errAuthorizationToolExecuteFailure;
}

// As root the program carries the copy out itself, the same way the helper does; it runs
// no tool, and no other command.
OSStatus executeDirectly(int toolEnd, const std::vector<std::string>& command)
{
    const privilegedcopy::Asker asker{::getuid(), ::getgid(), {}};
    return privilegedcopy::run(command, asker, toolEnd) == 0 ? errAuthorizationSuccess
                                                             : errAuthorizationToolExecuteFailure;
}

// The roads the environment hands a new reference, or the system's.
const platform::ToolRoads* roadsIn(const AuthorizationEnvironment* environment)
{
    if (!environment || !environment->items)
        return &SystemRoads;
    for (uint32_t i = 0; i < environment->count; ++i) {
        const AuthorizationItem& item = environment->items[i];
        if (item.name && std::strcmp(item.name, platform::ToolRoadsItem) == 0 && item.value &&
            item.valueLength == sizeof(platform::ToolRoads))
            return static_cast<const platform::ToolRoads*>(item.value);
    }
    return &SystemRoads;
}

} // namespace

OSStatus AuthorizationCreate(const AuthorizationRights*,
                             const AuthorizationEnvironment* environment, AuthorizationFlags flags,
                             AuthorizationRef* authorization)
{
    reapFinished();
    if (flags & ~KnownFlags)
        return errAuthorizationInvalidFlags;
    if (!authorization)
        return errAuthorizationInvalidRef;
    const platform::ToolRoads* roads = roadsIn(environment);
    if (roads->onCreate) {
        const OSStatus refused = roads->onCreate();
        if (refused != errAuthorizationSuccess)
            return refused;
    }
    *authorization = new AuthorizationOpaqueRef;
    (*authorization)->roads = roads;
    return errAuthorizationSuccess;
}

OSStatus AuthorizationExecuteWithPrivileges(AuthorizationRef authorization, const char* pathToTool,
                                            AuthorizationFlags options, char* const* arguments,
                                            FILE** communicationsPipe)
{
    reapFinished();
    if (!authorization)
        return errAuthorizationInvalidRef;
    if (!pathToTool || !communicationsPipe)
        return errAuthorizationInvalidPointer;
    if (options != kAuthorizationFlagDefaults)
        return errAuthorizationInvalidFlags;

    const platform::ToolRoads& roads = *authorization->roads;
    const bool direct = privileged(roads);
    if (!roads.runner && !direct && authorization->control < 0) {
        const OSStatus started = startHelper(*authorization);
        if (started != errAuthorizationSuccess)
            return started;
    }

    int pair[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0)
        return errAuthorizationToolEnvironmentError;
    std::vector<std::string> command{pathToTool};
    for (char* const* argument = arguments; argument && *argument; ++argument)
        command.emplace_back(*argument);
    const OSStatus status = roads.runner ? roads.runner(pair[1], pathToTool, arguments)
                            : direct     ? executeDirectly(pair[1], command)
                                         : executeThroughHelper(*authorization, pair[1], command);
    // The tool (or the helper) holds its end now; ours would keep the stream from ending.
    ::close(pair[1]);
    if (status != errAuthorizationSuccess) {
        ::close(pair[0]);
        return status;
    }
    return openStream(pair[0], communicationsPipe);
}

OSStatus AuthorizationFree(AuthorizationRef authorization, AuthorizationFlags flags)
{
    reapFinished();
    if (!authorization)
        return errAuthorizationInvalidRef;
    if (flags & ~KnownFlags)
        return errAuthorizationInvalidFlags;
    // The helper serves this reference alone, so it goes with it whatever the flags say.
    endHelper(*authorization);
    delete authorization;
    return errAuthorizationSuccess;
}

namespace platform {

OSStatus spawnTool(int toolEnd, const char* path, char* const* arguments, pid_t* pid)
{
    std::vector<char*> argv{const_cast<char*>(path)};
    for (char* const* argument = arguments; argument && *argument; ++argument)
        argv.push_back(*argument);
    argv.push_back(nullptr);
    const SpawnSetup setup(toolEnd, toolEnd, toolEnd);
    return ::posix_spawn(pid, path, &setup.actions, &setup.attributes, argv.data(), environ) == 0
               ? errAuthorizationSuccess
               : errAuthorizationToolExecuteFailure;
}

} // namespace platform
