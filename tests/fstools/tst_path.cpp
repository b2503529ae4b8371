/*
 * Tests Path::descendant and Path::descendantMethod, which walk a list of names down from a
 * FolderItem, and also tests Path::exists. Before each test, init builds a sandbox and then
 * activates it. The sandbox holds an "app" folder, a "volume/Library" folder with one file, and
 * three symbolic links beside it. Cleanup clears the sandbox, so each test and each row starts
 * from the same tree. The walk tests check the result's native path or nil, whether it exists,
 * which folders were made on disk, and how many yields the framework's test counter records during
 * the call.
 */
#include "core/FolderItem.h"
#include "core/TestApi.h"
#include "fstools/Path.h"
#include "support/TestMain.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QTest>

using framework::FolderItem;

class TestPath : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void walkWithoutCreating_data();
    void walkWithoutCreating();
    void creationFollowsTheFlags_data();
    void creationFollowsTheFlags();
    void nilLevelStopsTheWalk();
    void failedTargetCreationGivesNil();
    void existsOfNilAndOthers();

private:
    // Maps a name relative to the sandbox to its full path; every path in the data tables is
    // written relative and passed through here before it is compared with nativePath.
    QString path(const QString& relative) const { return m_sandbox.path(relative); }
    bool isFolder(const QString& relative) const { return QFileInfo(path(relative)).isDir(); }

    testsupport::Sandbox m_sandbox;
};

void TestPath::init()
{
    QVERIFY(QDir().mkpath(path("app")));
    QVERIFY(QDir().mkpath(path("volume/Library")));
    testsupport::writeFile(path("volume/Library/file.txt"), "x");
    // Link targets are relative, so they resolve inside "volume": "to folder" reaches
    // volume/Library, "to file" reaches the file, and "broken" reaches a "nowhere" that is never
    // made.
    QVERIFY(QFile::link("Library", path("volume/to folder")));
    QVERIFY(QFile::link("Library/file.txt", path("volume/to file")));
    QVERIFY(QFile::link("nowhere", path("volume/broken")));
    m_sandbox.activate();
}

void TestPath::cleanup()
{
    m_sandbox.clear();
}

void TestPath::walkWithoutCreating_data()
{
    QTest::addColumn<QString>("start"); // relative to the temporary folder; empty for nil
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QString>("result"); // empty for nil
    QTest::addColumn<bool>("exists");
    QTest::newRow("empty list") << "volume" << QStringList{} << "volume" << true;
    // A nil start is expected to stand for the sandbox's "app" folder, so an empty list gives that
    // folder itself.
    QTest::newRow("nil start, empty list") << "" << QStringList{} << "app" << true;
    // init never makes app/PPDs, so the walk gives its path while Path::exists reports false; the
    // final checks confirm the walk did not create it.
    QTest::newRow("nil start, PPDs") << "" << QStringList{"PPDs"} << "app/PPDs" << false;
    QTest::newRow("existing") << "volume" << QStringList{"Library", "file.txt"}
                              << "volume/Library/file.txt" << true;
    QTest::newRow("missing last") << "volume" << QStringList{"Library", "none"}
                                  << "volume/Library/none" << false;
    QTest::newRow("missing levels")
        << "volume" << QStringList{"a", "b", "c"} << "volume/a/b/c" << false;
    // A file cannot hold children: walking below file.txt gives nil, unlike the missing levels
    // above, which still give a path.
    QTest::newRow("below a file") << "volume" << QStringList{"Library", "file.txt", "x"} << ""
                                  << false;
    // An empty name at any level also gives nil rather than the folder above it.
    QTest::newRow("empty name") << "volume" << QStringList{"Library", ""} << "" << false;
    QTest::newRow("through a link to a folder")
        << "volume" << QStringList{"to folder", "file.txt"} << "volume/to folder/file.txt" << true;
    // A link to a file behaves like the file, whereas the broken link below behaves like a missing
    // level and keeps the path.
    QTest::newRow("below a link to a file")
        << "volume" << QStringList{"to file", "x", "y"} << "" << false;
    QTest::newRow("below a broken link")
        << "volume" << QStringList{"broken", "x", "y"} << "volume/broken/x/y" << false;
}

void TestPath::walkWithoutCreating()
{
    QFETCH(QString, start);
    QFETCH(QStringList, names);
    QFETCH(QString, result);
    QFETCH(bool, exists);

    // The empty string in the table stands for a nil FolderItem; any other start is mapped into
    // the sandbox.
    const FolderItem from =
        start.isEmpty() ? FolderItem() : FolderItem::fromNativePath(path(start));
    // Read before the walk so that the difference counts only the walk's own yields.
    const long yields = framework::test::yieldCount();
    const FolderItem found = Path::descendant(from, names);
    // The result is nil exactly when the row's result is empty; nil rows check nothing further,
    // not even yields.
    QCOMPARE(found.isNil(), result.isEmpty());
    if (!result.isEmpty()) {
        QCOMPARE(found.nativePath(), path(result));
        QCOMPARE(Path::exists(found), exists);
        // One yield per level walked.
        QCOMPARE(framework::test::yieldCount() - yields, long(names.size()));
    }
    // Walking creates nothing.
    QVERIFY(!QFileInfo::exists(path("volume/a")));
    // Checked for every row, including the rows that walk into these missing paths.
    QVERIFY(!QFileInfo::exists(path("app/PPDs")));
}

