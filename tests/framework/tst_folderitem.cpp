/*
 * Exercises FolderItem through Qt Test slots. It covers how child names are checked, how listings
 * are numbered and kept between calls, how links and special files are classed, opening files as
 * BinaryStream, colon paths on the Boot and Host volumes, folder ids, and nil handles raising
 * NilObjectException. init activates the Sandbox before each slot and cleanup clears it, so each
 * slot builds its own files under volume/, the boot volume, and app/, the application folder.
 * framework::test::folderReads counts real directory reads, and the caching slots compare it
 * before and after calls to prove a listing was kept.
 */
#include "core/FolderItem.h"
#include "core/NilObjectException.h"
#include "support/TestMain.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTest>
#include <QThread>

#include <sys/stat.h>
#include <unistd.h>

using framework::FolderItem;

namespace {

// Makes a symbolic link at path pointing to target; the target need not exist, which the
// broken-link rows depend on.
void makeLink(const QString& target, const QString& path)
{
    QVERIFY(QFile::link(target, path));
}

// Item numbers entries from 1 through Count(), so the loop starts at 1; Item(0) is nil.
QStringList namesOf(const FolderItem& folder)
{
    QStringList names;
    for (int i = 1; i <= folder.Count(); ++i)
        names.append(folder.Item(i).Name());
    return names;
}

// Lets the coarse clock move past the folder's last change, so its listing can be kept.
void letClockTick()
{
    // A listing made in the same tick as the folder's last change is not trusted and is read
    // again, which would upset the read counts the caching slots compare.
    QThread::msleep(30);
}

} // namespace

class TestFolderItem : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void childIsFormedOnlyForValidNames_data();
    void childIsFormedOnlyForValidNames();
    void childOfAFileIsNil();
    void entriesAreNumberedInByteOrderOfNames();
    void missingFolderOrFileHasNoEntries();
    void unchangedFolderIsNotReadAgain();
    void changesInTheSameClockTickAreSeen();
    void replacedFolderIsReadAgain();
    void kindsOfEntries_data();
    void kindsOfEntries();
    void specialFilesNeverOpenNorBlock_data();
    void specialFilesNeverOpenNorBlock();
    void openAndReadARegularFile();
    void absolutePathAndParents_data();
    void absolutePathAndParents();
    void colonsInNamesRoundTrip();
    void pathsOutsideTheBootVolumeBelongToTheHost();
    void applicationFolderLookups();
    void createAsFolderReportsErrors();
    void folderIdsLeadBackToFolders();
    void usingNilRaises();

private:
    // Resolves a sandbox-relative name to an absolute native path.
    QString path(const QString& relative) const { return m_sandbox.path(relative); }
    FolderItem item(const QString& relative) const
    {
        // The path handed to fromNativePath is always absolute; a relative one gives nil, as
        // usingNilRaises checks.
        return FolderItem::fromNativePath(path(relative));
    }

    // Owns the temporary tree; path() with no argument gives its root, used to spell Host paths.
    testsupport::Sandbox m_sandbox;
};

void TestFolderItem::init()
{
    // Later slots expect volume/ as Boot and app/ as the application folder even after a slot
    // repoints them with setBootVolumeRoot or setApplicationFolder, so the init and cleanup pair
    // must bring those back.
    m_sandbox.activate();
}

void TestFolderItem::cleanup()
{
    m_sandbox.clear();
}

