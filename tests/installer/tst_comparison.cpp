// Comparing a PPD with its installed copy: the outcomes, their messages, and what cannot
// be opened.

#include "core/FolderItem.h"
#include "core/TestApi.h"
#include "installation/Installation.h"
#include "support/TestMain.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>

#include <sys/stat.h>
#include <sys/time.h>

namespace {

// How a copy is set up: its content, or one of these words.
const QByteArray kMissing = "<missing>";
const QByteArray kFifo = "<fifo>";     // exists but never opens (and would block if it did)
const QByteArray kFolder = "<folder>"; // exists but is no file
// A symbolic link whose target, the same path plus ".gone", is never made; see make.
const QByteArray kBrokenLink = "<broken link>";

// A minimal PPD; rows derive differing copies of it with replace or by appending.
const QByteArray kPPD = "*PPD-Adobe: \"4.3\"\n*ModelName: \"Example Laser\"\n";

} // namespace

class TestComparison : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void outcomes_data();
    void outcomes();
    void datesDoNotCount();

private:
    QString path(const QString& relative) const { return m_sandbox.path(relative); }
    QString sourcePath(const QString& name) const { return path("app/PPDs/" + name); }
    QString destinationPath(const QString& name) const
    {
        // The installed copy's path; match is expected to compare the source at sourcePath with
        // the copy here under the same name.
        return path("volume/usr/share/cups/model/" + name);
    }
    void make(const QString& at, const QByteArray& how);
    // match, with what it tells recorded in m_told.
    bool match(const QString& name)
    {
        // Each message match reports is appended in order, so rows can compare the exact sequence.
        return installation::match(name, [this](const QString& text) { m_told.append(text); });
    }

    testsupport::Sandbox m_sandbox;
    QStringList m_told;
};

void TestComparison::initTestCase()
{
    QVERIFY(QDir().mkpath(path("app/PPDs")));
    // Activated once for the whole class; init and cleanup remake and remove the two trees for
    // every row.
    m_sandbox.activate();
}

void TestComparison::init()
{
    QVERIFY(QDir().mkpath(path("app/PPDs")));
    QVERIFY(QDir().mkpath(destinationPath(QString())));
    m_told.clear();
}

void TestComparison::cleanup()
{
    // Both trees are removed so that no file, FIFO or link from one row is seen by the next.
    QVERIFY(QDir(path("app")).removeRecursively());
    QVERIFY(QDir(path("volume")).removeRecursively());
}

// The marker words pick a kind of entry; any other bytes become the file's content, so an empty
// QByteArray makes an empty file, not a missing one.
void TestComparison::make(const QString& at, const QByteArray& how)
{
    if (how == kMissing)
        return;
    if (how == kFifo)
        testsupport::makeFifo(at);
    else if (how == kFolder)
        QVERIFY(QDir().mkpath(at));
    else if (how == kBrokenLink)
        QVERIFY(QFile::link(at + ".gone", at));
    else
        testsupport::writeFile(at, how);
}

