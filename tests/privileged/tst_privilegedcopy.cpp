// The attacks on the privileged copy, each as it would come: the helper driven through its
// channel as root for an ordinary user (nobody), whose own part runs in a child that has
// become that user, and the program itself running as root. Every test needs root.

#include "PrivilegedTestSupport.h"
#include "platform/Authorization.h"
#include "support/TestMain.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <optional>
#include <sys/mman.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/sysmacros.h>
#include <thread>
#include <unistd.h>

using privtest::FakePkexec;

namespace {

// The user who asks for the copies.
constexpr uid_t User = 65534;
constexpr gid_t UserGroup = 65534;

#define REQUIRE_ROOT()                                                                             \
    do {                                                                                           \
        if (::geteuid() != 0)                                                                      \
            QSKIP("needs root: the copy is tested as the helper runs it");                         \
    } while (false)

// A volume whose PPD folder only root can change, and a medium folder beside it that the
// user can read (a temporary folder alone would be root's 0700).
class Scratch
{
public:
    Scratch()
    {
        const QString root = m_dir.path();
        m_model = root + QStringLiteral("/volume/usr/share/cups/model");
        m_medium = root + QStringLiteral("/medium");
        m_valid = m_dir.isValid() && QDir().mkpath(m_model) && QDir().mkpath(m_medium);
        for (QString folder = m_model; m_valid && folder.startsWith(root);
             folder = QFileInfo(folder).path())
            m_valid = ::chmod(QFile::encodeName(folder).constData(), 0755) == 0;
        m_valid = m_valid && ::chmod(QFile::encodeName(m_medium).constData(), 0755) == 0;
    }

    bool isValid() const { return m_valid; }
    QString path() const { return m_dir.path(); }
    QString model() const { return m_model; }
    QString medium() const { return m_medium; }
    QString destination(const QString& name = QStringLiteral("copied.ppd")) const
    {
        return m_model + QLatin1Char('/') + name;
    }

    // Writes a file with the given owner (root, or the user) and mode; its path.
    static QString write(const QString& path, const QByteArray& content, mode_t mode = 0644,
                         uid_t owner = 0)
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
            file.write(content) != content.size())
            return {};
        file.close();
        const QByteArray name = QFile::encodeName(path);
        // chown clears setuid bits, so the mode comes after it.
        if (::chown(name.constData(), owner, owner == 0 ? 0 : UserGroup) != 0 ||
            ::chmod(name.constData(), mode) != 0)
            return {};
        return path;
    }
    QString source(const QByteArray& content, mode_t mode = 0644, uid_t owner = 0,
                   const QString& name = QStringLiteral("source.ppd")) const
    {
        return write(m_medium + QLatin1Char('/') + name, content, mode, owner);
    }

    // Everything in the PPD folder, hidden entries too.
    QStringList entries() const
    {
        return QDir(m_model).entryList(QDir::AllEntries | QDir::Hidden | QDir::System |
                                       QDir::NoDotAndDotDot);
    }

private:
    QTemporaryDir m_dir;
    QString m_model;
    QString m_medium;
    bool m_valid = false;
};

QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QByteArray ppd(const QByteArray& marker, qsizetype size = 0)
{
    QByteArray text = "*PPD-Adobe: \"4.3\"\n*% " + marker + "\n";
    while (text.size() < size)
        text += "*% " + marker + "\n";
    return size ? text.left(size) : text;
}

using privtest::Execution;

// Asks for `cp -fp source destination` as the installation does, on a reference of its
// own, and reads the tool's stream, giving up on it after timeoutMs.
Execution copyFile(const platform::ToolRoads* roads, const QString& source,
                   const QString& destination, int timeoutMs = 10000)
{
    AuthorizationRef ref = privtest::newReference(roads);
    if (!ref)
        return {errAuthorizationInternal, {}, 0};
    const Execution run = privtest::execute(
        ref, "/bin/cp", privtest::encoded({QStringLiteral("-fp"), source, destination}), timeoutMs);
    AuthorizationFree(ref, kAuthorizationFlagDestroyRights);
    return run;
}