void TestFolderItem::childIsFormedOnlyForValidNames_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("formed");
    QTest::newRow("plain") << "a.ppd" << true;
    QTest::newRow("spaces and quotes") << "My \"Laser\" 1.ppd" << true;
    QTest::newRow("leading dash") << "-rf.ppd" << true;
    // A native colon is allowed; among these rows only empty, dot, dot dot, slash and over-long
    // names are refused.
    QTest::newRow("colon") << "a:b.ppd" << true;
    QTest::newRow("non-ASCII") << QString::fromUtf8("Drücker ÉÀ.ppd") << true;
    // The limit is 255 bytes: 251 x's plus ".ppd" make 255 and are formed, 252 plus ".ppd" make
    // 256 and are not.
    QTest::newRow("255 bytes") << QString(251, 'x') + ".ppd" << true;
    QTest::newRow("256 bytes") << QString(252, 'x') + ".ppd" << false;
    // é is two bytes in UTF-8, so 127 of them plus "x" make 255 bytes while 128 make 256; the
    // limit counts encoded bytes, not characters.
    QTest::newRow("255 bytes non-ASCII") << QString::fromUtf8("é").repeated(127) + "x" << true;
    QTest::newRow("256 bytes non-ASCII") << QString::fromUtf8("é").repeated(128) << false;
    QTest::newRow("empty") << "" << false;
    QTest::newRow("dot") << "." << false;
    QTest::newRow("dot dot") << ".." << false;
    QTest::newRow("slash") << "a/b" << false;
    QTest::newRow("hidden") << ".h.ppd" << true;
}

void TestFolderItem::childIsFormedOnlyForValidNames()
{
    QFETCH(QString, name);
    QFETCH(bool, formed);
    // volume/missing is never created, so the same answer for both folders shows that forming a
    // child depends on the name alone, not on the disk.
    for (const QString& folder : {QStringLiteral("volume"), QStringLiteral("volume/missing")}) {
        const FolderItem child = item(folder).Child(name);
        QCOMPARE(!child.isNil(), formed);
        if (formed) {
            QCOMPARE(child.Name(), name);
            // The native path is the parent's path, a slash, and the name unchanged, colons and
            // quotes included.
            QCOMPARE(child.nativePath(), path(folder + '/' + name));
            QVERIFY(!child.Exists());
        }
    }
}

void TestFolderItem::childOfAFileIsNil()
{
    testsupport::writeFile(path("volume/f.txt"), "x");
    // A child of a regular file is nil rather than a handle to f.txt/a.
    QVERIFY(item("volume/f.txt").Child("a").isNil());
}

void TestFolderItem::entriesAreNumberedInByteOrderOfNames()
{
    const QStringList names = {"b.ppd",  "a.ppd", ".hidden", "B.ppd", QString::fromUtf8("é.ppd"),
                               "10.ppd", "9.ppd"};
    for (const QString& name : names)
        testsupport::writeFile(path("volume/PPDs/" + name), "x");
    QVERIFY(QDir().mkpath(path("volume/PPDs/dir")));

    const FolderItem folder = item("volume/PPDs");
    // Byte order: '.' (0x2E) sorts before digits, so "10.ppd" precedes "9.ppd"; 'B' (0x42)
    // precedes 'a' (0x61); é starts with byte 0xC3 and comes after all ASCII names; the folder dir
    // sorts among the files.
    const QStringList expected = {".hidden", "10.ppd", "9.ppd", "B.ppd",
                                  "a.ppd",   "b.ppd",  "dir",   QString::fromUtf8("é.ppd")};
    // Listed twice, so a kept listing and a fresh read must agree on order.
    QCOMPARE(namesOf(folder), expected);
    QCOMPARE(namesOf(folder), expected);
    QVERIFY(folder.Item(0).isNil());
    QVERIFY(folder.Item(int(expected.size()) + 1).isNil());
    // .hidden is item 1 and the only entry starting with a dot, so it alone is not Visible; item 2
    // is 10.ppd.
    QVERIFY(!folder.Item(1).Visible());
    QVERIFY(folder.Item(2).Visible());
}

void TestFolderItem::missingFolderOrFileHasNoEntries()
{
    testsupport::writeFile(path("volume/f.txt"), "x");
    QCOMPARE(item("volume/missing").Count(), 0);
    QVERIFY(item("volume/missing").Item(1).isNil());
    QCOMPARE(item("volume/f.txt").Count(), 0);
    // volume holds only f.txt here, hence exactly one entry.
    QCOMPARE(item("volume").Count(), 1);
}

