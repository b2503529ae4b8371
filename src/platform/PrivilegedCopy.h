#pragma once

// The one command that runs with administrator rights, `/bin/cp -fp SOURCE DESTINATION`,
// carried out by our own copy rather than by cp: cp -p as root on a medium's files keeps
// setuid bits and foreign owners, follows links to files the user may not read, and
// writes into the installed file in place. Plain C++, shared by the helper and by the
// program when it runs as root.
//
// The copy opens the source beneath its folder with the rights of the user who asked
// (a regular file of at most MaxSize bytes, nothing else is read or waited on), opens
// exactly the system PPD folder with no link on the way, checks that only root can
// change it and the folders above it, and writes a new hidden file there (root:root,
// 0644, the source's times) that is synced and renamed over the name only when complete.
// A failure leaves the previous copy as it was and writes one line in cp's style to the
// tool's stream.

#include <cstdint>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace privilegedcopy {

// The command the copy carries out, as the installation run builds it.
extern const char* const Tool;
extern const char* const Options;

// Bytes a PPD may hold; more is not a PPD, and reading on would let a medium fill the disk.
constexpr int64_t MaxSize = int64_t(64) << 20;

// Who asked: the copy reads the source with these rights.
struct Asker
{
    uid_t uid;
    gid_t gid;
    std::vector<gid_t> groups; // all of the user's groups, looked up once
};

// The asker pkexec names (PKEXEC_UID, a user id in decimal), with the groups the user
// database gives; nothing when the text is missing or not a user id.
std::optional<Asker> askerOf(const char* pkexecUid);

// Carries out `command` (the tool's path, then its arguments) if it is the copy into a
// system PPD folder this build accepts. Returns 0 when the copy was attempted: its
// failure, if any, is a line written to `messages`; so is the refusal of a name holding
// a control character, which CUPS's one-name-a-line listings could not show. Returns EPERM when the
// command has another shape, or its destination lies anywhere else, or names a link or a folder.
int run(const std::vector<std::string>& command, const Asker& asker, int messages);

} // namespace privilegedcopy
