// Privileged commands through the shared shell: the whole output comes back and reaches
// the log, failures are told, one command runs at a time, and the wait sleeps.

#include "PrivilegedTestSupport.h"
#include "core/FolderItem.h"
#include "core/TestApi.h"
#include "privileged/Authorized.h"
#include "privileged/Hooks.h"
#include "support/TestMain.h"
#include "support/TestSupport.h"

#include <QTimer>

#include <optional>
#include <unistd.h>

using privtest::FakePkexec;

namespace {

// Uppercase letters repeating, so a lost or reordered chunk of the 2500-byte output changes what
// is compared.
QByteArray patternOf(int size)
{
    QByteArray bytes(size, '\0');
    for (int i = 0; i < size; ++i)
        bytes[i] = char('A' + i % 26);
    return bytes;
}

} // namespace

class TestAuthorized : public QObject
{
    Q_OBJECT

    QTemporaryDir m_folder;
    // Rebuilt for every test in init, so no test sees another's roads.
    std::optional<privtest::ToolsRunDirectly> m_tools;
    testsupport::MessageBoxRecorder m_boxes;

    // The log the commands write to, handed in as the installation run hands in its own.
    QByteArray m_log;
    // Puts the hooks in place for the commands for as long as it lives; it is reset before m_tools
    // because it holds that object's roads.
    std::optional<Authorized::UseHooks> m_hooks;

    // Returns a copy, so a test can keep the text from before a command and compare against it
    // afterwards.
    QByteArray logText() const { return m_log; }
    // The hooks the commands of a test run with: the log above, and the given roads.
    Authorized::Hooks hooks(const platform::ToolRoads* roads)
    {
        // Every write a command makes to the log is appended to m_log, which is never cleared;
        // tests therefore compare only what was added.
        return {[this](const QByteArray& text) { m_log += text; }, {}, roads};
    }

private slots:
    void initTestCase()
    {
        // The copy tool then writes its complaint in English with plain quotes, the exact text the
        // "copy tool's own complaint" row expects.
        qputenv("LC_ALL", "C");
        framework::setApplicationFolder(m_folder.path());
        framework::setBootVolumeRoot(m_folder.path() + QStringLiteral("/volume"));
        testsupport::writeFile(m_folder.filePath(QStringLiteral("PPDs/a.ppd")), "*PPD-Adobe\n");
        // 2500 bytes, more than two chunks, for the "several chunks" row.
        testsupport::writeFile(m_folder.filePath(QStringLiteral("output")), patternOf(2500));
    }

    void init()
    {
        // Boxes are cleared for each test, so every test counts only its own.
        m_boxes.clear();
        m_tools.emplace();
        m_hooks.emplace(hooks(m_tools->roads()));
    }
    // Hooks go first because they point into the tools' roads.
    void cleanup()
    {
        m_hooks.reset();
        m_tools.reset();
    }