void TestFolderItem::unchangedFolderIsNotReadAgain()
{
    // Two-digit names 00 to 49 make byte order match numeric order, so item i is named i-1.
    for (int i = 0; i < 50; ++i)
        testsupport::writeFile(path(QStringLiteral("volume/PPDs/%1.ppd").arg(i, 2, 10, QChar('0'))),
                               "x");
    // The tick must pass before the first listing, or that listing would be distrusted and read
    // again.
    letClockTick();
    const FolderItem folder = item("volume/PPDs");
    QCOMPARE(folder.Count(), 50);

    const long reads = framework::test::folderReads();
    for (int i = 1; i <= 50; ++i) {
        // A fresh handle for the same path uses the kept listing too: 50 new handles and 50 Item
        // calls add no reads.
        QCOMPARE(FolderItem::fromNativePath(path("volume/PPDs")).Count(), 50);
        QCOMPARE(folder.Item(i).Name(), QStringLiteral("%1.ppd").arg(i - 1, 2, 10, QChar('0')));
    }
    QCOMPARE(framework::test::folderReads(), reads);

    // Looking at other folders in between keeps this one's listing.
    QVERIFY(QDir().mkpath(path("volume/other")));
    letClockTick();
    // Listing volume/other costs one read, and the PPDs count afterwards adds none, so the
    // listings of different folders are kept side by side.
    QCOMPARE(item("volume/other").Count(), 0);
    const long afterOther = framework::test::folderReads();
    QCOMPARE(folder.Count(), 50);
    QCOMPARE(framework::test::folderReads(), afterOther);

    // A change is read once, then kept again.
    testsupport::writeFile(path("volume/PPDs/zz.ppd"), "x");
    letClockTick();
    // After the tick the changed folder no longer matches its kept listing; Count reads it once,
    // and zz.ppd, sorting last, becomes item 51.
    QCOMPARE(folder.Count(), 51);
    QCOMPARE(folder.Item(51).Name(), QStringLiteral("zz.ppd"));
    QCOMPARE(framework::test::folderReads(), afterOther + 1);
}

void TestFolderItem::changesInTheSameClockTickAreSeen()
{
    // Each change follows the listing before it at once, mostly within one tick of the
    // clock that file times come from, where the folder's mtime may not move. A listing
    // made in such a tick is read again at the next call instead of being trusted.
    const FolderItem folder = item("volume/PPDs");
    // The handle was formed before the folder existed and still sees it once it is made.
    QVERIFY(QDir().mkpath(path("volume/PPDs")));
    int distrusted = 0;
    for (int i = 1; i <= 40; ++i) {
        const QString name = QStringLiteral("%1").arg(i, 2, 10, QChar('0'));
        testsupport::writeFile(path("volume/PPDs/" + name), "x");
        // Each new file must be counted at once, with no tick between the write and the listing.
        QCOMPARE(folder.Count(), i);
        const long reads = framework::test::folderReads();
        QCOMPARE(folder.Item(i).Name(), name);
        // A read here means the listing from Count was not trusted; at least one such read over 40
        // rounds is required, not one every round, since a round may fall across a tick.
        if (framework::test::folderReads() > reads)
            ++distrusted;
    }
    QVERIFY2(distrusted > 0, "listings made in the tick of a change were trusted");
    // Removals are checked the same way, highest name first, each count dropping by one at once.
    for (int i = 40; i >= 1; --i) {
        QVERIFY(QFile::remove(path(QStringLiteral("volume/PPDs/%1").arg(i, 2, 10, QChar('0')))));
        QCOMPARE(folder.Count(), i - 1);
    }
}

