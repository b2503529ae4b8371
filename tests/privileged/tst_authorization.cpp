// The road of an ordinary user: one helper started through pkexec (played by a script)
// serves every execute of a reference, runs only the copy tool, and goes when the
// reference or the program goes.

#include "PrivilegedTestSupport.h"
#include "platform/Authorization.h"
#include "platform/HelperProtocol.h"
#include "platform/SpawnSetup.h"
#include "support/TestMain.h"
#include "support/TestSupport.h"

#include <QFileInfo>
#include <QProcess>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <iterator>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <time.h>
#include <vector>

extern char** environ;

using privtest::FakePkexec;

namespace {

using privtest::encoded;
using privtest::execute;
using privtest::Execution;

using privtest::newReference;

// The program of one early-death trial, in a child of the test: it makes the channel and
// names itself on it as the program does, hands a copy of its end to the test, starts the
// helper as pkexec does (a child that becomes the helper), tells the test the helper's id
// and is killed delayUs later.
[[noreturn]] void programThatDies(int toTest, long delayUs)
{
    int control[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, control) != 0 ||
        !helperprotocol::sendProgram(control[0]) ||
        !helperprotocol::sendRequest(toTest, control[0], {"held"}))
        ::_exit(1);
    char* argv[] = {const_cast<char*>(PPD_HELPER_PATH), nullptr};
    pid_t helper = -1;
    const SpawnSetup setup(control[1], control[1], STDERR_FILENO);
    if (::posix_spawn(&helper, argv[0], &setup.actions, &setup.attributes, argv, environ) != 0)
        ::_exit(1);
    helperprotocol::sendAll(toTest, &helper, sizeof helper);
    timespec start;
    timespec now;
    ::clock_gettime(CLOCK_MONOTONIC, &start);
    do {
        ::clock_gettime(CLOCK_MONOTONIC, &now);
    } while ((now.tv_sec - start.tv_sec) * 1000000 + (now.tv_nsec - start.tv_nsec) / 1000 <
             delayUs);
    ::kill(::getpid(), SIGKILL);
    ::_exit(1);
}

struct EarlyDeath
{
    bool handed = false;   // the test got the channel's copy and the helper's id
    bool outlived = false; // the helper still ran a second after the program's death
    bool copied = false;   // it carried out the request sent down the copy
    bool ready = false;    // it had got as far as saying that it runs
    qint64 livedMs = 0;    // how long it lived on after the program
};

// Kills the program delayUs after it started the helper, then sends a copy request down
// the copy of the channel the test holds, and waits a second for the helper to end.
EarlyDeath killTheProgramAsItStartsTheHelper(const privtest::AllowedCopy& copy, long delayUs)
{
    EarlyDeath trial;
    int link[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, link) != 0)
        return trial;
    const pid_t program = ::fork();
    if (program == 0) {
        ::close(link[0]);
        programThatDies(link[1], delayUs);
    }
    ::close(link[1]);
    helperprotocol::Request held;
    pid_t helper = -1;
    trial.handed =
        program > 0 &&
        helperprotocol::receiveRequest(link[0], held) == helperprotocol::Received::Request &&
        helperprotocol::readAll(link[0], &helper, sizeof helper) && helper > 0;
    ::close(link[0]);
    if (program > 0)
        ::waitpid(program, nullptr, 0);
    QElapsedTimer sinceDeath;
    sinceDeath.start();

    if (held.toolEnd >= 0) {
        int tool[2];
        if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, tool) == 0) {
            helperprotocol::sendRequest(held.toolEnd, tool[1],
                                        {"/bin/cp", "-fp", QFile::encodeName(copy.source()).data(),
                                         QFile::encodeName(copy.destination()).data()});
            ::close(tool[0]);
            ::close(tool[1]);
        }
    }
    // Orphaned, the helper has come to the test, as it would to a session's subreaper.
    bool gone = helper <= 0;
    while (!gone && sinceDeath.elapsed() < 1000) {
        const pid_t reaped = ::waitpid(helper, nullptr, WNOHANG);
        gone = reaped == helper || (reaped < 0 && errno == ECHILD);
        if (!gone)
            QTest::qSleep(1);
    }
    if (!gone) {
        ::kill(helper, SIGKILL);
        ::waitpid(helper, nullptr, 0);
    }
    trial.outlived = !gone;
    trial.livedMs = sinceDeath.elapsed();
    trial.copied = QFile::remove(copy.destination());
    if (held.toolEnd >= 0) {
        uint32_t ready = 0;
        trial.ready =
            ::recv(held.toolEnd, &ready, sizeof ready, MSG_DONTWAIT) == ssize_t(sizeof ready) &&
            ready == helperprotocol::Ready;
        ::close(held.toolEnd);
    }
    return trial;
}

