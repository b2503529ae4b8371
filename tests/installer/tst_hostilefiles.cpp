// Files a hostile medium can hold, installed through the window: each fails alone with its
// reason within the checks' limits, the window answers while they are read, and the
// program's memory stays within the bound of a PPD whatever the file's size.

#include "InstallerTestMain.h"
#include "core/FolderItem.h"
#include "core/TestApi.h"
#include "gui/Controls.h"
#include "installation/ChecksAhead.h"
#include "installer/Window1.h"
#include "platform/ToolRoads.h"
#include "privileged/Hooks.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <csignal>
#include <optional>
#include <unistd.h>

using testsupport::ppd;
using testsupport::writeFile;

namespace {

const QByteArray Header = "*PPD-Adobe: \"4.3\"\n*FormatVersion: \"4.3\"\n*ModelName: \"Hostile\"\n"
                          "*NickName: \"Hostile\"\n";

// The hostile PPDs, by kind; each is read by libcups at length before its end.
QByteArray hostile(const QByteArray& kind)
{
    QByteArray content = Header;
    if (kind == "descending keywords") {
        for (int i = 200000; i > 0; --i)
            content += "*K" + QByteArray::number(i).rightJustified(7, '0') + ": \"x\"\n";
    } else if (kind == "many options") {
        for (int i = 0; i < 40000; ++i) {
            const QByteArray option = "Opt" + QByteArray::number(i);
            content += "*OpenUI *" + option + "/Opt: PickOne\n*Default" + option + ": A\n*" +
                       option + " A/A: \"\"\n*CloseUI: *" + option + "\n";
        }
    } else if (kind == "identical lines") {
        content += QByteArray("*Foo: \"x\"\n").repeated(6000000);
    }
    return content;
}

// A sparse file of that size, which costs no disk space.
void writeSparse(const QString& path, qint64 size)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QVERIFY(file.resize(size));
}

// The peak of this process's resident memory since the last call, in MiB.
qint64 peakMemorySinceLastCall()
{
    QFile status(QStringLiteral("/proc/self/status"));
    qint64 peak = -1;
    if (status.open(QIODevice::ReadOnly)) {
        for (const QByteArray& line : status.readAll().split('\n')) {
            if (line.startsWith("VmHWM:"))
                peak = line.mid(6).trimmed().split(' ').first().toLongLong() / 1024;
        }
    }
    // Writing 5 starts the peak afresh.
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5");
    return peak;
}

// The processes this one started under that name.
QList<pid_t> childrenNamed(const QByteArray& name)
{
    QList<pid_t> found;
    for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(entry));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        const QByteArray line = stat.readAll();
        const qsizetype close = line.lastIndexOf(')');
        const QList<QByteArray> fields = line.mid(close + 2).split(' ');
        if (line.contains("(" + name + ")") && fields.size() > 1 &&
            fields[1].toLongLong() == ::getpid())
            found.append(pid_t(entry.toLongLong()));
    }
    return found;
}

} // namespace

class TestHostileFiles : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_folder;
    const platform::ToolRoads Direct{platform::ToolRoads::Road::Direct, {}, {}, {}, {}};
    std::optional<Authorized::UseHooks> m_roadsInUse;

    QString ppds() const { return m_folder->path() + QStringLiteral("/PPDs"); }
    QString system() const
    {
        return m_folder->path() + QStringLiteral("/volume/usr/share/cups/model");
    }

    static QByteArray log()
    {
        return qobject_cast<framework::EditField*>(
                   Window1::accessor()->control(QStringLiteral("EditFieldLog")))
            ->Text();
    }

    // Installs through the window, and gives what the run added to the log and the longest
    // time the window went without handling a timer's event.
    QByteArray install(qint64& longestGap)
    {
        const QByteArray before = log();
        QElapsedTimer sinceTick;
        longestGap = 0;
        QTimer ticks;
        ticks.setInterval(50);
        connect(&ticks, &QTimer::timeout,
                [&] { longestGap = qMax(longestGap, sinceTick.restart()); });
        sinceTick.start();
        ticks.start();
        Window1::accessor()->install();
        return log().mid(before.size());
    }

