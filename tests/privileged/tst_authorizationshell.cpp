// The authorization shell with real tools: what one Poll reads and in which order it tells
// of it, what a start passes to the tool, and how runs end.

#include "PrivilegedTestSupport.h"
#include "core/TestApi.h"
#include "gui/Application.h"
#include "privileged/AuthorizationShell.h"
#include "support/PlayedFront.h"
#include "support/TestMain.h"
#include "support/TestSupport.h"
#include "system/ProcessManager.h"

#include <fcntl.h>
#include <optional>
#include <unistd.h>

using privtest::FakePkexec;

namespace {

// Records the events in the order they come, and the state they come in.
class RecordingShell : public AuthorizationShell
{
public:
    // Comes back in front as the window's run has it.
    explicit RecordingShell(const platform::ToolRoads* roads)
        : AuthorizationShell(ProcessManager::BringMeToFront, roads)
    {
    }

    // Appended to by the overrides below in the order the shell calls them; tests compare the
    // whole list and clear it between phases.
    QStringList events;

protected:
    void DataAvailable() override { events << QStringLiteral("DataAvailable"); }
    // Records whether IsLive() still holds at the call, so a test can tell that Completed runs
    // before the shell drops its live state.
    void Completed() override
    {
        events << (IsLive() ? QStringLiteral("Completed while live")
                            : QStringLiteral("Completed while idle"));
    }
    // Logs only the chunk's size: 2500 bytes that are already there show up as 1024, 1024 and 452.
    void PartialData(const QByteArray& chunk) override
    {
        events << QStringLiteral("PartialData %1").arg(chunk.size());
    }
};

// A repeating lowercase alphabet, so a lost or reordered chunk changes the bytes compared with
// buffer(); size 0 gives an empty array.
QByteArray patternOf(int size)
{
    QByteArray bytes(size, '\0');
    for (int i = 0; i < size; ++i)
        bytes[i] = char('a' + i % 26);
    return bytes;
}

// Polls until the run is over; a run that never ends fails the test instead of hanging it.
bool pollToTheEnd(AuthorizationShell& shell)
{
    // At most 200 polls with 10 ms waits between them, roughly two seconds before giving up on the
    // run.
    for (int i = 0; i < 200 && shell.IsLive(); ++i) {
        shell.Poll();
        // Waits only while the run is still live, so a run that ended on this Poll returns at
        // once.
        if (shell.IsLive())
            QTest::qWait(10);
    }
    return !shell.IsLive();
}

} // namespace

class TestAuthorizationShell : public QObject
{
    Q_OBJECT

private slots:
    // Tools started by the tests inherit this variable, so their output does not depend on the
    // machine's language settings.
    void initTestCase() { qputenv("LC_ALL", "C"); }

    // Each test gets fresh tools and a fresh front; the front starts active, and tests that count
    // bring-to-front calls make it inactive first.
    void init()
    {
        m_tools.emplace();
        m_front.emplace();
        m_front->setActive(true);
    }

    void cleanup()
    {
        m_tools.reset();
        m_front.reset();
    }

    // Output already there when the tool has ended is read in one Poll, 1024 bytes at a
    // time, with one yield per read besides the eight of bringing the program to front.
    void onePollReadsWhatIsThere_data()
    {
        QTest::addColumn<int>("size");
        QTest::addColumn<QStringList>("events");
        QTest::addColumn<int>("reads");
        const QString done = QStringLiteral("Completed while live");
        const QString data = QStringLiteral("DataAvailable");
        // With no output, the single read finds the end at once: no PartialData, and no
        // DataAvailable because the buffer stays empty.
        QTest::newRow("nothing") << 0 << QStringList{done} << 1;
        // A read shorter than 1024 bytes is the last one, so three bytes take one read; events
        // come per chunk, then Completed, then DataAvailable.
        QTest::newRow("three bytes") << 3 << QStringList{"PartialData 3", done, data} << 1;
        // A full 1024-byte read cannot show the end, so a second read is needed: 1024 bytes cost
        // two reads.
        QTest::newRow("exactly one chunk")
            << 1024 << QStringList{"PartialData 1024", done, data} << 2;
        // 2500 = 1024 + 1024 + 452; the third, short read ends the run, so there are three reads.
        QTest::newRow("three chunks")
            << 2500
            << QStringList{"PartialData 1024", "PartialData 1024", "PartialData 452", done, data}
            << 3;
    }