void TestFolderItem::replacedFolderIsReadAgain()
{
    testsupport::writeFile(path("volume/PPDs/a.ppd"), "x");
    testsupport::writeFile(path("volume/other/b.ppd"), "x");
    testsupport::writeFile(path("volume/other/c.ppd"), "x");
    letClockTick();
    const FolderItem folder = item("volume/PPDs");
    QCOMPARE(namesOf(folder), QStringList{"a.ppd"});
    QVERIFY(QDir(path("volume")).rename("PPDs", "old"));
    QVERIFY(QDir(path("volume")).rename("other", "PPDs"));
    // Both folders were last changed in the same tick before letClockTick, so their mtimes may
    // match; the swapped-in folder must still be listed, so the check cannot rest on the path's
    // mtime alone.
    QCOMPARE(namesOf(folder), (QStringList{"b.ppd", "c.ppd"}));
}

void TestFolderItem::kindsOfEntries_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("exists");
    QTest::addColumn<bool>("directory");
    QTest::addColumn<bool>("regular");
    QTest::newRow("file") << "file" << true << false << true;
    QTest::newRow("folder") << "folder" << true << true << false;
    // Directory and Regular follow links: a link to a file is regular, a link to a folder is a
    // directory.
    QTest::newRow("link to file") << "link-file" << true << false << true;
    QTest::newRow("link to folder") << "link-folder" << true << true << false;
    // A broken link still Exists, so existence looks at the link itself, not its target.
    QTest::newRow("broken link") << "link-broken" << true << false << false;
    QTest::newRow("fifo") << "fifo" << true << false << false;
    QTest::newRow("socket") << "socket" << true << false << false;
    QTest::newRow("link to device") << "link-device" << true << false << false;
    QTest::newRow("missing") << "missing" << false << false << false;
}

void TestFolderItem::kindsOfEntries()
{
    QFETCH(QString, name);
    QFETCH(bool, exists);
    QFETCH(bool, directory);
    QFETCH(bool, regular);

    testsupport::writeFile(path("volume/file"), "x");
    QVERIFY(QDir().mkpath(path("volume/folder")));
    makeLink(path("volume/file"), path("volume/link-file"));
    makeLink(path("volume/folder"), path("volume/link-folder"));
    makeLink(path("volume/gone"), path("volume/link-broken"));
    makeLink("/dev/zero", path("volume/link-device"));
    testsupport::makeFifo(path("volume/fifo"));
    testsupport::makeSocket(path("volume/socket"));

    const FolderItem entry = item("volume").Child(name);
    QCOMPARE(entry.Exists(), exists);
    QCOMPARE(entry.Directory(), directory);
    QCOMPARE(entry.Regular(), regular);
    // Visible holds in every row, missing included, since no name here starts with a dot.
    QVERIFY(entry.Visible());
}

void TestFolderItem::specialFilesNeverOpenNorBlock_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("error");
    // The rows pair -36 with every existing entry that is not a regular file, folders included,
    // and -43 with the broken link and the missing name.
    QTest::newRow("fifo") << "x.ppd" << -36;
    QTest::newRow("link to fifo") << "link-fifo.ppd" << -36;
    QTest::newRow("socket") << "socket.ppd" << -36;
    // /dev/zero is a character device whose reads never reach end of file.
    QTest::newRow("link to /dev/zero") << "zero.ppd" << -36;
    QTest::newRow("folder") << "folder.ppd" << -36;
    QTest::newRow("broken link") << "broken.ppd" << -43;
    QTest::newRow("missing") << "missing.ppd" << -43;
}

void TestFolderItem::specialFilesNeverOpenNorBlock()
{
    QFETCH(QString, name);
    QFETCH(int, error);
    // Every name ends in .ppd, so refusal turns on the kind of entry alone.
    testsupport::makeFifo(path("volume/x.ppd"));
    makeLink(path("volume/x.ppd"), path("volume/link-fifo.ppd"));
    testsupport::makeSocket(path("volume/socket.ppd"));
    makeLink("/dev/zero", path("volume/zero.ppd"));
    makeLink(path("volume/gone"), path("volume/broken.ppd"));
    QVERIFY(QDir().mkpath(path("volume/folder.ppd")));

    // A FIFO with no writer would block a plain open for ever; the test would hang.
    const FolderItem entry = item("volume").Child(name);
    // OpenBinaryFile gives a nil stream and leaves the status in LastError on the same handle.
    QVERIFY(entry.OpenBinaryFile().isNil());
    QCOMPARE(entry.LastError(), error);
}

