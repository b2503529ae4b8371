// The installation run with the real copy tool: its outcome, the reasons it could not
// start, copies that fail and the line each failure gets, entries that change during a run,
// and, through the window, pressing again or quitting while a run is under way.

#include "InstallerTestMain.h"
#include "core/EventLoop.h"
#include "core/FolderItem.h"
#include "core/MessageBox.h"
#include "core/TestApi.h"
#include "gui/Controls.h"
#include "installation/Installation.h"
#include "installer/Window1.h"
#include "platform/ToolRoads.h"
#include "privileged/Hooks.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <functional>
#include <optional>
#include <unistd.h>

using testsupport::gzip;
using testsupport::ppd;
using testsupport::writeFile;

namespace {

const QString Added = QStringLiteral("These PPDs were added:");
const QString Replaced = QStringLiteral("These PPDs were replaced with versions from the CD:");
const QString Unchanged =
    QStringLiteral("These PPDs match the versions on the CD and were not changed:");
const QString Failed = QStringLiteral("These PPDs could not be installed:");
const QString NoneAdded = QStringLiteral("No PPDs were added.");
const QString NoneReplaced = QStringLiteral("No PPDs were replaced.");

// An outcome's four lists, in the order the report gives them.
using Lists = QList<QStringList>;
Lists listsOf(const installation::RunResult& result)
{
    if (!result)
        return {};
    return {result->added, result->replaced, result->unchanged, result->failed};
}

bool mount(const QStringList& arguments, const QString& program = QStringLiteral("mount"))
{
    QProcess process;
    process.start(program, arguments);
    return process.waitForFinished(10000) && process.exitStatus() == QProcess::NormalExit &&
           process.exitCode() == 0;
}

QByteArray contentOf(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

} // namespace

class TestInstallation : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_folder;
    // The roads the copies take, handed in around each case.
    platform::ToolRoads m_roads;
    std::optional<Authorized::UseHooks> m_roadsInUse;
    QStringList m_boxes;
    std::function<void(const QString&)> m_onBox;

    QString ppds() const { return m_folder->path() + QStringLiteral("/PPDs"); }
    QString volume() const { return m_folder->path() + QStringLiteral("/volume"); }
    QString system() const { return volume() + QStringLiteral("/usr/share/cups/model"); }

    static QByteArray log()
    {
        return qobject_cast<framework::EditField*>(
                   Window1::accessor()->control(QStringLiteral("EditFieldLog")))
            ->Text();
    }

    // What the copy tool wrote during the last run, and the run's own log lines.
    QByteArray m_toolOutput;
    QStringList m_lines;

    // Runs an installation with no window and returns its outcome.
    installation::RunResult install()
    {
        m_toolOutput.clear();
        m_lines.clear();
        installation::RunView view;
        view.toolOutput = [this](const QByteArray& text) { m_toolOutput += text; };
        view.logLine = [this](const QString& line) { m_lines.append(line); };
        view.tell = [this](const QString& text) { box(text); };
        view.started = [](int) {};
        view.fileDone = [] {};
        return installation::run(installation::Mode::Install, view);
    }

    // The report the window's run added to its log: its lines from the first heading on,
    // or none when the run did not get to its report.
    QStringList installInTheWindow()
    {
        const QByteArray before = log();
        Window1::accessor()->install();
        const QByteArray added = log().mid(before.size());
        qsizetype start = added.lastIndexOf(Added.toUtf8() + '\r');
        if (start < 0)
            start = added.lastIndexOf(NoneAdded.toUtf8() + '\r');
        if (start < 0)
            return {};
        QStringList lines = QString::fromUtf8(added.mid(start)).split(QLatin1Char('\r'));
        lines.removeLast();
        return lines;
    }

    // The run's lines that say why a file was not installed.
    QStringList failureLines() const
    {
        return m_lines.filter(QStringLiteral(" was not installed: "));
    }

    void box(const QString& text)
    {
        m_boxes.append(text);
        if (m_onBox)
            m_onBox(text);
    }

    // Shows the boxes of the whole test case to box(); asks no questions.
    struct Boxes : framework::Presenter
    {
        explicit Boxes(TestInstallation* test) : m_test(test) {}
        void messageBox(const QString& text) override { m_test->box(text); }
        int question(const QString&, const QStringList&) override { return -1; }
        TestInstallation* m_test;
    } m_presenter{this};

private slots:
    void initTestCase() { framework::setPresenter(&m_presenter); }

