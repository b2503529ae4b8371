/*
 * Times the benchmarks and runs their child programs. now() reads the monotonic clock, so times
 * taken in this process and in a child can be compared, and processorSeconds adds user and system
 * time from getrusage. run starts a program with its standard output on a pipe, reads the pipe to
 * its end, then reaps the child with wait4 to get its exit status and peak memory. warm and settle
 * prepare the page cache before a timed run, and writeAndRename and emptyFolder make and clear
 * copies.
 */
#include "Measure.h"

#include <QDir>
#include <QFile>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

// posix_spawn hands this process's environment to the child through this variable.
extern char** environ;

namespace measure {

double now()
{
    timespec time{};
    ::clock_gettime(CLOCK_MONOTONIC, &time);
    return double(time.tv_sec) + double(time.tv_nsec) / 1e9;
}

double processorSeconds()
{
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

double median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const size_t middle = values.size() / 2;
    // An odd count returns the middle value; an even one averages the two middle values, so {4, 1,
    // 3, 2} sorts to 1 2 3 4 and gives (2 + 3) / 2 = 2.5.
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

ChildRun run(const QString& program, const QStringList& arguments)
{
    // The encoded bytes live here so the argv pointers stay valid through the spawn; argv[0] must
    // be a path, since posix_spawn does not search PATH.
    std::vector<QByteArray> storage;
    storage.push_back(QFile::encodeName(program));
    for (const QString& argument : arguments)
        storage.push_back(QFile::encodeName(argument));
    std::vector<char*> argv;
    for (QByteArray& text : storage)
        argv.push_back(text.data());
    argv.push_back(nullptr);

    int output[2];
    // Close-on-exec keeps the read end out of the child, while the dup2 copy on standard output
    // stays open in it.
    if (::pipe2(output, O_CLOEXEC) != 0)
        return {};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, output[1], STDOUT_FILENO);

    ChildRun result;
    const double started = now();
    result.startedAt = started;
    pid_t pid = -1;
    const int spawned = ::posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(output[1]);
    if (spawned != 0) {
        ::close(output[0]);
        std::fprintf(stderr, "cannot start %s\n", argv[0]);
        // A failed start returns exitedCleanly false, seconds 0 and no output.
        return result;
    }
    // The parent closed its write end above, so the read loop sees end of file once the child
    // closes standard output; reading before the wait keeps a talkative child from blocking on a
    // full pipe.
    char buffer[4096];
    for (;;) {
        const ssize_t got = ::read(output[0], buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        result.output.append(buffer, got);
    }
    ::close(output[0]);
    int status = 0;
    rusage usage{};
    while (::wait4(pid, &status, 0, &usage) < 0 && errno == EINTR) {
    }
    // The time includes reading the whole output and reaping the child.
    result.seconds = now() - started;
    result.exitedCleanly = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    // ru_maxrss from wait4 is the child's peak, not this process's.
    result.peakKilobytes = usage.ru_maxrss;
    return result;
}

ChildRun runBash(const QString& script, const QStringList& arguments)
{
    return run(QStringLiteral("/bin/bash"),
               QStringList{QStringLiteral("-c"), script, QStringLiteral("bash")} + arguments);
}

void warm(const QString& folder)
{
    static char buffer[1 << 16];
    const QStringList names = QDir(folder).entryList(QDir::Files | QDir::Hidden);
    for (const QString& name : names) {
        const int fd = ::open(QFile::encodeName(folder + QLatin1Char('/') + name).constData(),
                              O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            continue;
        while (::read(fd, buffer, sizeof buffer) > 0) {
        }
        ::close(fd);
    }
}

void settle()
{
    ::sync();
}

double writeAndRename(const QString& folder, const QString& target, bool sync)
{
    const QStringList names = QDir(folder).entryList(QDir::Files);
    std::vector<char> buffer(size_t(1) << 17);
    const double started = now();
    for (const QString& name : names) {
        const QByteArray from = QFile::encodeName(folder + QLatin1Char('/') + name);
        const QByteArray hidden = QFile::encodeName(target + QStringLiteral("/.") + name);
        const QByteArray to = QFile::encodeName(target + QLatin1Char('/') + name);
        const int in = ::open(from.constData(), O_RDONLY | O_CLOEXEC);
        // O_EXCL makes the open fail if a hidden copy with that name is already there.
        const int out = ::open(hidden.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        ssize_t got = 0;
        while (in >= 0 && out >= 0 && (got = ::read(in, buffer.data(), buffer.size())) > 0) {
            if (::write(out, buffer.data(), size_t(got)) != got)
                break;
        }
        // Syncing before the rename is the only difference between the two modes, so their gap
        // measures the syncs.
        if (sync && out >= 0)
            ::fsync(out);
        if (in >= 0)
            ::close(in);
        if (out >= 0)
            ::close(out);
        ::rename(hidden.constData(), to.constData());
    }
    return now() - started;
}

void emptyFolder(const QString& folder)
{
    QDir dir(folder);
    // removeRecursively deletes the folder itself, so mkpath recreates it empty.
    dir.removeRecursively();
    QDir().mkpath(folder);
}

} // namespace measure