void TestFolderItem::openAndReadARegularFile()
{
    QByteArray content;
    // char(i * 7) wraps modulo 256, and since 7 is odd the pattern covers all 256 byte values
    // before repeating.
    for (int i = 0; i < 300000; ++i)
        content += char(i * 7);
    testsupport::writeFile(path("volume/a.ppd"), content);
    makeLink(path("volume/a.ppd"), path("volume/link.ppd"));

    // The link must read the target's bytes with LastError 0.
    for (const QString& name : {QStringLiteral("a.ppd"), QStringLiteral("link.ppd")}) {
        const FolderItem entry = item("volume").Child(name);
        const framework::BinaryStream stream = entry.OpenBinaryFile();
        QVERIFY(!stream.isNil());
        QCOMPARE(entry.LastError(), 0);
        QCOMPARE(stream.Length(), qint64(content.size()));
        QCOMPARE(stream.Read(10), content.left(10));
        // More than is left gives what is left, in one piece.
        QCOMPARE(stream.Read(stream.Length()), content.mid(10));
        // At end of file Read returns empty rather than failing, and after Close it returns empty
        // rather than raising.
        QCOMPARE(stream.Read(5), QByteArray());
        stream.Close();
        QCOMPARE(stream.Read(5), QByteArray());
    }

    // A buffer reused for a shorter file holds that file alone, none of what it held before.
    testsupport::writeFile(path("volume/short.ppd"), "short");
    QByteArray buffer = content;
    const framework::BinaryStream shorter = item("volume/short.ppd").OpenBinaryFile();
    // ReadInto replaces the buffer's contents: it held 300000 bytes and ends as the 5 of
    // short.ppd, though 5 + 100 = 105 were asked for.
    shorter.ReadInto(buffer, shorter.Length() + 100);
    QCOMPARE(buffer, QByteArray("short"));
    // At end of file the buffer is emptied rather than left holding "short".
    shorter.ReadInto(buffer, 5);
    QCOMPARE(buffer, QByteArray());

    testsupport::writeFile(path("volume/empty.ppd"), QByteArray());
    // An empty file still opens to a non-nil stream of length 0, and Read(0) gives an empty array.
    const framework::BinaryStream empty = item("volume/empty.ppd").OpenBinaryFile();
    QVERIFY(!empty.isNil());
    QCOMPARE(empty.Length(), qint64(0));
    QCOMPARE(empty.Read(empty.Length()), QByteArray());
}

void TestFolderItem::absolutePathAndParents_data()
{
    QTest::addColumn<QString>("relative");
    QTest::addColumn<QString>("absolutePath");
    QTest::addColumn<QString>("name");
    // Colon paths begin with the volume name; folders end in a colon, while files and missing
    // entries do not, so a missing entry is spelled like a file.
    QTest::newRow("boot volume") << "volume"
                                 << "Boot:"
                                 << "Boot";
    QTest::newRow("folder") << "volume/Library/Printers"
                            << "Boot:Library:Printers:"
                            << "Printers";
    QTest::newRow("file") << "volume/Library/a.ppd"
                          << "Boot:Library:a.ppd"
                          << "a.ppd";
    QTest::newRow("missing") << "volume/Library/none"
                             << "Boot:Library:none"
                             << "none";
    // Two missing levels still yield a path and a name; nothing on disk is needed.
    QTest::newRow("missing below missing") << "volume/none/deeper"
                                           << "Boot:none:deeper"
                                           << "deeper";
}