    // Every case gets its own folders and a window opened on them.
    void init()
    {
        m_folder = std::make_unique<QTemporaryDir>();
        QVERIFY(QDir().mkpath(ppds()));
        QVERIFY(QDir().mkpath(system()));
        testsupport::useSandbox(m_folder->path());
        framework::test::resetState();
        // As any user the copies go the way they go as root, into this scratch volume.
        m_roads = {};
        m_roads.road = platform::ToolRoads::Road::Direct;
        m_roadsInUse.emplace(Authorized::Hooks{{}, {}, &m_roads});
        m_onBox = {};
        m_boxes.clear();
    }

    void cleanup()
    {
        delete framework::Window::find<Window1>();
        m_roadsInUse.reset();
    }

    // The report in the window's log is what the user reads.
    void firstRunAddsAndSecondRunFindsEverythingUnchanged()
    {
        const QStringList names = {QStringLiteral("-dash.ppd"), QStringLiteral("A Printer.ppd"),
                                   QStringLiteral("b.PPD"), QStringLiteral("caf\u00e9 \"q\".ppd"),
                                   QStringLiteral("with:colon.ppd")};
        for (const QString& name : names)
            writeFile(ppds() + QLatin1Char('/') + name, ppd(name.toUtf8()));
        writeFile(ppds() + QStringLiteral("/notes.txt"), "not a PPD");

        Window1::accessor();
        QStringList expected = {Added};
        for (const QString& name : names)
            expected.append(QStringLiteral("    ") + name);
        expected.append(NoneReplaced);
        QCOMPARE(installInTheWindow(), expected);
        for (const QString& name : names)
            QCOMPARE(contentOf(system() + QLatin1Char('/') + name),
                     contentOf(ppds() + QLatin1Char('/') + name));
        QVERIFY(!QFile::exists(system() + QStringLiteral("/notes.txt")));

        expected = {NoneAdded, NoneReplaced, Unchanged};
        for (const QString& name : names)
            expected.append(QStringLiteral("    ") + name);
        QCOMPARE(installInTheWindow(), expected);
        QVERIFY(m_boxes.isEmpty());
    }

    void newChangedIdenticalAndCaseOnly()
    {
        writeFile(ppds() + QStringLiteral("/case.ppd"), ppd("Model"));
        writeFile(system() + QStringLiteral("/case.ppd"), ppd("MODEL"));
        writeFile(ppds() + QStringLiteral("/changed.ppd"), ppd("New"));
        writeFile(system() + QStringLiteral("/changed.ppd"), ppd("Old"));
        writeFile(ppds() + QStringLiteral("/new.ppd"), ppd("Fresh"));
        writeFile(ppds() + QStringLiteral("/same.ppd"), ppd("Same"));
        writeFile(system() + QStringLiteral("/same.ppd"), ppd("Same"));

        QCOMPARE(listsOf(install()),
                 (Lists{{"new.ppd"}, {"case.ppd", "changed.ppd"}, {"same.ppd"}, {}}));
        for (const char* name : {"/case.ppd", "/changed.ppd", "/new.ppd"})
            QCOMPARE(contentOf(system() + QLatin1String(name)),
                     contentOf(ppds() + QLatin1String(name)));
    }

    // The window shows the reason as a message box and writes nothing to its log.
    void fatalMessagesInTheirOrder()
    {
        const QStringList reasons = {
            QStringLiteral("Fatal installer error: the input PPDs folder contained no PPD files. "
                           "No PPDs were installed."),
            QStringLiteral("Fatal installer error: the OS X PPDs folder was not found. No PPDs "
                           "were installed."),
            QStringLiteral("Fatal installer error: the input PPDs folder not found. No PPDs were "
                           "installed.")};
        writeFile(ppds() + QStringLiteral("/readme.txt"), "no PPD here");
        Window1::accessor();
        const QByteArray before = log();
        m_boxes.clear();
        QStringList returned;
        const auto stopped = [&] {
            const installation::RunResult result = install();
            returned.append(result ? QStringLiteral("<ran>") : result.error().reason);
            QVERIFY(installInTheWindow().isEmpty());
        };
        stopped();
        QVERIFY(QDir(volume() + QStringLiteral("/usr")).removeRecursively());
        stopped();
        QVERIFY(QDir(ppds()).removeRecursively());
        stopped();
        QCOMPARE(returned, reasons);
        QCOMPARE(m_boxes, reasons);
        QVERIFY(m_lines.isEmpty());
        QCOMPARE(log(), before);
    }