    void onePollReadsWhatIsThere()
    {
        QFETCH(int, size);
        QFETCH(QStringList, events);
        QFETCH(int, reads);
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("output"));
        testsupport::writeFile(file, patternOf(size));

        RecordingShell shell(m_tools->roads());
        QVERIFY(shell.AuthorizeAndExecuteArray(QStringLiteral("/bin/cat"), {file}));
        QVERIFY(shell.IsLive());
        // Waits until the tool has hung up, so all of its output is there before the single Poll.
        QVERIFY(privtest::waitForHangUp(shell.file()));

        const long yields = framework::test::yieldCount();
        shell.Poll();
        QCOMPARE(shell.events, events);
        // One yield per read plus the eight of bringing the program to front; for 2500 bytes that
        // is 3 + 8 = 11.
        QCOMPARE(framework::test::yieldCount() - yields, long(reads + 8));
        QVERIFY(!shell.IsLive());
        // The chunks passed to PartialData are also kept whole in the buffer.
        QCOMPARE(shell.buffer(), patternOf(size));
    }

    // Left in the buffer, output is announced again at every Poll, also while idle, and a
    // new start adds to it; ReadAll takes it all once.
    void theBufferWaitsForReadAll()
    {
        RecordingShell shell(m_tools->roads());
        QVERIFY(shell.AuthorizeAndExecuteArray(QStringLiteral("/bin/echo"), {"abc"}));
        QVERIFY(pollToTheEnd(shell));
        shell.events.clear();
        // With the window made inactive, the bring-to-front count below shows exactly one by the
        // end of this Poll.
        m_front->setActive(false);
        shell.Poll();
        // The run is already over, yet the unread buffer is announced again, with no Completed
        // this time.
        QCOMPARE(shell.events, QStringList{"DataAvailable"});
        QCOMPARE(m_front->broughtForward(), 1);

        // The second run adds to the unread "abc\n" rather than replacing it.
        QVERIFY(shell.AuthorizeAndExecuteArray(QStringLiteral("/bin/echo"), {"def"}));
        QVERIFY(pollToTheEnd(shell));
        QCOMPARE(shell.ReadAll(), QByteArray("abc\ndef\n"));
        // ReadAll empties the buffer, so a second call gets nothing.
        QCOMPARE(shell.ReadAll(), QByteArray());
        shell.events.clear();
        shell.Poll();
        // An idle shell with an empty buffer reports nothing at all.
        QVERIFY(shell.events.isEmpty());
    }

    void noOutputYetKeepsTheRunGoing()
    {
        RecordingShell shell(m_tools->roads());
        // The tool sleeps before it writes, so the first Poll finds no output yet.
        QVERIFY(shell.AuthorizeAndExecuteArray(QStringLiteral("/bin/sh"),
                                               {"-c", "sleep 0.3; echo late"}));
        shell.Poll();
        QVERIFY(shell.events.isEmpty());
        QVERIFY(shell.IsLive());
        // "Nothing yet" is neither an error nor the end of the run.
        QCOMPARE(shell.ErrorNumber(), 0);
        QVERIFY(privtest::waitForHangUp(shell.file()));
        shell.Poll();
        QCOMPARE(shell.buffer(), QByteArray("late\n"));
        QVERIFY(!shell.IsLive());
    }

    void arguments_data()
    {
        QTest::addColumn<QString>("tool");
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QByteArray>("output");
        const QString printf = QStringLiteral("/usr/bin/printf");
        // echo with no arguments still prints its line feed.
        QTest::newRow("no arguments at all")
            << QStringLiteral("/bin/echo") << QStringList{} << QByteArray("\n");
        // Each list element reaches the tool as one argument, with no splitting on blanks.
        QTest::newRow("spaces stay inside one argument")
            << printf << QStringList{"<%s>", "a b", " two  spaces "}
            << QByteArray("<a b>< two  spaces >");
        QTest::newRow("quotes are plain characters")
            << printf << QStringList{"<%s>", "\"double\"", "'single'", "back\\slash"}
            << QByteArray("<\"double\"><'single'><back\\slash>");
        QTest::newRow("leading dashes stay arguments")
            << printf << QStringList{"<%s>", "-fp", "--", "-"} << QByteArray("<-fp><--><->");
        QTest::newRow("an empty argument is kept")
            << printf << QStringList{"<%s>", "", "x", ""} << QByteArray("<><x><>");
        QTest::newRow("no shell expands anything")
            << printf << QStringList{"<%s>", "$HOME", "*", "`id`", "; echo no"}
            << QByteArray("<$HOME><*><`id`><; echo no>");
        // The text reaches the tool encoded as UTF-8, which printf passes through byte for byte.
        QTest::newRow("text beyond ASCII")
            << printf << QStringList{"<%s>", "é ü"} << QByteArray("<\xc3\xa9 \xc3\xbc>");
        // The argument travels as a C string, so it ends at the NUL and only "ab" arrives.
        QTest::newRow("a NUL cuts the argument")
            << printf << QStringList{"<%s>", QString::fromUtf8("ab\0cd", 5)} << QByteArray("<ab>");
    }

    void arguments()
    {
        QFETCH(QString, tool);
        QFETCH(QStringList, args);
        QFETCH(QByteArray, output);
        RecordingShell shell(m_tools->roads());
        const long yields = framework::test::yieldCount();
        QVERIFY(shell.AuthorizeAndExecuteArray(tool, args));
        // A start costs one yield per argument plus the eight of bringing to front, so "no
        // arguments at all" costs exactly 8.
        QCOMPARE(framework::test::yieldCount() - yields, long(args.size() + 8));
        QVERIFY(pollToTheEnd(shell));
        QCOMPARE(shell.ReadAll(), output);
    }

    void writeReachesTheTool()
    {
        RecordingShell shell(m_tools->roads());
        // head -n 1 prints the first line of its input and exits.
        QVERIFY(shell.AuthorizeAndExecuteArray(QStringLiteral("/usr/bin/head"), {"-n", "1"}));
        shell.Write("ab");
        // Write sends bytes as they are and WriteLine adds a line feed, so "ab" and "cd" form the
        // single line "abcd".
        shell.WriteLine("cd");
        shell.Write("not read: after the line feed");
        QVERIFY(pollToTheEnd(shell));
        QCOMPARE(shell.ReadAll(), QByteArray("abcd\n"));
        // Idle: there is no stream to write to.
        shell.WriteLine("ignored");
        QVERIFY(!shell.IsLive());
    }

    void writingToAToolThatHasEndedIsHarmless()
    {
        RecordingShell shell(m_tools->roads());
        QVERIFY(shell.AuthorizeAndExecuteArray(QStringLiteral("/bin/true"), {}));
        QVERIFY(privtest::waitForHangUp(shell.file()));
        // The tool has already ended, and the write comes before the Poll that would notice it.
        shell.WriteLine("nobody reads this");
        QVERIFY(pollToTheEnd(shell));
        // The run still ends the usual way, with Completed as its last event.
        QCOMPARE(shell.events.last(), QStringLiteral("Completed while live"));
    }

    void errorOutputSharesTheStream()
    {
        RecordingShell shell(m_tools->roads());
        QVERIFY(shell.AuthorizeAndExecuteArray(QStringLiteral("/bin/sh"),
                                               {"-c", "echo out; echo err >&2; echo out2"}));
        QVERIFY(pollToTheEnd(shell));
        // The tool's error output goes into the same stream as its standard output, in the order
        // the shell wrote them.
        QCOMPARE(shell.ReadAll(), QByteArray("out\nerr\nout2\n"));
    }

    // A read that fails for a reason other than "nothing yet" ends the run as the end of
    // the output would; otherwise the run would stay live for ever.
    void aFailingReadEndsTheRun_data()
    {
        QTest::addColumn<bool>("descriptorBroken");
        // sleep never reads its input; once it exits, a read on the stream fails with a connection
        // reset instead of reporting the end.
        QTest::newRow("tool gone with input unread (connection reset)") << false;
        QTest::newRow("stream that can never be read again") << true;
    }

    void aFailingReadEndsTheRun()
    {
        QFETCH(bool, descriptorBroken);
        RecordingShell shell(m_tools->roads());
        if (descriptorBroken) {
            QVERIFY(shell.AuthorizeAndExecuteArray(QStringLiteral("/bin/cat"), {}));
            // Every read of a folder fails with EISDIR, now and later.
            const int folder = ::open("/", O_RDONLY | O_DIRECTORY);
            // dup2 puts the folder behind the stream's descriptor, so every later read through
            // shell.file() fails.
            QVERIFY(::dup2(folder, fileno(shell.file())) >= 0);
            ::close(folder);
        } else {
            QVERIFY(shell.AuthorizeAndExecuteArray(QStringLiteral("/bin/sleep"), {"0.2"}));
            shell.WriteLine("never read");
            QVERIFY(privtest::waitForHangUp(shell.file()));
        }
        shell.Poll();
        // The failed read gives only Completed; nothing was read, so there is no PartialData and
        // no DataAvailable.
        QCOMPARE(shell.events, QStringList{"Completed while live"});
        QVERIFY(!shell.IsLive());
    }

    void aToolThatCannotStart()
    {
        RecordingShell shell(m_tools->roads());
        m_front->setActive(false);
        // The start fails at once and returns false, so there is no run to poll.
        QVERIFY(!shell.AuthorizeAndExecuteArray(QStringLiteral("/nonexistent/tool"), {"x"}));
        QCOMPARE(shell.ErrorNumber(), -60031);
        QVERIFY(!shell.IsLive());
        // Even a failed start brings the program back to front, once.
        QCOMPARE(m_front->broughtForward(), 1);
    }

    // The user's cancel is no error: false with ErrorNumber 0, the program back in front.
    void aCancelledDialog()
    {
        // The fake pkexec in "dismiss" mode plays a user closing the dialog.
        FakePkexec pkexec(QStringLiteral("dismiss"));
        const privtest::AllowedCopy copy;
        RecordingShell shell(pkexec.roads());
        m_front->setActive(false);
        QVERIFY(!shell.AuthorizeAndExecuteArray(QStringLiteral("/bin/cp"), copy.arguments()));
        QCOMPARE(shell.ErrorNumber(), 0);
        QVERIFY(!shell.IsLive());
        QCOMPARE(m_front->broughtForward(), 1);

        // Nothing is remembered of the cancel: the next start asks again.
        pkexec.setMode(QStringLiteral("grant"));
        // Granting now works only because nothing was kept from the cancel; the fake is asked a
        // second time.
        QVERIFY(shell.AuthorizeAndExecuteArray(QStringLiteral("/bin/cp"), copy.arguments()));
        QVERIFY(pollToTheEnd(shell));
        QCOMPARE(shell.ReadAll(), QByteArray());
        QVERIFY(QFile::exists(copy.destination()));
        // Two calls in all: the dismissed one and the granted one.
        QCOMPARE(pkexec.calls().size(), 2);
    }

    void theReferenceIsMadeOnceAndKept()
    {
        // Counts the requests for a new reference made through the tools' hook.
        int asked = 0; // how many references were asked for
        m_tools->setOnCreate([&asked] {
            // The first request fails, so the shell has to ask again on its next start.
            return ++asked == 1 ? OSStatus(errAuthorizationInternal) : errAuthorizationSuccess;
        });
        RecordingShell shell(m_tools->roads());
        m_front->setActive(false);
        QVERIFY(!shell.AuthorizeAndExecuteArray(QStringLiteral("/bin/true"), {}));
        // The failed reference shows up as -60008, the internal error code.
        QCOMPARE(shell.ErrorNumber(), -60008);
        QVERIFY(!shell.authRef());
        // Without a reference no tool is started, so nothing brings the program to front.
        QVERIFY2(m_front->broughtForward() == 0, "no tool, so no dialog");

        QCOMPARE(asked, 1);
        // The second start asks for a reference again, because the failed attempt left none.
        QVERIFY(shell.AuthorizeAndExecuteArray(QStringLiteral("/bin/true"), {}));
        const AuthorizationRef first = shell.authRef();
        QVERIFY(first);
        QVERIFY(pollToTheEnd(shell));
        QVERIFY(shell.AuthorizeAndExecuteArray(QStringLiteral("/bin/true"), {}));
        QVERIFY(pollToTheEnd(shell));
        // Later starts reuse the reference they already hold, which is why the count stays at 2.
        QCOMPARE(shell.authRef(), first);
        QCOMPARE(asked, 2);

        // Called directly here; afterwards no reference remains.
        shell.Destructor();
        QVERIFY(!shell.authRef());
    }

private:
    // Held in optionals so that init can build new ones and cleanup can destroy them between
    // tests.
    std::optional<privtest::ToolsRunDirectly> m_tools;
    std::optional<testsupport::PlayedFront> m_front;
};

PPD_TEST_MAIN_WITH(TestAuthorizationShell, framework::Application application)
#include "tst_authorizationshell.moc"