void TestFolderItem::absolutePathAndParents()
{
    QFETCH(QString, relative);
    QFETCH(QString, absolutePath);
    QFETCH(QString, name);
    QVERIFY(QDir().mkpath(path("volume/Library/Printers")));
    testsupport::writeFile(path("volume/Library/a.ppd"), "x");

    const FolderItem entry = item(relative);
    QCOMPARE(entry.AbsolutePath(), absolutePath);
    QCOMPARE(entry.Name(), name);
    // fromAbsolutePath parses the colon path back to the same entry.
    QVERIFY(FolderItem::fromAbsolutePath(absolutePath).samePath(entry));

    // Walking up ends at the boot volume, whose parent is nil.
    FolderItem up = entry;
    int levels = 0;
    while (!up.Parent().isNil()) {
        up = up.Parent();
        ++levels;
    }
    QVERIFY(up.samePath(framework::Volume(0)));
    // Steps up equal the colons, less a folder's trailing one: "Boot:Library:Printers:" has 3,
    // less 1, so 2 steps; "Boot:Library:a.ppd" has 2; "Boot:" gives 0.
    QCOMPARE(levels, int(absolutePath.count(':')) - (absolutePath.endsWith(':') ? 1 : 0));
}

void TestFolderItem::colonsInNamesRoundTrip()
{
    testsupport::writeFile(path("volume/a:b/c:d.ppd"), "x");
    const FolderItem file = item("volume").Child("a:b").Child("c:d.ppd");
    QVERIFY(file.Exists());
    QCOMPARE(file.Name(), QStringLiteral("c:d.ppd"));
    // Each native colon becomes a slash, keeping the colon free as separator: a:b/c:d.ppd reads
    // Boot:a/b:c/d.ppd, and fromAbsolutePath turns the slashes back.
    QCOMPARE(file.AbsolutePath(), QStringLiteral("Boot:a/b:c/d.ppd"));
    QCOMPARE(FolderItem::fromAbsolutePath(file.AbsolutePath()).nativePath(),
             path("volume/a:b/c:d.ppd"));
    // Listing names keep the native colon, as Name() does.
    QCOMPARE(item("volume").Item(1).Name(), QStringLiteral("a:b"));
    QCOMPARE(framework::files::macName("a:b"), QStringLiteral("a/b"));
    QCOMPARE(framework::files::nativeName("a/b"), QStringLiteral("a:b"));
}

void TestFolderItem::pathsOutsideTheBootVolumeBelongToTheHost()
{
    // An empty name gives the application folder itself, app/, which lies outside the boot volume
    // and so falls on Volume(1).
    const FolderItem app = framework::GetFolderItem(QString());
    QVERIFY(app.samePath(item("app")));
    QCOMPARE(app.VRefNum(), framework::Volume(1).VRefNum());
    QVERIFY(app.VRefNum() != framework::Volume(0).VRefNum());
    // Every slash of the sandbox root becomes a colon: a root of /tmp/s gives "Host:tmp:s:app:".
    const QString hostPath = "Host" + QString(m_sandbox.path()).replace('/', ':') + ":app:";
    QCOMPARE(app.AbsolutePath(), hostPath);
    QVERIFY(FolderItem::fromAbsolutePath(hostPath).samePath(app));
    // Both volumes are tops with nil parents, there is no Volume(2), and a colon path naming an
    // unknown volume gives nil.
    QVERIFY(framework::Volume(1).Parent().isNil());
    QVERIFY(framework::Volume(0).Parent().isNil());
    QVERIFY(framework::Volume(2).isNil());
    QVERIFY(FolderItem::fromAbsolutePath("Elsewhere:x").isNil());

    // The product's boot volume is the root folder itself, and there is no second volume.
    framework::setBootVolumeRoot(QStringLiteral("/"));
    QVERIFY(framework::Volume(1).isNil());
    QCOMPARE(framework::Volume(0).nativePath(), QStringLiteral("/"));
    // The same colon spelling as the Host path, now under Boot.
    QCOMPARE(framework::GetFolderItem(QString()).AbsolutePath(),
             "Boot" + QString(m_sandbox.path()).replace('/', ':') + ":app:");
}