    // A folder or a link where the file should go is not written through.
    void folderOrLinkInTheFilesPlaceIsNotOverwritten()
    {
        writeFile(ppds() + QStringLiteral("/folder.ppd"), ppd("Folder"));
        writeFile(ppds() + QStringLiteral("/link.ppd"), ppd("Link"));
        writeFile(ppds() + QStringLiteral("/plain.ppd"), ppd("Plain"));
        QVERIFY(QDir().mkpath(system() + QStringLiteral("/folder.ppd")));
        const QString outside = m_folder->path() + QStringLiteral("/outside.txt");
        writeFile(outside, "keep me");
        QVERIFY(QFile::link(outside, system() + QStringLiteral("/link.ppd")));

        const installation::RunResult result = install();
        QCOMPARE(listsOf(result), (Lists{{"plain.ppd"}, {}, {}, {"folder.ppd", "link.ppd"}}));
        QCOMPARE(failureLines(),
                 (QStringList{"folder.ppd was not installed: a folder or a link is in its place",
                              "link.ppd was not installed: a folder or a link is in its place"}));
        QCOMPARE(contentOf(outside), QByteArray("keep me"));
        QVERIFY(QDir(system() + QStringLiteral("/folder.ppd")).isEmpty());
        QCOMPARE(m_boxes.size(), 1);
        QVERIFY2(m_boxes.first().startsWith(QStringLiteral("Unable to open ")),
                 qPrintable(m_boxes.first()));
    }

    // A name with a line feed or a tab in it keeps to its one line of the log and of the
    // report, written out; the outcome keeps the name exact.
    void controlCharactersInNamesStayOnTheirLine()
    {
        const QString name = QStringLiteral("two\nlines\t.ppd");
        writeFile(ppds() + '/' + name, ppd("Two lines"));
        QVERIFY(QDir().mkpath(system() + '/' + name));

        const installation::RunResult result = install();
        QCOMPARE(listsOf(result), (Lists{{}, {}, {}, {name}}));
        QCOMPARE(failureLines(),
                 QStringList{"two\\nlines\\t.ppd was not installed: a folder or a link is in its "
                             "place"});
        QVERIFY2(m_lines.endsWith(QStringLiteral("    two\\nlines\\t.ppd")),
                 qPrintable(m_lines.join('|')));
        for (const QString& line : m_lines)
            QVERIFY2(!line.contains('\n') && !line.contains('\t'), qPrintable(line));
    }

    // CUPS gets only PPDs it can list and print with: a web page saved under a PPD's name
    // and a PPD cut before its page sizes are not copied; each is logged with libcups's
    // reason, and the report names them among the failures. Compressed PPDs go in as they
    // are, and one that matches by content is left alone.
    void ppdsCupsCannotUseAreRefused()
    {
        const QByteArray cut = ppd("Cut");
        writeFile(ppds() + QStringLiteral("/page.ppd"),
                  "<html><body><h1>Not Found</h1></body></html>\n");
        writeFile(ppds() + QStringLiteral("/cut.ppd"), cut.left(cut.indexOf("*OpenUI")));
        writeFile(ppds() + QStringLiteral("/good.ppd"), ppd("Good"));
        writeFile(ppds() + QStringLiteral("/packed.ppd.gz"), gzip(ppd("Packed"), 1));
        writeFile(ppds() + QStringLiteral("/same.ppd.gz"), gzip(ppd("Same"), 1));
        writeFile(system() + QStringLiteral("/same.ppd.gz"), gzip(ppd("Same"), 2));

        const installation::RunResult result = install();
        // In the folder's order, which is by name.
        QCOMPARE(
            listsOf(result),
            (Lists{{"good.ppd", "packed.ppd.gz"}, {}, {"same.ppd.gz"}, {"cut.ppd", "page.ppd"}}));
        QCOMPARE(result->reasons.value("cut.ppd"), QStringLiteral("no PageSize option"));
        const QStringList lines = failureLines();
        QCOMPARE(lines.size(), 2);
        QCOMPARE(lines.at(0), QStringLiteral("cut.ppd was not installed: no PageSize option"));
        QVERIFY2(lines.at(1).startsWith(QStringLiteral("page.ppd was not installed: ")) &&
                     lines.at(1).endsWith(QStringLiteral(" on line 1")),
                 qPrintable(lines.at(1)));
        QVERIFY(!QFile::exists(system() + QStringLiteral("/page.ppd")));
        QVERIFY(!QFile::exists(system() + QStringLiteral("/cut.ppd")));
        QCOMPARE(contentOf(system() + QStringLiteral("/packed.ppd.gz")), gzip(ppd("Packed"), 1));
        QCOMPARE(contentOf(system() + QStringLiteral("/same.ppd.gz")), gzip(ppd("Same"), 2));
        QCOMPARE(m_boxes, QStringList());
    }