// While it lives, orphans come back to this process rather than to init.
class Subreaper
{
public:
    Subreaper() { m_set = ::prctl(PR_SET_CHILD_SUBREAPER, 1) == 0; }
    ~Subreaper()
    {
        if (m_set)
            ::prctl(PR_SET_CHILD_SUBREAPER, 0);
    }
    Subreaper(const Subreaper&) = delete;
    Subreaper& operator=(const Subreaper&) = delete;
    bool isSet() const { return m_set; }

private:
    bool m_set = false;
};

} // namespace

class TestAuthorization : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { qputenv("LC_ALL", "C"); }

    void theUsersAnswer_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<int>("status");
        QTest::newRow("granted: the tool runs") << "grant" << 0;
        QTest::newRow("dialog dismissed") << "dismiss" << -60006;
        QTest::newRow("not authorized") << "refuse" << -60005;
        QTest::newRow("no agent to ask") << "no-agent" << -60007;
        QTest::newRow("no agent, and no terminal for pkexec's own") << "no-terminal" << -60007;
    }

    void theUsersAnswer()
    {
        QFETCH(QString, mode);
        QFETCH(int, status);
        FakePkexec pkexec(mode);
        AuthorizationRef ref = newReference(pkexec.roads());
        QVERIFY(ref);
        QVERIFY2(pkexec.calls().isEmpty(), "making a reference asks nothing");

        const privtest::AllowedCopy copy;
        const Execution run = execute(ref, "/bin/cp", encoded(copy.arguments()));
        QCOMPARE(run.status, status);
        QCOMPARE(pkexec.calls().size(), 1);
        QCOMPARE(pkexec.calls().first().section(QLatin1Char(' '), 1),
                 QStringLiteral(PPD_HELPER_PATH));
        QCOMPARE(QFile::exists(copy.destination()), status == 0);
        AuthorizationFree(ref, kAuthorizationFlagDestroyRights);
    }

    void aMissingHelperIsNotAskedFor()
    {
        FakePkexec pkexec;
        pkexec.setHelper(QStringLiteral("/nonexistent/ppd-installer-helper"));
        AuthorizationRef ref = newReference(pkexec.roads());
        QCOMPARE(execute(ref, "/bin/cp", encoded(privtest::AllowedCopy().arguments())).status,
                 -60031);
        QVERIFY(pkexec.calls().isEmpty());
        AuthorizationFree(ref, kAuthorizationFlagDestroyRights);
    }

    // Every copy of a run goes through the one helper: one question, each file copied,
    // each name reaching the tool as one argument whatever it holds.
    void manyExecutesAskOnce()
    {
        FakePkexec pkexec;
        const privtest::AllowedCopy copy;
        const QStringList names = {
            QStringLiteral("plain.ppd"),         QStringLiteral("with spaces.ppd"),
            QStringLiteral("-leading dash.ppd"), QStringLiteral("quotes \"double\" 'single'.ppd"),
            QStringLiteral("$HOME;*`id`.ppd"),   QStringLiteral("\u00e9.ppd")};
        AuthorizationRef ref = newReference(pkexec.roads());
        for (const QString& name : names) {
            const Execution run = execute(ref, "/bin/cp", encoded(copy.arguments(name)));
            QCOMPARE(run.status, 0);
            QCOMPARE(run.output, QByteArray());
            QFile installed(copy.destination(name));
            QVERIFY2(installed.open(QIODevice::ReadOnly), qPrintable(name));
            QCOMPARE(installed.readAll(), QByteArray("*PPD-Adobe: \"4.3\"\n"));
        }
        QCOMPARE(pkexec.calls().size(), 1);
        AuthorizationFree(ref, kAuthorizationFlagDestroyRights);
    }

    // A copy that fails: the tool's own message comes back on the stream.
    void theToolsMessagesShareItsStream()
    {
        FakePkexec pkexec;
        const privtest::AllowedCopy copy;
        QVERIFY(QFile::copy(copy.source(), copy.destination()));
        if (QProcess::execute(QStringLiteral("chattr"),
                              {QStringLiteral("+i"), copy.destination()}) != 0)
            QSKIP("cannot make a file immutable here");
        AuthorizationRef ref = newReference(pkexec.roads());
        const Execution run = execute(ref, "/bin/cp", encoded(copy.arguments()));
        QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("-i"), copy.destination()});
        QCOMPARE(run.status, 0);
        QVERIFY2(run.output.startsWith("cp: cannot "), run.output.constData());
        QVERIFY2(run.output.contains(QFile::encodeName(copy.destination())),
                 run.output.constData());
        AuthorizationFree(ref, kAuthorizationFlagDestroyRights);
    }

    // The helper runs nothing but the copy of a regular file into a PPD folder that only
    // root can change, and never writes through a link or into a folder.
    void onlyTheCopyRuns_data()
    {
        QTest::addColumn<QString>("tool");
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("prepare");
        const privtest::AllowedCopy shape;
        QTest::newRow("a shell") << "/bin/sh" << QStringList{"-c", "id"} << QString();
        QTest::newRow("the copy tool by another path")
            << "/usr/bin/../../bin/cp" << shape.arguments() << QString();
        QTest::newRow("other options") << "/bin/cp" << QStringList{"--version"} << QString();
        QTest::newRow("more operands")
            << "/bin/cp" << (QStringList{"-fp", "/etc/hostname"} + shape.arguments().mid(1))
            << QString();
        QTest::newRow("recursive")
            << "/bin/cp" << (QStringList{"-R"} + shape.arguments().mid(1)) << QString();
        QTest::newRow("relative source")
            << "/bin/cp" << QStringList{"-fp", "source.ppd", "DEST"} << QString();
        QTest::newRow("outside a PPD folder")
            << "/bin/cp" << QStringList{"-fp", "SOURCE", "/etc/x.ppd"} << QString();
        QTest::newRow("a link in the file's place")
            << "/bin/cp" << QStringList{"-fp", "SOURCE", "DEST"} << "link";
        QTest::newRow("a folder in the file's place")
            << "/bin/cp" << QStringList{"-fp", "SOURCE", "DEST"} << "folder";
        QTest::newRow("a PPD folder others can write")
            << "/bin/cp" << QStringList{"-fp", "SOURCE", "DEST"} << "writable";
    }

    void onlyTheCopyRuns()
    {
        QFETCH(QString, tool);
        QFETCH(QStringList, arguments);
        QFETCH(QString, prepare);
        FakePkexec pkexec;
        const privtest::AllowedCopy copy;
        const QString outside = copy.folder() + QStringLiteral("/../../../../../outside.txt");
        testsupport::writeFile(outside, "keep");
        for (QString& argument : arguments) {
            if (argument == QLatin1String("SOURCE"))
                argument = copy.source();
            else if (argument == QLatin1String("DEST"))
                argument = copy.destination();
        }
        if (prepare == QLatin1String("link"))
            QVERIFY(QFile::link(outside, copy.destination()));
        else if (prepare == QLatin1String("folder"))
            QVERIFY(QDir().mkdir(copy.destination()));
        else if (prepare == QLatin1String("writable"))
            QVERIFY(QFile::setPermissions(copy.folder(), QFile::Permissions(0x7777)));

        AuthorizationRef ref = newReference(pkexec.roads());
        QCOMPARE(execute(ref, QFile::encodeName(tool).constData(), encoded(arguments)).status,
                 -60031);
        QCOMPARE(QFileInfo(outside).size(), 4);
        const QFileInfo destination(copy.destination());
        if (prepare == QLatin1String("link"))
            QVERIFY(destination.isSymLink());
        else if (prepare == QLatin1String("folder"))
            QVERIFY(QDir(copy.destination()).isEmpty());
        else
            QVERIFY(!destination.exists());
        // The refusal leaves the helper serving the reference.
        QCOMPARE(
            execute(ref, "/bin/cp", encoded(copy.arguments(QStringLiteral("fine.ppd")))).status,
            prepare == QLatin1String("writable") ? -60031 : 0);
        QCOMPARE(pkexec.calls().size(), 1);
        AuthorizationFree(ref, kAuthorizationFlagDestroyRights);
    }

    void aHelperThatDiedIsAskedForAgain()
    {
        FakePkexec pkexec;
        AuthorizationRef ref = newReference(pkexec.roads());
        const privtest::AllowedCopy copy;
        const std::vector<QByteArray> command = encoded(copy.arguments());
        QCOMPARE(execute(ref, "/bin/cp", command).status, 0);
        const pid_t helper = pkexec.lastPid();
        QVERIFY(::kill(helper, SIGKILL) == 0);
        QTRY_VERIFY(privtest::processGone(helper));

        QCOMPARE(execute(ref, "/bin/cp", command).status, -60031);
        QCOMPARE(execute(ref, "/bin/cp", command).status, 0);
        QCOMPARE(pkexec.calls().size(), 2);
        AuthorizationFree(ref, kAuthorizationFlagDestroyRights);
    }

    void freeingTheReferenceEndsTheHelper()
    {
        FakePkexec pkexec;
        AuthorizationRef ref = newReference(pkexec.roads());
        QCOMPARE(execute(ref, "/bin/cp", encoded(privtest::AllowedCopy().arguments())).status, 0);
        const pid_t helper = pkexec.lastPid();
        QVERIFY(!privtest::processGone(helper));
        QCOMPARE(AuthorizationFree(ref, kAuthorizationFlagDestroyRights), 0);
        QTRY_VERIFY(privtest::processGone(helper));
    }

    // pkexec always names the user who asked; a helper told nothing it can read as a user
    // does not start, rather than open the source with root's rights.
    void aHelperNotToldWhoAskedDoesNotStart_data()
    {
        QTest::addColumn<QByteArray>("uid");
        QTest::addColumn<int>("status");
        QTest::newRow("the caller") << QByteArray::number(::getuid()) << 0;
        QTest::newRow("empty") << QByteArray() << -60031;
        QTest::newRow("not a number") << QByteArray("abc") << -60031;
        QTest::newRow("negative") << QByteArray("-1") << -60031;
        QTest::newRow("the id of no user") << QByteArray("4294967295") << -60031;
        QTest::newRow("beyond any id") << QByteArray("18446744073709551617") << -60031;
        QTest::newRow("a number and more") << QByteArray("0x") << -60031;
        QTest::newRow("a leading blank") << QByteArray(" 0") << -60031;
    }

    void aHelperNotToldWhoAskedDoesNotStart()
    {
        QFETCH(QByteArray, uid);
        QFETCH(int, status);
        FakePkexec pkexec;
        pkexec.actAs(uid);
        const privtest::AllowedCopy copy;
        AuthorizationRef ref = newReference(pkexec.roads());
        QCOMPARE(execute(ref, "/bin/cp", encoded(copy.arguments())).status, status);
        QCOMPARE(QFile::exists(copy.destination()), status == 0);
        AuthorizationFree(ref, kAuthorizationFlagDestroyRights);
    }

    // CUPS lists drivers one name a line: a name holding a control character is refused
    // by the copy, which says why on one line, and the helper goes on serving.
    void aNameWithAControlCharacterIsRefusedWithItsReason_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("written");
        QTest::newRow("a newline") << "two\nlines.ppd" << QByteArray("two\\nlines.ppd");
        QTest::newRow("a tab") << "tab\t.ppd" << QByteArray("tab\\t.ppd");
        QTest::newRow("a carriage return") << "cr\r.ppd" << QByteArray("cr\\x0d.ppd");
        QTest::newRow("an escape") << "\x1b[31mred.ppd" << QByteArray("\\x1b[31mred.ppd");
        QTest::newRow("delete") << "del\x7f.ppd" << QByteArray("del\\x7f.ppd");
    }

    void aNameWithAControlCharacterIsRefusedWithItsReason()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, written);
        FakePkexec pkexec;
        const privtest::AllowedCopy copy;
        AuthorizationRef ref = newReference(pkexec.roads());
        const Execution run = execute(ref, "/bin/cp", encoded(copy.arguments(name)));
        QCOMPARE(run.status, 0);
        QCOMPARE(run.output, "cp: cannot create regular file '" + QFile::encodeName(copy.folder()) +
                                 '/' + written + "': a control character in the name\n");
        QVERIFY(QDir(copy.folder()).isEmpty());
        QCOMPARE(execute(ref, "/bin/cp", encoded(copy.arguments())).status, 0);
        QVERIFY(QFile::exists(copy.destination()));
        AuthorizationFree(ref, kAuthorizationFlagDestroyRights);
    }

    // The program dies in the moment after it started the helper, while the test holds a
    // copy of the program's end of the channel: the helper must neither live on as root
    // for the holder nor carry out what the holder sends. The helper's parent is then
    // whoever took it in, so it must know its program by more than its parent.
    void theHelperEndsWhenTheProgramDiesAsItStarts()
    {
        const Subreaper subreaper;
        QVERIFY(subreaper.isSet());
        qputenv("PKEXEC_UID", QByteArray::number(::getuid()));
        const privtest::AllowedCopy copy;
        // From before the helper has run a line of its own to well after it said it runs.
        const long delaysUs[] = {0, 0, 5, 20, 100, 500, 2000, 50000};
        const int trials = 48;
        int handed = 0;
        int outlived = 0;
        int copied = 0;
        int ready = 0;
        qint64 longestMs = 0;
        for (int trial = 0; trial < trials; ++trial) {
            const EarlyDeath death = killTheProgramAsItStartsTheHelper(
                copy, delaysUs[size_t(trial) % std::size(delaysUs)]);
            handed += death.handed;
            outlived += death.outlived;
            copied += death.copied;
            ready += death.ready;
            longestMs = std::max(longestMs, death.livedMs);
        }
        qunsetenv("PKEXEC_UID");
        qInfo("%d trials: the helper outlived the program by a second in %d (at most by "
              "%lld ms), carried out the held channel's copy in %d, had said it runs in %d",
              trials, outlived, longestMs, copied, ready);
        QCOMPARE(handed, trials);
        QCOMPARE(outlived, 0);
        QCOMPARE(copied, 0);
        // The later deaths come after the helper has started: the watch ends it then.
        QVERIFY(ready > 0);
    }

    // The owner is another program that starts the helper and then waits; killing it
    // must take the helper along.
    void theHelperGoesWhenTheProgramIsKilled()
    {
        FakePkexec pkexec;
        const privtest::AllowedCopy copy;
        QProcess owner;
        owner.setProgram(QStringLiteral(PPD_HELPER_OWNER));
        owner.setArguments({QStringLiteral(PPD_FAKE_PKEXEC), QStringLiteral(PPD_HELPER_PATH),
                            copy.source(), copy.destination()});
        owner.start();
        QVERIFY(owner.waitForStarted());
        QVERIFY(owner.waitForReadyRead(10000));
        QCOMPARE(owner.readLine().trimmed(), QByteArray("helper runs"));
        const pid_t helper = pkexec.lastPid();
        QVERIFY(!privtest::processGone(helper));

        ::kill(pid_t(owner.processId()), SIGKILL);
        QVERIFY(owner.waitForFinished());
        QTRY_VERIFY_WITH_TIMEOUT(privtest::processGone(helper), 10000);
    }
};

PPD_TEST_MAIN(TestAuthorization)
#include "tst_authorization.moc"