private slots:
    void init()
    {
        m_folder = std::make_unique<QTemporaryDir>();
        QVERIFY(QDir().mkpath(ppds()));
        QVERIFY(QDir().mkpath(system()));
        testsupport::useSandbox(m_folder->path());
        framework::test::resetState();
        // As any user the copies go the way they go as root, into this scratch volume.
        m_roadsInUse.emplace(Authorized::Hooks{{}, {}, &Direct});
    }

    void cleanup()
    {
        delete framework::Window::find<Window1>();
        m_roadsInUse.reset();
    }

    void failAloneWithTheirReason_data()
    {
        QTest::addColumn<QByteArray>("kind");
        QTest::addColumn<qint64>("sparseSource");    // bytes, or 0 for the hostile content
        QTest::addColumn<qint64>("sparseInstalled"); // bytes, or 0 for none installed
        QTest::addColumn<QStringList>("reasons");    // any of these
        const qint64 twoGiB = qint64(2) << 30;
        const QStringList tooLong = {QStringLiteral("took too long to read")};
        QTest::newRow("descending keywords")
            << QByteArray("descending keywords") << 0ll << 0ll << tooLong;
        QTest::newRow("many options") << QByteArray("many options") << 0ll << 0ll << tooLong;
        // libcups takes many times its size in memory: refused at a limit, or read.
        QTest::newRow("identical lines")
            << QByteArray("identical lines") << 0ll << 0ll
            << QStringList{"took too long to read", "too large to read", "no PageSize option"};
        QTest::newRow("2 GiB source, installed copy of its name")
            << QByteArray() << twoGiB << qint64(1000)
            << QStringList{"larger than 64 MiB, more than a PPD holds"};
        QTest::newRow("2 GiB installed copy")
            << QByteArray() << 0ll << twoGiB
            << QStringList{"the installed copy is larger than 64 MiB, more than a PPD holds"};
    }

    void failAloneWithTheirReason()
    {
        QFETCH(QByteArray, kind);
        QFETCH(qint64, sparseSource);
        QFETCH(qint64, sparseInstalled);
        QFETCH(QStringList, reasons);
        const QString hostileName = QStringLiteral("hostile.ppd");
        if (sparseSource)
            writeSparse(ppds() + '/' + hostileName, sparseSource);
        else
            writeFile(ppds() + '/' + hostileName, kind.isEmpty() ? ppd("Hostile") : hostile(kind));
        if (sparseInstalled)
            writeSparse(system() + '/' + hostileName, sparseInstalled);
        writeFile(ppds() + QStringLiteral("/good.ppd"), ppd("Good"));
        Window1::accessor();

        peakMemorySinceLastCall();
        QElapsedTimer elapsed;
        elapsed.start();
        qint64 longestGap = 0;
        const QByteArray added = install(longestGap);
        const qint64 peak = peakMemorySinceLastCall();

        // Its line says why; the next file is installed all the same.
        const qsizetype start = added.indexOf("hostile.ppd was not installed: ");
        QVERIFY2(start >= 0, added.constData());
        const QString reason =
            QString::fromUtf8(added.mid(start + 31, added.indexOf('\r', start) - start - 31));
        QVERIFY2(reasons.contains(reason), qPrintable(reason));
        QVERIFY(QFile::exists(system() + QStringLiteral("/good.ppd")));
        // Within the checks' limits (processor time and a deadline), with the window
        // answering all along, and far below the file's size in memory.
        QVERIFY2(elapsed.elapsed() < 30000, qPrintable(QString::number(elapsed.elapsed())));
        QVERIFY2(longestGap < 1000, qPrintable(QString::number(longestGap)));
        QVERIFY2(peak < 400, qPrintable(QString::number(peak)));
    }

    // A checker that dies under a file, killed from outside as a crash inside libcups would
    // end it, costs that file alone.
    void aCheckerThatDiesCostsOnlyItsFile()
    {
        writeFile(ppds() + QStringLiteral("/a hostile.ppd"), hostile("many options"));
        writeFile(ppds() + QStringLiteral("/good.ppd"), ppd("Good"));
        Window1::accessor();
        // Once, while the hostile file is being read; the names are cut at 15 bytes.
        int killed = 0;
        QTimer::singleShot(300, [&] {
            for (const pid_t checker : childrenNamed("ppd-installer-c"))
                killed += ::kill(checker, SIGKILL) == 0;
        });
        qint64 longestGap = 0;
        const QByteArray added = install(longestGap);
        QVERIFY(killed > 0);
        QVERIFY2(added.contains("a hostile.ppd was not installed: too large to read, or libcups "
                                "could not read it (the check ended abnormally)"),
                 added.constData());
        QVERIFY(QFile::exists(system() + QStringLiteral("/good.ppd")));
    }

    // A run that ends (the program quitting) does not wait for the checks made ahead.
    void checksUnderWayEndWithTheRun()
    {
        const QString good = ppds() + QStringLiteral("/good.ppd");
        const QString path = ppds() + QStringLiteral("/hostile.ppd");
        writeFile(good, ppd("Good"));
        writeFile(path, hostile("many options"));
        std::optional<installation::ChecksAhead> checks;
        checks.emplace(std::vector<installation::ChecksAhead::File>{
            {QFile::encodeName(good), QFile::encodeName(system() + "/good.ppd"), false},
            {QFile::encodeName(path), QFile::encodeName(system() + "/hostile.ppd"), false},
            {QFile::encodeName(path), QFile::encodeName(system() + "/other.ppd"), false}});
        // The first question starts the threads, which go on to the hostile files.
        QCOMPARE(checks->problem(0, ppd("Good")), QString());
        // Long enough for a thread to be reading one of them.
        QTest::qWait(300);
        QElapsedTimer elapsed;
        elapsed.start();
        checks.reset();
        QVERIFY2(elapsed.elapsed() < 1000, qPrintable(QString::number(elapsed.elapsed())));
    }
};

PPD_INSTALLER_TEST_MAIN(TestHostileFiles)
#include "tst_hostilefiles.moc"