    // While the window's run waits on a message box, files change under it and buttons are
    // pressed.
    void entriesThatChangeDuringTheRun()
    {
        writeFile(ppds() + QStringLiteral("/a.ppd"), ppd("A"));
        writeFile(ppds() + QStringLiteral("/b.ppd"), ppd("B"));
        writeFile(ppds() + QStringLiteral("/c.ppd"), ppd("C"));
        writeFile(ppds() + QStringLiteral("/d.ppd"), ppd("D"));
        QVERIFY(QDir().mkpath(system() + QStringLiteral("/a.ppd")));
        Window1::accessor();

        int presses = 0;
        m_onBox = [&](const QString&) {
            QVERIFY(QFile::remove(ppds() + QStringLiteral("/b.ppd")));
            QVERIFY(QFile::remove(ppds() + QStringLiteral("/c.ppd")));
            QVERIFY(QDir().mkpath(ppds() + QStringLiteral("/c.ppd")));
            // A second press while the run is under way starts nothing.
            ++presses;
            const QByteArray before = log();
            Window1::accessor()->install();
            QCOMPARE(log(), before);
        };
        const QByteArray before = log();
        QCOMPARE(installInTheWindow(),
                 (QStringList{Added, QStringLiteral("    d.ppd"), NoneReplaced, Failed,
                              QStringLiteral("    a.ppd"), QStringLiteral("    b.ppd")}));
        const QByteArray written = log().mid(before.size());
        // The copy tool says why b.ppd failed, and the run gives each failure its line.
        QVERIFY2(written.contains("cannot open ") && written.contains("b.ppd"),
                 written.constData());
        QCOMPARE(written.count("a.ppd was not installed: a folder or a link is in its place\r"), 1);
        QCOMPARE(written.count("b.ppd was not installed: "), 1);
        QCOMPARE(presses, 1);
        QCOMPARE(m_boxes.size(), 1);
        QVERIFY(!QFile::exists(system() + QStringLiteral("/b.ppd")));
        QVERIFY(!QFile::exists(system() + QStringLiteral("/c.ppd")));
    }

    // The window shows the run's reason; the run itself only returns it.
    void systemFolderGoneDuringTheRunEndsItWithTheNilMessage()
    {
        writeFile(ppds() + QStringLiteral("/a.ppd"), ppd("A"));
        writeFile(ppds() + QStringLiteral("/b.ppd"), ppd("B"));
        QVERIFY(QDir().mkpath(system() + QStringLiteral("/a.ppd")));
        const QString nilMessage =
            QStringLiteral("Unexpected error, nil object exception in Install routine");
        m_onBox = [&](const QString& text) {
            if (text.startsWith(QStringLiteral("Unable to open "))) {
                QVERIFY(QDir(volume() + QStringLiteral("/usr")).removeRecursively());
                writeFile(volume() + QStringLiteral("/usr"), "a file, not a folder");
            }
        };
        const installation::RunResult result = install();
        QVERIFY(!result);
        QCOMPARE(result.error().reason, nilMessage);
        QCOMPARE(m_boxes.size(), 1);
        QVERIFY(m_lines.isEmpty());

        QVERIFY(QFile::remove(volume() + QStringLiteral("/usr")));
        QVERIFY(QDir().mkpath(system() + QStringLiteral("/a.ppd")));
        Window1::accessor();
        QVERIFY(installInTheWindow().isEmpty());
        QCOMPARE(m_boxes.last(), nilMessage);
    }