// The helper as pkexec starts it for the user, or nothing: the program runs as root.
struct Road
{
    explicit Road(bool direct)
    {
        if (!direct)
            pkexec.emplace().actAs(User);
    }
    // Through pkexec and the helper, or the system's road (root's own).
    const platform::ToolRoads* roads() const { return pkexec ? pkexec->roads() : nullptr; }
    std::optional<FakePkexec> pkexec;
};

// Runs body in a child that has become the user; the child's id.
template <typename Body> pid_t startAsUser(Body body)
{
    const pid_t pid = ::fork();
    if (pid == 0) {
        if (::setgroups(0, nullptr) != 0 || ::setgid(UserGroup) != 0 || ::setuid(User) != 0)
            ::_exit(100);
        ::_exit(body());
    }
    return pid;
}

int exitCodeOf(pid_t pid)
{
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

bool readByte(int fd, int timeoutMs)
{
    pollfd watched{fd, POLLIN, 0};
    char byte;
    return ::poll(&watched, 1, timeoutMs) == 1 && ::read(fd, &byte, 1) == 1;
}

// A tmpfs over a folder for as long as it lives.
class SmallDisk
{
public:
    SmallDisk(const QString& folder, const QByteArray& size) : m_folder(QFile::encodeName(folder))
    {
        const QByteArray options = "size=" + size + ",mode=0755";
        m_mounted = ::mount("tmpfs", m_folder.constData(), "tmpfs", MS_NOSUID | MS_NODEV,
                            options.constData()) == 0;
    }
    ~SmallDisk()
    {
        if (m_mounted)
            ::umount2(m_folder.constData(), MNT_DETACH);
    }
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;
    bool mounted() const { return m_mounted; }

private:
    QByteArray m_folder;
    bool m_mounted = false;
};

QString describe(const QString& path)
{
    struct stat status;
    if (::lstat(QFile::encodeName(path).constData(), &status) != 0)
        return QStringLiteral("(none)");
    return QStringLiteral("%1:%2 %3")
        .arg(status.st_uid)
        .arg(status.st_gid)
        .arg(status.st_mode & 07777, 4, 8, QLatin1Char('0'));
}

} // namespace

