#pragma once

// What the tests of privileged execution share: pkexec played by a script, and ways to
// watch the tool's stream and the helper's process without reading from them.

#include "platform/ToolRoads.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <cstdio>
#include <functional>
#include <memory>
#include <poll.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <vector>

namespace privtest {

// A command the helper agrees to run: the copy of a small file into the PPD folder of a
// scratch volume that nobody else can change.
class AllowedCopy
{
public:
    AllowedCopy()
    {
        m_folder = m_dir.filePath(QStringLiteral("volume/usr/share/cups/model"));
        QDir().mkpath(m_folder);
        m_source = m_dir.filePath(QStringLiteral("source.ppd"));
        QFile file(m_source);
        if (file.open(QIODevice::WriteOnly))
            file.write("*PPD-Adobe: \"4.3\"\n");
    }

    QString folder() const { return m_folder; }
    QString source() const { return m_source; }
    QString destination(const QString& name = QStringLiteral("copied.ppd")) const
    {
        return m_folder + QLatin1Char('/') + name;
    }
    QStringList arguments(const QString& name = QStringLiteral("copied.ppd")) const
    {
        return {QStringLiteral("-fp"), m_source, destination(name)};
    }

private:
    QTemporaryDir m_dir;
    QString m_folder;
    QString m_source;
};

// A reference that takes the given roads (nullptr: the system's); nullptr when none was made.
inline AuthorizationRef newReference(const platform::ToolRoads* roads)
{
    const platform::RoadsEnvironment environment(roads);
    AuthorizationRef ref = nullptr;
    if (AuthorizationCreate(nullptr, environment.get(), kAuthorizationFlagDefaults, &ref) != 0)
        return nullptr;
    return ref;
}

// Roads on which every execute starts its tool as a plain child of the test, in place of
// the privileged copy and the helper: the layers above are tested with any tool, as any
// user. Tools still running when it goes are killed and reaped.
class ToolsRunDirectly
{
public:
    ToolsRunDirectly()
    {
        m_roads.runner = [children = m_children](int toolEnd, const char* path,
                                                 char* const* arguments) {
            pid_t pid = -1;
            const OSStatus status = platform::spawnTool(toolEnd, path, arguments, &pid);
            if (status == errAuthorizationSuccess)
                children->push_back(pid);
            return status;
        };
    }
    ~ToolsRunDirectly()
    {
        for (const pid_t pid : *m_children) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }
    }
    ToolsRunDirectly(const ToolsRunDirectly&) = delete;
    ToolsRunDirectly& operator=(const ToolsRunDirectly&) = delete;

    const platform::ToolRoads* roads() const { return &m_roads; }
    // Asked at each AuthorizationCreate on these roads; a status other than 0 refuses it.
    void setOnCreate(std::function<OSStatus()> onCreate) { m_roads.onCreate = std::move(onCreate); }

private:
    platform::ToolRoads m_roads;
    std::shared_ptr<std::vector<pid_t>> m_children = std::make_shared<std::vector<pid_t>>();
};

// Roads through pkexec, played by the script, and the helper from the build tree, even as
// root.
class FakePkexec
{
public:
    explicit FakePkexec(const QString& mode = QStringLiteral("grant"))
    {
        m_log = m_dir.filePath(QStringLiteral("pkexec.log"));
        qputenv("FAKE_PKEXEC_LOG", QFile::encodeName(m_log));
        setMode(mode);
        m_roads.road = platform::ToolRoads::Road::ThroughHelper;
        m_roads.pkexec = PPD_FAKE_PKEXEC;
        m_roads.helper = PPD_HELPER_PATH;
    }
    ~FakePkexec() { qunsetenv("FAKE_PKEXEC_UID"); }
    FakePkexec(const FakePkexec&) = delete;
    FakePkexec& operator=(const FakePkexec&) = delete;

    const platform::ToolRoads* roads() const { return &m_roads; }
    // The helper started through pkexec, in place of the one from the build tree.
    void setHelper(const QString& path) { m_roads.helper = QFile::encodeName(path).toStdString(); }

    void setMode(const QString& mode) { qputenv("FAKE_PKEXEC_MODE", mode.toUtf8()); }
    // The helper is told that this user asked, as pkexec tells it who ran the program.
    void actAs(uid_t uid) { actAs(QByteArray::number(uint(uid))); }
    // What pkexec puts in PKEXEC_UID, exactly as given, even when it is no user id.
    void actAs(const QByteArray& uid) { qputenv("FAKE_PKEXEC_UID", uid); }

    // One line per time the user was asked: the process id, then the arguments.
    QStringList calls() const
    {
        QFile file(m_log);
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }
    // The process id of the last call, which the helper has when it was granted.
    pid_t lastPid() const
    {
        const QStringList lines = calls();
        return lines.isEmpty() ? -1 : pid_t(lines.last().section(QLatin1Char(' '), 0, 0).toInt());
    }

private:
    platform::ToolRoads m_roads;
    QTemporaryDir m_dir;
    QString m_log;
};

// Waits until the tool has closed its end of the stream, reading nothing.
inline bool waitForHangUp(FILE* stream, int timeoutMs = 10000)
{
    pollfd watched{fileno(stream), POLLRDHUP, 0};
    return ::poll(&watched, 1, timeoutMs) == 1 && (watched.revents & (POLLRDHUP | POLLHUP));
}

// A process that has ended, whether reaped yet or not.
inline bool processGone(pid_t pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return true;
    const QByteArray line = stat.readAll();
    const qsizetype afterName = line.lastIndexOf(')');
    return afterName < 0 || line.mid(afterName + 2, 1) == "Z";
}

// Reads a blocking stream to its end.
inline QByteArray readToEnd(FILE* stream)
{
    QByteArray all;
    char buffer[4096];
    size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, stream)) > 0)
        all.append(buffer, qsizetype(got));
    return all;
}

// What one execute gave: its status, the tool's whole output, and how long it took.
struct Execution
{
    OSStatus status;
    QByteArray output;
    qint64 ms;
};

inline std::vector<QByteArray> encoded(const QStringList& arguments)
{
    std::vector<QByteArray> bytes;
    for (const QString& argument : arguments)
        bytes.push_back(QFile::encodeName(argument));
    return bytes;
}

// Runs path with the arguments on the reference and reads the tool's stream to its end,
// giving up on it after timeoutMs.
inline Execution execute(AuthorizationRef ref, const char* path, std::vector<QByteArray> arguments,
                         int timeoutMs = 10000)
{
    std::vector<char*> argv;
    for (QByteArray& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    FILE* stream = nullptr;
    QElapsedTimer timer;
    timer.start();
    Execution run{AuthorizationExecuteWithPrivileges(ref, path, kAuthorizationFlagDefaults,
                                                     argv.data(), &stream),
                  {},
                  0};
    if (run.status == errAuthorizationSuccess) {
        run.output = waitForHangUp(stream, timeoutMs)
                         ? readToEnd(stream)
                         : QByteArray("(the tool's stream did not end)");
        std::fclose(stream);
    }
    run.ms = timer.elapsed();
    return run;
}

} // namespace privtest