    void quittingDuringTheRunStopsAfterTheCopyInHand()
    {
        writeFile(ppds() + QStringLiteral("/a.ppd"), ppd("A"));
        writeFile(ppds() + QStringLiteral("/b.ppd"), ppd("B"));
        writeFile(ppds() + QStringLiteral("/c.ppd"), ppd("C"));
        QVERIFY(QDir().mkpath(system() + QStringLiteral("/b.ppd")));
        Window1::accessor();
        m_onBox = [](const QString&) { framework::quitApplication(); };
        QVERIFY(installInTheWindow().isEmpty());
        QCOMPARE(contentOf(system() + QStringLiteral("/a.ppd")), ppd("A"));
        QVERIFY(!QFile::exists(system() + QStringLiteral("/c.ppd")));
        // Quitting needs no telling: only match's box was shown.
        QCOMPARE(m_boxes.size(), 1);
    }

    // A system folder on a read-only file system: the copy tool fails, and says why.
    void readOnlySystemFolder()
    {
        writeFile(ppds() + QStringLiteral("/a.ppd"), ppd("New A"));
        // A fresh tmpfs is writable by all, which the copy refuses; only root may write here.
        if (::geteuid() != 0 ||
            !mount({QStringLiteral("-t"), QStringLiteral("tmpfs"), QStringLiteral("-o"),
                    QStringLiteral("mode=0755"), QStringLiteral("tmpfs"), system()}))
            QSKIP("mounting a file system needs root here");
        writeFile(system() + QStringLiteral("/a.ppd"), ppd("Old A"));
        const bool readOnly = mount({QStringLiteral("-o"), QStringLiteral("remount,ro"), system()});
        if (!readOnly) {
            mount({QStringLiteral("-l"), system()}, QStringLiteral("umount"));
            QSKIP("cannot remount read-only here");
        }
        const installation::RunResult result = install();
        mount({QStringLiteral("-l"), system()}, QStringLiteral("umount"));
        QCOMPARE(listsOf(result), (Lists{{}, {}, {}, {"a.ppd"}}));
        QVERIFY2(m_toolOutput.contains("Read-only file system"), m_toolOutput.constData());
        QVERIFY2(result->reasons.value("a.ppd").contains("Read-only file system"),
                 qPrintable(result->reasons.value("a.ppd")));
        QCOMPARE(failureLines().size(), 1);
    }

    // Rights that are not granted leave the files uninstalled, and each gets its line.
    void refusedRightsAreReportedAsFailures_data()
    {
        QTest::addColumn<QByteArray>("mode");
        QTest::addColumn<QStringList>("boxes");
        QTest::newRow("dialog dismissed") << QByteArray("dismiss") << QStringList{};
        QTest::newRow("not authorized")
            << QByteArray("refuse")
            << QStringList{
                   QStringLiteral("auth.errorNumber -60005, The authorization was denied."),
                   QStringLiteral("auth.errorNumber -60005, The authorization was denied.")};
    }

    void refusedRightsAreReportedAsFailures()
    {
        QFETCH(QByteArray, mode);
        QFETCH(QStringList, boxes);
        writeFile(ppds() + QStringLiteral("/a.ppd"), ppd("A"));
        writeFile(ppds() + QStringLiteral("/b.ppd"), ppd("B"));
        writeFile(system() + QStringLiteral("/b.ppd"), ppd("old B"));
        qputenv("FAKE_PKEXEC_MODE", mode);
        qputenv("FAKE_PKEXEC_LOG", (m_folder->path() + QStringLiteral("/pkexec.log")).toUtf8());
        m_roads.road = platform::ToolRoads::Road::ThroughHelper;
        m_roads.pkexec = PPD_FAKE_PKEXEC;
        m_roads.helper = PPD_HELPER_PATH;

        QCOMPARE(listsOf(install()), (Lists{{}, {}, {}, {"a.ppd", "b.ppd"}}));
        QCOMPARE(m_boxes, boxes);
        const QStringList lines = failureLines();
        QCOMPARE(lines.size(), 2);
        QVERIFY2(lines.at(0).startsWith(QStringLiteral("a.ppd was not installed: ")) &&
                     lines.at(1).startsWith(QStringLiteral("b.ppd was not installed: ")),
                 qPrintable(lines.join(QLatin1Char('|'))));
        QVERIFY(!QFile::exists(system() + QStringLiteral("/a.ppd")));
        QCOMPARE(contentOf(system() + QStringLiteral("/b.ppd")), ppd("old B"));
    }
};

PPD_INSTALLER_TEST_MAIN(TestInstallation)
#include "tst_installation.moc"