void TestPath::creationFollowsTheFlags_data()
{
    QTest::addColumn<bool>("createMissing");
    QTest::addColumn<bool>("createTarget");
    QTest::addColumn<bool>("middleCreated");
    QTest::addColumn<bool>("targetCreated");
    QTest::newRow("neither") << false << false << false << false;
    // createTarget has no effect unless createMissing is also set; with createMissing alone the
    // middle folders are made but the last one is not.
    QTest::newRow("target alone does nothing") << false << true << false << false;
    QTest::newRow("missing folders only") << true << false << true << false;
    QTest::newRow("missing folders and target") << true << true << true << true;
}

void TestPath::creationFollowsTheFlags()
{
    QFETCH(bool, createMissing);
    QFETCH(bool, createTarget);
    QFETCH(bool, middleCreated);
    QFETCH(bool, targetCreated);

    const FolderItem start = FolderItem::fromNativePath(path("volume/Library"));
    // Example, row "missing folders only": "one" and "two" are made, "three" is not, and the
    // result is still the full path to "three".
    const FolderItem found =
        Path::descendantMethod(start, {"one", "two", "three"}, createMissing, createTarget);
    QVERIFY(!found.isNil());
    QCOMPARE(found.nativePath(), path("volume/Library/one/two/three"));
    QCOMPARE(isFolder("volume/Library/one"), middleCreated);
    QCOMPARE(isFolder("volume/Library/one/two"), middleCreated);
    QCOMPARE(isFolder("volume/Library/one/two/three"), targetCreated);
    QCOMPARE(found.Exists(), targetCreated);

    // A missing start folder is created too, when the walk stands on it.
    const FolderItem fresh = FolderItem::fromNativePath(path("volume/fresh"));
    // The result is ignored; only whether the missing start folder was made is checked, and that
    // follows createMissing like the middle levels.
    Path::descendantMethod(fresh, {"x"}, createMissing, createTarget);
    QCOMPARE(isFolder("volume/fresh"), middleCreated);

    // With an empty list only the target rule applies, to the start itself.
    const FolderItem alone = FolderItem::fromNativePath(path("volume/alone"));
    // With no names the walk returns the start itself, and only createTarget together with
    // createMissing makes it.
    QVERIFY(Path::descendantMethod(alone, {}, createMissing, createTarget).samePath(alone));
    QCOMPARE(isFolder("volume/alone"), targetCreated);
}

void TestPath::nilLevelStopsTheWalk()
{
    const FolderItem start = FolderItem::fromNativePath(path("volume"));
    const long yields = framework::test::yieldCount();
    // The level "a/b" holds a separator and gives nil, even with both creation flags set.
    QVERIFY(Path::descendantMethod(start, {"made", "a/b", "after"}, true, true).isNil());
    // One yield, for "made" alone: the nil level and "after" cost none.
    QCOMPARE(framework::test::yieldCount() - yields, 1L);
    // "made" was stood on when its child was asked for; nothing is made after the nil.
    QVERIFY(isFolder("volume/made"));
    // The folder is empty, so neither "a" nor "a/b" was made inside it.
    QCOMPARE(QDir(path("volume/made")).entryList(QDir::NoDotAndDotDot | QDir::AllEntries),
             QStringList());
    QVERIFY(!QFileInfo::exists(path("volume/after")));
}

void TestPath::failedTargetCreationGivesNil()
{
    // Nobody, not even root, can make a folder there.
    const FolderItem proc = FolderItem::fromNativePath(QStringLiteral("/proc"));
    // With createTarget set, failing to make the last folder turns the whole result into nil.
    QVERIFY(Path::descendantMethod(proc, {"no-such-entry"}, true, true).isNil());
    // Without createTarget no creation is attempted, so the missing entry comes back as a non-nil
    // item that does not exist.
    const FolderItem kept = Path::descendantMethod(proc, {"no-such-entry"}, true, false);
    QVERIFY(!kept.isNil());
    QVERIFY(!kept.Exists());
}

void TestPath::existsOfNilAndOthers()
{
    // A nil item never exists, and a regular file counts as existing, not only folders.
    QVERIFY(!Path::exists(FolderItem()));
    QVERIFY(!Path::exists(FolderItem::fromNativePath(path("volume/none"))));
    QVERIFY(Path::exists(FolderItem::fromNativePath(path("volume/Library/file.txt"))));
    QVERIFY(Path::exists(framework::Volume(0)));
}

PPD_TEST_MAIN(TestPath)
#include "tst_path.moc"