    void errorString_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("text");
        // The text is the code, a comma and the message; only the success message has no full
        // stop.
        QTest::newRow("success, without a full stop")
            << 0 << "0, The operation completed successfully";
        QTest::newRow("invalid set") << -60001 << "-60001, The set parameter is invalid.";
        QTest::newRow("invalid reference")
            << -60002 << "-60002, The authorization parameter is invalid.";
        QTest::newRow("invalid tag") << -60003 << "-60003, The tag parameter is invalid.";
        QTest::newRow("invalid pointer")
            << -60004 << "-60004, The authorizedRights parameter is invalid.";
        QTest::newRow("denied") << -60005 << "-60005, The authorization was denied.";
        QTest::newRow("cancelled")
            << -60006 << "-60006, The authorization was cancelled by the user.";
        QTest::newRow("no interaction")
            << -60007
            << "-60007, The authorization was denied since no user interaction was possible.";
        QTest::newRow("internal") << -60008 << "-60008, Something else went wrong.";
        QTest::newRow("externalize") << -60009 << "-60009, authorization externalization denied.";
        QTest::newRow("internalize") << -60010 << "-60010, authorization internalization denied.";
        QTest::newRow("flags") << -60011 << "-60011, invalid option flag(s).";
        QTest::newRow("tool cannot run") << -60031 << "-60031, cannot execute privileged tool.";
        QTest::newRow("tool environment") << -60032 << "-60032, privileged tool environment error.";
        QTest::newRow("bad address") << -60033 << "-60033, invalid socket address requested.";
        // A code without an entry gives the number alone.
        QTest::newRow("outside the table: number alone") << 1 << "1";
        // -60020 lies between -60011 and -60031, so it has no text.
        QTest::newRow("in the gap of the table") << -60020 << "-60020";
        QTest::newRow("another system's code") << -43 << "-43";
    }

    void errorString()
    {
        QFETCH(int, code);
        QFETCH(QString, text);
        QCOMPARE(Authorized::errorString(code), text);
    }

    void reportargs_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("text");
        // No arguments give an empty string.
        QTest::newRow("none") << QStringList{} << "";
        QTest::newRow("one, without a blank") << QStringList{"-fp"} << "\"-fp\"";
        QTest::newRow("a copy command") << QStringList{"-fp", "/a b/x.ppd", "/c/x.ppd"}
                                        << "\"-fp\" \"/a b/x.ppd\" \"/c/x.ppd\"";
        // Each argument is wrapped in double quotes and joined with single blanks; quotes inside
        // are left as they are, so the text can be ambiguous.
        QTest::newRow("quotes inside are not escaped")
            << QStringList{"say \"hi\"", ""} << "\"say \"hi\"\" \"\"";
    }

    void reportargs()
    {
        QFETCH(QStringList, args);
        QFETCH(QString, text);
        const long yields = framework::test::yieldCount();
        QCOMPARE(Authorized::reportargs(args), text);
        // One yield per argument, none for the joining.
        QCOMPARE(framework::test::yieldCount() - yields, long(args.size()));
    }

    void outputComesBackWholeAndReachesTheLog_data()
    {
        QTest::addColumn<QString>("tool");
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QByteArray>("output");
        QTest::newRow("nothing") << "/bin/true" << QStringList{} << QByteArray();
        QTest::newRow("three bytes")
            << "/usr/bin/printf" << QStringList{"abc"} << QByteArray("abc");
        QTest::newRow("several chunks")
            << "/bin/cat" << QStringList{m_folder.filePath(QStringLiteral("output"))}
            << patternOf(2500);
        // The tool's complaint on its error output counts as output, so it is both returned and
        // logged.
        QTest::newRow("the copy tool's own complaint")
            << "/bin/cp" << QStringList{"-fp", "/nonexistent/source", "/nonexistent/dest"}
            << QByteArray(
                   "/bin/cp: cannot stat '/nonexistent/source': No such file or directory\n");
    }

    void outputComesBackWholeAndReachesTheLog()
    {
        QFETCH(QString, tool);
        QFETCH(QStringList, args);
        QFETCH(QByteArray, output);
        const QByteArray before = logText();
        QCOMPARE(Authorized::execPrivileged(tool, args), output);
        // The log gets exactly the returned output, nothing more.
        QCOMPARE(logText(), before + output);
        QVERIFY(m_boxes.texts().isEmpty());
    }

    void aToolThatCannotStartIsTold()
    {
        const QByteArray before = logText();
        // A tool that cannot start returns an abort text instead of output.
        QCOMPARE(Authorized::execPrivileged(QStringLiteral("/nonexistent/tool"), {}),
                 QByteArray("Aborted due to error -60031, cannot execute privileged tool."));
        // The user is also told in a box, under the code's full text.
        QCOMPARE(m_boxes.texts(),
                 QStringList{"auth.errorNumber -60031, cannot execute privileged tool."});
        // The failure message goes to the box, not to the log.
        QCOMPARE(logText(), before);
    }

    // The cancel says nothing and is not remembered; once granted, the rights serve every
    // later command of the run.
    void aCancelIsQuietAndTheGrantServesLaterCommands()
    {
        FakePkexec pkexec(QStringLiteral("dismiss"));
        // For this scope, the commands go through the fake pkexec instead of running the tools
        // directly.
        const Authorized::UseHooks throughPkexec(hooks(pkexec.roads()));
        const privtest::AllowedCopy copy;
        // The cancelled command returns empty output, shows no box and copies nothing.
        QCOMPARE(Authorized::execPrivileged(QStringLiteral("/bin/cp"), copy.arguments()),
                 QByteArray());
        QVERIFY(m_boxes.texts().isEmpty());
        QVERIFY(!QFile::exists(copy.destination()));

        pkexec.setMode(QStringLiteral("grant"));
        for (int i = 0; i < 3; ++i) {
            const QString name = QStringLiteral("copy %1.ppd").arg(i);
            QCOMPARE(Authorized::execPrivileged(QStringLiteral("/bin/cp"), copy.arguments(name)),
                     QByteArray());
            QVERIFY(QFile::exists(copy.destination(name)));
        }
        // One dismissed call and one granted call; the grant then served the other two copies
        // without asking again.
        QCOMPARE(pkexec.calls().size(), 2);
        QVERIFY(m_boxes.texts().isEmpty());
    }

    // A command asked for while another one waits starts nothing and says so; the first
    // one's output stays whole.
    void aSecondCommandDuringAWaitIsRefused()
    {
        const QByteArray before = logText();
        QByteArray nested;
        // Fires 100 ms in, while the first command is still waiting for its tool, so the wait must
        // process timers.
        QTimer::singleShot(100, [&nested] {
            nested = Authorized::execPrivileged(QStringLiteral("/usr/bin/printf"), {"second"});
        });
        const QByteArray first = Authorized::execPrivileged(
            QStringLiteral("/bin/sh"), {"-c", "printf one; sleep 0.4; printf two"});
        QCOMPARE(first, QByteArray("onetwo"));
        // The nested call is refused with the still-running text instead of starting a second
        // tool.
        QCOMPARE(nested, QByteArray(Authorized::CommandStillRunning));
        // The refusal is also shown in one box.
        QCOMPARE(m_boxes.texts().size(), 1);
        // The refused command adds nothing to the log, and the first output is not cut by it.
        QCOMPARE(logText(), before + "onetwo");

        // Once the first command is done, new commands are accepted again.
        QCOMPARE(Authorized::execPrivileged(QStringLiteral("/usr/bin/printf"), {"third"}),
                 QByteArray("third"));
    }

    // Waiting for a quiet tool sleeps until the stream has something to say: a handful of
    // wake-ups, where polling flat out would make many thousands of yields.
    void theWaitSleepsUntilTheToolSpeaks()
    {
        const long yields = framework::test::yieldCount();
        QCOMPARE(Authorized::execPrivileged(QStringLiteral("/bin/sleep"), {"0.5"}), QByteArray());
        const long made = framework::test::yieldCount() - yields;
        // Half a second of flat-out polling would make many thousands of yields, so this bound
        // shows that the wait blocks instead.
        QVERIFY2(made < 1000, qPrintable(QStringLiteral("%1 yields").arg(made)));
    }
};

PPD_TEST_MAIN(TestAuthorized)
#include "tst_authorized.moc"