void TestFolderItem::applicationFolderLookups()
{
    // A name passed to GetFolderItem is looked up inside the application folder.
    QCOMPARE(framework::GetFolderItem("PPDs").nativePath(), path("app/PPDs"));
    QCOMPARE(framework::GetFolderItem(QString()).nativePath(), path("app"));
    QCOMPARE(framework::applicationFolderPath(), path("app"));

    // By default the application lives where the running program does.
    framework::setApplicationFolder(QString());
    QCOMPARE(framework::applicationFolderPath(), QCoreApplication::applicationDirPath());
}

void TestFolderItem::createAsFolderReportsErrors()
{
    const FolderItem folder = item("volume/new");
    // CreateAsFolder reports through LastError: 0 on first creation, -48 when the same folder is
    // made again, -120 when the parent volume/none is missing, and then nothing is created.
    folder.CreateAsFolder();
    QCOMPARE(folder.LastError(), 0);
    QVERIFY(folder.Directory());
    folder.CreateAsFolder();
    QCOMPARE(folder.LastError(), -48);
    const FolderItem orphan = item("volume/none/new");
    orphan.CreateAsFolder();
    QCOMPARE(orphan.LastError(), -120);
    QVERIFY(!orphan.Exists());
}

void TestFolderItem::folderIdsLeadBackToFolders()
{
    testsupport::writeFile(path("volume/PPDs/a.ppd"), "x");
    const FolderItem a = item("volume/PPDs/a.ppd");
    const FolderItem b = item("volume/PPDs/b.ppd");
    // DirID is the id of the folder holding the entry, so a file and its missing sibling share it,
    // while PPDs' own DirID is that of volume.
    QCOMPARE(a.DirID(), b.DirID());
    QVERIFY(a.DirID() != item("volume/PPDs").DirID());
    // pathOfId gives the folder's native path as encoded bytes.
    QCOMPARE(framework::files::pathOfId(a.DirID()), QFile::encodeName(path("volume/PPDs")));
    // The boot volume's DirID is kRootParentID, the id above its root.
    QCOMPARE(framework::Volume(0).DirID(), framework::files::kRootParentID);
    QCOMPARE(framework::files::volumeRoot(a.VRefNum()), QFile::encodeName(path("volume")));
    QCOMPARE(framework::files::volumeName(a.VRefNum()), QStringLiteral("Boot"));
    // Id 0, 1 << 30 and volume -99 give empty results rather than raising.
    QVERIFY(framework::files::pathOfId(0).isEmpty());
    QVERIFY(framework::files::pathOfId(1 << 30).isEmpty());
    QVERIFY(framework::files::volumeRoot(-99).isEmpty());
}

void TestFolderItem::usingNilRaises()
{
    const FolderItem nil;
    QVERIFY(nil.isNil());
    // Every accessor on a nil handle throws, as does reading a default-constructed BinaryStream.
    QVERIFY_THROWS_EXCEPTION(NilObjectException, nil.Count());
    QVERIFY_THROWS_EXCEPTION(NilObjectException, nil.Item(1));
    QVERIFY_THROWS_EXCEPTION(NilObjectException, nil.Child("a"));
    QVERIFY_THROWS_EXCEPTION(NilObjectException, nil.Exists());
    QVERIFY_THROWS_EXCEPTION(NilObjectException, nil.Name());
    QVERIFY_THROWS_EXCEPTION(NilObjectException, nil.OpenBinaryFile());
    QVERIFY_THROWS_EXCEPTION(NilObjectException, framework::BinaryStream().Read(1));
    // A relative native path is not resolved against the working directory; it gives nil.
    QVERIFY(FolderItem::fromNativePath(QStringLiteral("relative/path")).isNil());
}

PPD_TEST_MAIN(TestFolderItem)
#include "tst_folderitem.moc"