void TestComparison::outcomes_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("source");
    QTest::addColumn<QByteArray>("destination");
    QTest::addColumn<bool>("result");
    QTest::addColumn<QStringList>("messages"); // "source" and "destination" stand for paths

    const QStringList none;
    const QString notFound = QStringLiteral("Error, could not find source file a.ppd");
    QTest::newRow("identical") << "a.ppd" << kPPD << kPPD << true << none;
    QTest::newRow("one byte differs")
        << "a.ppd" << kPPD << QByteArray(kPPD).replace("4.3", "4.2") << false << none;
    QTest::newRow("only letter case differs")
        << "a.ppd" << kPPD << QByteArray(kPPD).replace("Laser", "LASER") << false << none;
    QTest::newRow("differ after a NUL byte")
        << "a.ppd" << QByteArray("abc\0def", 7) << QByteArray("abc\0xyz", 7) << false << none;
    QTest::newRow("one is a prefix") << "a.ppd" << kPPD << kPPD + "*End\n" << false << none;
    QTest::newRow("two empty files") << "a.ppd" << QByteArray("") << QByteArray("") << true << none;
    QTest::newRow("not installed") << "a.ppd" << kPPD << kMissing << false << none;
    // A missing installed copy gives false with no message, whether or not the source exists.
    QTest::newRow("not installed, no source") << "a.ppd" << kMissing << kMissing << false << none;
    // A missing source with an installed copy counts as a match, but the source is reported as not
    // found.
    QTest::newRow("installed, no source")
        << "a.ppd" << kMissing << kPPD << true << QStringList{notFound};
    // In these five rows a file that cannot be opened compares like an empty one. The result is
    // true only when the other side is empty or also fails, and each failure reports one "Unable
    // to open" message, source before destination.
    QTest::newRow("source fails, installed has content")
        << "a.ppd" << kFifo << kPPD << false << QStringList{"source"};
    QTest::newRow("source fails, installed empty")
        << "a.ppd" << kFifo << QByteArray("") << true << QStringList{"source"};
    QTest::newRow("installed fails, source has content")
        << "a.ppd" << kPPD << kFolder << false << QStringList{"destination"};
    QTest::newRow("installed fails, source empty")
        << "a.ppd" << QByteArray("") << kBrokenLink << true << QStringList{"destination"};
    QTest::newRow("both fail") << "a.ppd" << kFolder << kFifo << true
                               << QStringList{"source", "destination"};
    QTest::newRow("colon in the name, identical") << "HP:Color.ppd" << kPPD << kPPD << true << none;
    QTest::newRow("colon in the name, source fails")
        << "HP:Color.ppd" << kFifo << kPPD << false << QStringList{"source"};
    QTest::newRow("non-ASCII name, differs")
        << QString::fromUtf8("Drücker.ppd") << kPPD << QByteArray("x") << false << none;
}

void TestComparison::outcomes()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, source);
    QFETCH(QByteArray, destination);
    QFETCH(bool, result);
    QFETCH(QStringList, messages);
    make(sourcePath(name), source);
    make(destinationPath(name), destination);

    const long before = framework::test::yieldCount();
    QCOMPARE(match(name), result);

    QStringList expected;
    // Turns the markers into full messages; for a.ppd, "source" becomes "Unable to open " followed
    // by the sandbox path of app/PPDs/a.ppd.
    for (const QString& message : messages) {
        if (message == "source")
            expected.append("Unable to open " + sourcePath(name));
        else if (message == "destination")
            expected.append("Unable to open " + destinationPath(name));
        else
            expected.append(message);
    }
    QCOMPARE(m_told, expected);

    // The walks cost one yield per level (one name, four names, one name); then one yield
    // after each file that was opened or tried.
    const bool bothThere = source != kMissing && destination != kMissing;
    // Example: "identical" expects 8 and "not installed" expects 6. A FIFO or folder still counts
    // as present, so "both fail" expects 8, while "installed, no source" expects 6 despite
    // returning true.
    QCOMPARE(framework::test::yieldCount() - before, 6L + (bothThere ? 2 : 0));
}

void TestComparison::datesDoNotCount()
{
    testsupport::writeFile(sourcePath("a.ppd"), kPPD);
    testsupport::writeFile(destinationPath("a.ppd"), kPPD);
    // Access and modification times, both set to the same fixed second.
    const timeval old[2] = {{1000000000, 0}, {1000000000, 0}};
    QVERIFY(::utimes(QFile::encodeName(destinationPath("a.ppd")).constData(), old) == 0);
    // Only the installed copy's dates differ, and identical bytes still match.
    QVERIFY(match("a.ppd"));

    // Same size, same date, different bytes.
    testsupport::writeFile(destinationPath("a.ppd"), QByteArray(kPPD).replace('A', 'B'));
    QVERIFY(::utimes(QFile::encodeName(sourcePath("a.ppd")).constData(), old) == 0);
    QVERIFY(::utimes(QFile::encodeName(destinationPath("a.ppd")).constData(), old) == 0);
    // Each 'A' becomes 'B', which keeps the size, so only the contents can tell the files apart.
    QVERIFY(!match("a.ppd"));
    // A plain mismatch reports nothing.
    QVERIFY(m_told.isEmpty());
}

PPD_TEST_MAIN(TestComparison)
#include "tst_comparison.moc"