class TestPrivilegedCopy : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { qputenv("LC_ALL", "C"); }

    // Whatever the source's owner and mode, the installed copy is root's, readable by all
    // and changeable by root alone, with no setuid, setgid, sticky or execute bit; it
    // keeps the source's modification time, which is what -p was for.
    void theInstalledCopyIsRootsAndPlain_data()
    {
        QTest::addColumn<bool>("direct");
        QTest::addColumn<int>("mode");
        QTest::addColumn<uint>("owner");
        QTest::addColumn<bool>("replacing");
        QTest::newRow("a setuid root file") << false << 04755 << 0u << false;
        QTest::newRow("a setuid root file, the program as root") << true << 04755 << 0u << false;
        QTest::newRow("setgid and sticky") << false << 03775 << 0u << false;
        QTest::newRow("the user's, 0666") << false << 0666 << uint(User) << false;
        QTest::newRow("the user's, 0777") << false << 0777 << uint(User) << false;
        QTest::newRow("a setuid file over the user's 0666 copy") << false << 04755 << 0u << true;
    }

    void theInstalledCopyIsRootsAndPlain()
    {
        REQUIRE_ROOT();
        QFETCH(bool, direct);
        QFETCH(int, mode);
        QFETCH(uint, owner);
        QFETCH(bool, replacing);
        const Scratch scratch;
        QVERIFY(scratch.isValid());
        const QByteArray content = ppd("installed");
        const QString source = scratch.source(content, mode_t(mode), uid_t(owner));
        QVERIFY(!source.isEmpty());
        const timespec times[2] = {{981173106, 250000000}, {981173106, 123456789}};
        QVERIFY(::utimensat(AT_FDCWD, QFile::encodeName(source).constData(), times, 0) == 0);
        if (replacing)
            QVERIFY(!Scratch::write(scratch.destination(), ppd("old"), 0666, User).isEmpty());

        const Road road(direct);
        const Execution run = copyFile(road.roads(), source, scratch.destination());
        QCOMPARE(run.status, 0);
        QCOMPARE(run.output, QByteArray());
        QCOMPARE(readAll(scratch.destination()), content);
        struct stat installed;
        QVERIFY(::stat(QFile::encodeName(scratch.destination()).constData(), &installed) == 0);
        qInfo("source %s -> installed %s", qPrintable(describe(source)),
              qPrintable(describe(scratch.destination())));
        QCOMPARE(installed.st_uid, uid_t(0));
        QCOMPARE(installed.st_gid, gid_t(0));
        QCOMPARE(installed.st_mode & 07777, mode_t(0644));
        QCOMPARE(installed.st_mtim.tv_sec, times[1].tv_sec);
        QCOMPARE(installed.st_mtim.tv_nsec, times[1].tv_nsec);
        QCOMPARE(scratch.entries(), QStringList{QStringLiteral("copied.ppd")});
    }

    // The user maps the copy an earlier cp left as theirs, shared and writable, and then
    // has a setuid program copied onto its name: the replace must be a new file, so the
    // mapping neither sees the program nor can change what was installed.
    void aCopyTheUserHasMappedIsReplacedNotRewritten()
    {
        REQUIRE_ROOT();
        const Scratch scratch;
        QVERIFY(scratch.isValid());
        const QByteArray old = ppd("old", 4096);
        const QByteArray program = ppd("program", 4096);
        QVERIFY(!Scratch::write(scratch.destination(), old, 0666, User).isEmpty());
        const QString source = scratch.source(program, 04755);
        QVERIFY(!source.isEmpty());
        struct stat before;
        QVERIFY(::stat(QFile::encodeName(scratch.destination()).constData(), &before) == 0);

        int ready[2];
        int go[2];
        QVERIFY(::pipe2(ready, O_CLOEXEC) == 0 && ::pipe2(go, O_CLOEXEC) == 0);
        const QByteArray path = QFile::encodeName(scratch.destination());
        const pid_t user = startAsUser([&] {
            const int fd = ::open(path.constData(), O_RDWR);
            if (fd < 0)
                return 101;
            auto* mapped = static_cast<char*>(
                ::mmap(nullptr, size_t(old.size()), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0));
            if (mapped == MAP_FAILED)
                return 102;
            char byte = 1;
            if (::write(ready[1], &byte, 1) != 1 || ::read(go[0], &byte, 1) != 1)
                return 103;
            if (std::memcmp(mapped, old.constData(), size_t(old.size())) != 0)
                return 1; // the mapping shows what root installed
            std::memcpy(mapped, "EVIL", 4);
            ::msync(mapped, size_t(old.size()), MS_SYNC);
            return 0;
        });
        QVERIFY(user > 0);
        ::close(ready[1]);
        ::close(go[0]);
        const bool mapped = readByte(ready[0], 10000);
        ::close(ready[0]);

        Execution run{-1, {}, 0};
        if (mapped) {
            const Road road(false);
            run = copyFile(road.roads(), source, scratch.destination());
        }
        const char byte = 1;
        QVERIFY(::write(go[1], &byte, 1) == 1 || !mapped);
        ::close(go[1]);
        const int userOutcome = exitCodeOf(user);
        QVERIFY2(mapped, "the user's child could not map the installed copy");
        QCOMPARE(run.status, 0);
        QCOMPARE(run.output, QByteArray());
        QVERIFY2(userOutcome != 1, "the user's mapping saw the replacing file");
        QCOMPARE(userOutcome, 0);

        QCOMPARE(readAll(scratch.destination()), program);
        struct stat after;
        QVERIFY(::stat(QFile::encodeName(scratch.destination()).constData(), &after) == 0);
        QVERIFY2(after.st_ino != before.st_ino, "the installed file was written in place");
        QCOMPARE(after.st_uid, uid_t(0));
        QCOMPARE(after.st_mode & 07777, mode_t(0644));
    }

    // A source that is a link to what the user cannot read installs nothing and leaves
    // an earlier copy as it was; the stream says why.
    void aLinkToWhatTheUserCannotReadInstallsNothing_data()
    {
        QTest::addColumn<bool>("direct");
        QTest::addColumn<QString>("kind");
        QTest::newRow("a link to /etc/shadow") << false << "shadow";
        QTest::newRow("a link to /etc/shadow, the program as root") << true << "shadow";
        QTest::newRow("a hard link to /etc/shadow") << false << "hard";
        QTest::newRow("a link into a 0700 root folder") << false << "private";
        QTest::newRow("a link beside it into a 0700 root folder") << false << "private beside";
    }

    void aLinkToWhatTheUserCannotReadInstallsNothing()
    {
        REQUIRE_ROOT();
        QFETCH(bool, direct);
        QFETCH(QString, kind);
        const Scratch scratch;
        QVERIFY(scratch.isValid());
        const QByteArray previous = ppd("previous");
        QVERIFY(!Scratch::write(scratch.destination(), previous).isEmpty());
        const QString source = scratch.medium() + QStringLiteral("/leak.ppd");
        const QByteArray linkName = QFile::encodeName(source);
        if (kind == QLatin1String("shadow")) {
            QVERIFY(::symlink("/etc/shadow", linkName.constData()) == 0);
        } else if (kind == QLatin1String("hard")) {
            if (::link("/etc/shadow", linkName.constData()) != 0)
                QSKIP("/etc/shadow is on another file system than the scratch folder");
        } else {
            const bool beside = kind.endsWith(QLatin1String("beside"));
            const QString privateFolder =
                (beside ? scratch.medium() : scratch.path()) + QStringLiteral("/private");
            QVERIFY(QDir().mkdir(privateFolder));
            QVERIFY(::chmod(QFile::encodeName(privateFolder).constData(), 0700) == 0);
            const QString secret =
                Scratch::write(privateFolder + QStringLiteral("/secret.ppd"), ppd("secret"));
            QVERIFY(!secret.isEmpty());
            const QByteArray target =
                beside ? QByteArray("private/secret.ppd") : QFile::encodeName(secret);
            QVERIFY(::symlink(target.constData(), linkName.constData()) == 0);
        }

        const Road road(direct);
        const Execution run = copyFile(road.roads(), source, scratch.destination());
        QCOMPARE(run.status, 0);
        QVERIFY2(run.output.startsWith("cp: cannot open '" + linkName + "'"),
                 run.output.constData());
        QVERIFY2(run.output.endsWith('\n') && run.output.count('\n') == 1, run.output.constData());
        QCOMPARE(readAll(scratch.destination()), previous);
        QCOMPARE(scratch.entries(), QStringList{QStringLiteral("copied.ppd")});
    }

    // A source swapped for something that is not a file is refused at once: nothing is
    // waited on and nothing read from it.
    void aSourceThatIsNoFileIsRefusedAtOnce_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("a FIFO") << "fifo";
        QTest::newRow("the zero device") << "zero";
        QTest::newRow("a folder") << "folder";
    }

    void aSourceThatIsNoFileIsRefusedAtOnce()
    {
        REQUIRE_ROOT();
        QFETCH(QString, kind);
        const Scratch scratch;
        QVERIFY(scratch.isValid());
        // Should the zero device ever be read, it fills this and not the machine's disk.
        const SmallDisk disk(scratch.model(), "1m");
        if (!disk.mounted())
            QSKIP("cannot mount a tmpfs here");
        const QString source = scratch.medium() + QStringLiteral("/swapped.ppd");
        const QByteArray name = QFile::encodeName(source);
        if (kind == QLatin1String("fifo"))
            QVERIFY(::mkfifo(name.constData(), 0666) == 0);
        else if (kind == QLatin1String("zero"))
            QVERIFY(::mknod(name.constData(), S_IFCHR | 0666, makedev(1, 5)) == 0);
        else
            QVERIFY(::mkdir(name.constData(), 0755) == 0);

        // A copy stuck on the FIFO is let go after a while, so that the test fails
        // rather than hangs.
        std::atomic<bool> done{false};
        std::thread release([&] {
            QElapsedTimer waited;
            waited.start();
            while (!done && waited.elapsed() < 5000)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            if (!done && kind == QLatin1String("fifo")) {
                const int writer = ::open(name.constData(), O_WRONLY | O_NONBLOCK);
                if (writer >= 0)
                    ::close(writer);
            }
        });
        const Road road(false);
        const Execution run = copyFile(road.roads(), source, scratch.destination(), 5000);
        done = true;
        release.join();

        QCOMPARE(run.status, 0);
        QVERIFY2(run.ms < 2000, qPrintable(QStringLiteral("took %1 ms").arg(run.ms)));
        QVERIFY2(run.output.startsWith("cp: ") && run.output.contains(name) &&
                     run.output.contains("not a regular file"),
                 run.output.constData());
        QCOMPARE(scratch.entries(), QStringList());
    }

    // The disk fills half-way: a replaced copy stays byte for byte as it was, a new one
    // leaves nothing, no hidden file is left over, and the stream says why.
    void aFullDiskLeavesThePreviousCopy_data()
    {
        QTest::addColumn<bool>("replacing");
        QTest::newRow("a replace") << true;
        QTest::newRow("a new copy") << false;
    }

    void aFullDiskLeavesThePreviousCopy()
    {
        REQUIRE_ROOT();
        QFETCH(bool, replacing);
        const Scratch scratch;
        QVERIFY(scratch.isValid());
        const SmallDisk disk(scratch.model(), "128k");
        if (!disk.mounted())
            QSKIP("cannot mount a tmpfs here");
        const QByteArray previous = ppd("previous", 67541);
        if (replacing)
            QVERIFY(!Scratch::write(scratch.destination(), previous).isEmpty());
        const QString source = scratch.source(ppd("larger", 1 << 20));
        QVERIFY(!source.isEmpty());

        const Road road(false);
        const Execution run = copyFile(road.roads(), source, scratch.destination());
        QCOMPARE(run.status, 0);
        QStringList left;
        for (const QString& entry : scratch.entries())
            left << QStringLiteral("%1 (%2 bytes)")
                        .arg(entry)
                        .arg(QFileInfo(scratch.model() + QLatin1Char('/') + entry).size());
        qInfo("left in the folder: %s; said: %s", qPrintable(left.join(QStringLiteral(", "))),
              run.output.trimmed().constData());
        QVERIFY2(run.output.startsWith("cp: ") && run.output.contains("No space left on device") &&
                     run.output.contains(QFile::encodeName(scratch.destination())),
                 run.output.constData());
        if (replacing) {
            QCOMPARE(scratch.entries(), QStringList{QStringLiteral("copied.ppd")});
            QVERIFY(readAll(scratch.destination()) == previous);
        } else {
            QCOMPARE(scratch.entries(), QStringList());
        }
    }

    // The helper killed in the middle of a large copy: the name still holds the previous
    // copy whole, and nothing else is left in the folder.
    void aCopyKilledHalfWayLeavesThePreviousCopy()
    {
        REQUIRE_ROOT();
        const Scratch scratch;
        QVERIFY(scratch.isValid());
        const QByteArray previous = ppd("previous");
        QVERIFY(!Scratch::write(scratch.destination(), previous).isEmpty());
        const qint64 size = 60 << 20;
        const QString source = scratch.source(ppd("large", size));
        QVERIFY(!source.isEmpty());
        const QString inModel = scratch.model() + QLatin1Char('/');

        FakePkexec pkexec;
        pkexec.actAs(User);
        qint64 caughtAt = 0;
        for (int attempt = 0; attempt < 5 && caughtAt == 0; ++attempt) {
            AuthorizationRef ref = privtest::newReference(pkexec.roads());
            QVERIFY(ref);
            // A first copy starts the helper, so that it can be watched during the second.
            QByteArray from = QFile::encodeName(source);
            QByteArray small = QFile::encodeName(
                scratch.source(ppd("small"), 0644, 0, QStringLiteral("small.ppd")));
            QByteArray to = QFile::encodeName(scratch.destination());
            QByteArray other = QFile::encodeName(scratch.destination(QStringLiteral("small.ppd")));
            char options[] = "-fp";
            char* first[] = {options, small.data(), other.data(), nullptr};
            FILE* stream = nullptr;
            QCOMPARE(AuthorizationExecuteWithPrivileges(ref, "/bin/cp", 0, first, &stream), 0);
            QVERIFY(privtest::waitForHangUp(stream));
            std::fclose(stream);
            QVERIFY(QFile::remove(QString::fromLocal8Bit(other)));
            const pid_t helper = pkexec.lastPid();

            // Killed as soon as a file it writes in the folder holds part of the source.
            std::atomic<bool> done{false};
            std::thread killer([&] {
                const QByteArray fds = "/proc/" + QByteArray::number(helper) + "/fd/";
                QElapsedTimer waited;
                waited.start();
                while (!done && waited.elapsed() < 20000) {
                    DIR* listing = ::opendir(fds.constData());
                    if (!listing)
                        return;
                    while (const dirent* entry = ::readdir(listing)) {
                        const QByteArray fd = fds + entry->d_name;
                        char target[PATH_MAX];
                        const ssize_t length = ::readlink(fd.constData(), target, sizeof target);
                        struct stat status;
                        if (length > 0 &&
                            QByteArray(target, length).startsWith(QFile::encodeName(inModel)) &&
                            ::stat(fd.constData(), &status) == 0 && status.st_size > 0 &&
                            status.st_size < size) {
                            ::kill(helper, SIGKILL);
                            caughtAt = status.st_size;
                            ::closedir(listing);
                            return;
                        }
                    }
                    ::closedir(listing);
                }
            });
            char* second[] = {options, from.data(), to.data(), nullptr};
            const OSStatus status =
                AuthorizationExecuteWithPrivileges(ref, "/bin/cp", 0, second, &stream);
            if (status == errAuthorizationSuccess) {
                privtest::waitForHangUp(stream);
                std::fclose(stream);
            }
            done = true;
            killer.join();
            AuthorizationFree(ref, kAuthorizationFlagDestroyRights);
            QVERIFY(caughtAt == 0 || status == errAuthorizationToolExecuteFailure);
            if (caughtAt == 0)
                QVERIFY(QFile::remove(scratch.destination()) &&
                        !Scratch::write(scratch.destination(), previous).isEmpty());
        }
        if (caughtAt == 0)
            QSKIP("the copy was never caught half-way");
        qInfo("killed with %lld of %lld bytes written", caughtAt, size);
        QVERIFY(readAll(scratch.destination()) == previous);
        QCOMPARE(scratch.entries(), QStringList{QStringLiteral("copied.ppd")});
    }

    // Another process holding a copy of the helper's channel does not keep it alive:
    // it ends within a second of the program's kill -9.
    void theHelperEndsWithTheProgramWhileItsChannelIsHeld()
    {
        REQUIRE_ROOT();
        FakePkexec pkexec;
        pkexec.actAs(User);
        const Scratch scratch;
        QVERIFY(scratch.isValid());
        QProcess owner;
        owner.setProgram(QStringLiteral(PPD_HELPER_OWNER));
        owner.setArguments({QStringLiteral(PPD_FAKE_PKEXEC), QStringLiteral(PPD_HELPER_PATH),
                            scratch.source(ppd("owned")), scratch.destination()});
        owner.start();
        QVERIFY(owner.waitForStarted());
        QVERIFY(owner.waitForReadyRead(10000));
        QCOMPARE(owner.readLine().trimmed(), QByteArray("helper runs"));
        const pid_t helper = pkexec.lastPid();
        QVERIFY(!privtest::processGone(helper));

        // Take a copy of every descriptor the program has, its end of the channel with them.
        const pid_t program = pid_t(owner.processId());
        const int watched = int(::syscall(SYS_pidfd_open, program, 0));
        QVERIFY(watched >= 0);
        std::vector<int> stolen;
        int sockets = 0;
        for (const QString& entry :
             QDir(QStringLiteral("/proc/%1/fd").arg(program)).entryList(QDir::System)) {
            const int fd = int(::syscall(SYS_pidfd_getfd, watched, entry.toInt(), 0));
            struct stat status;
            if (fd < 0)
                continue;
            stolen.push_back(fd);
            if (::fstat(fd, &status) == 0 && S_ISSOCK(status.st_mode))
                ++sockets;
        }
        ::close(watched);
        QVERIFY2(sockets > 0, "no socket was taken from the program");

        QElapsedTimer sinceKill;
        ::kill(program, SIGKILL);
        sinceKill.start();
        QVERIFY(owner.waitForFinished());
        while (!privtest::processGone(helper) && sinceKill.elapsed() < 5000)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        const qint64 outlived = sinceKill.elapsed();
        const bool gone = privtest::processGone(helper);
        for (const int fd : stolen)
            ::close(fd);
        if (!gone)
            ::kill(helper, SIGKILL);
        qInfo("the helper outlived the program by %lld ms", outlived);
        QVERIFY2(gone, "the helper still runs 5 s after the program was killed");
        QVERIFY2(outlived < 1000, qPrintable(QStringLiteral("%1 ms").arg(outlived)));
    }

    // Only names the installation lists are written, never a hidden one.
    void onlyPpdNamesAreInstalled_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("status");
        QTest::newRow("not a PPD name") << "notes.txt" << -60031;
        QTest::newRow("a PPD ending inside the name") << "evil.ppd.sh" << -60031;
        QTest::newRow("hidden") << ".hidden.ppd" << -60031;
        QTest::newRow("the ending alone") << ".ppd" << -60031;
        QTest::newRow("the ending in capitals") << "Laser.PPD" << 0;
        QTest::newRow("a bare PPD") << "PPD" << 0;
        QTest::newRow("compressed") << "Laser.ppd.gz" << 0;
        QTest::newRow("compressed, in capitals") << "LASER.PPD.GZ" << 0;
        QTest::newRow("the compressed ending alone") << "ppd.gz" << -60031;
        QTest::newRow("gzip of something else") << "notes.txt.gz" << -60031;
    }

    void onlyPpdNamesAreInstalled()
    {
        REQUIRE_ROOT();
        QFETCH(QString, name);
        QFETCH(int, status);
        const Scratch scratch;
        QVERIFY(scratch.isValid());
        const QString source = scratch.source(ppd("named"));
        const Road road(false);
        QCOMPARE(copyFile(road.roads(), source, scratch.destination(name)).status, status);
        QCOMPARE(scratch.entries(), status == 0 ? QStringList{name} : QStringList());
    }

    // The PPD folder and every folder above it may be changed by root alone; a folder
    // above may be open to all when it is sticky, as /tmp is.
    void thePpdFolderMustBeRootsAlone_data()
    {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<int>("mode");
        QTest::addColumn<uint>("owner");
        QTest::addColumn<int>("status");
        QTest::newRow("world-writable") << "model" << 0777 << 0u << -60031;
        QTest::newRow("group-writable") << "model" << 0775 << 0u << -60031;
        QTest::newRow("world-writable and sticky") << "model" << 01777 << 0u << -60031;
        QTest::newRow("the user's") << "model" << 0755 << uint(User) << -60031;
        QTest::newRow("a world-writable folder above") << "cups" << 0777 << 0u << -60031;
        QTest::newRow("a folder above that is the user's")
            << "share" << 0755 << uint(User) << -60031;
        QTest::newRow("a sticky folder above, as /tmp is") << "cups" << 01777 << 0u << 0;
    }

    void thePpdFolderMustBeRootsAlone()
    {
        REQUIRE_ROOT();
        QFETCH(QString, folder);
        QFETCH(int, mode);
        QFETCH(uint, owner);
        QFETCH(int, status);
        const Scratch scratch;
        QVERIFY(scratch.isValid());
        QString changed = scratch.model();
        while (!changed.endsWith(QLatin1Char('/') + folder))
            changed = QFileInfo(changed).path();
        const QByteArray path = QFile::encodeName(changed);
        QVERIFY(::chown(path.constData(), owner, owner ? UserGroup : 0) == 0);
        QVERIFY(::chmod(path.constData(), mode_t(mode)) == 0);
        const QString source = scratch.source(ppd("folder"));
        const Road road(false);
        QCOMPARE(copyFile(road.roads(), source, scratch.destination()).status, status);
        QCOMPARE(QFileInfo::exists(scratch.destination()), status == 0);
    }

    // A link on the way to the PPD folder could lead anywhere, even to a folder that
    // only root can change: the folder is reached without following any.
    void aLinkOnTheWayToThePpdFolderIsRefused()
    {
        REQUIRE_ROOT();
        const Scratch scratch;
        QVERIFY(scratch.isValid());
        const QString cups = QFileInfo(scratch.model()).path();
        const QString elsewhere = scratch.path() + QStringLiteral("/elsewhere");
        QVERIFY(QDir().rename(cups, elsewhere));
        QVERIFY(QFile::link(elsewhere, cups));
        const QString source = scratch.source(ppd("linked"));
        const Road road(false);
        QCOMPARE(copyFile(road.roads(), source, scratch.destination()).status, -60031);
        QCOMPARE(scratch.entries(), QStringList());
    }
};

PPD_TEST_MAIN(TestPrivilegedCopy)
#include "tst_privilegedcopy.moc"
