// Finding the PPDs: the source folder, the system PPD folder and the PPD list, on the
// installation layer with no window.

#include "core/FolderItem.h"
#include "core/TestApi.h"
#include "installation/Installation.h"
#include "support/TestMain.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QTimer>

#include <sys/stat.h>
#include <unistd.h>

using framework::FolderItem;

namespace {

// Keeps list order, so comparisons check both which items were listed and their order.
QStringList namesOf(const QList<FolderItem>& items)
{
    QStringList names;
    for (const FolderItem& item : items)
        names.append(item.Name());
    return names;
}

} // namespace

class TestDiscovery : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void ppdNames_data();
    void ppdNames();
    void onlyVisibleRegularFilesAreListed();
    void listKeepsTheFolderOrder();
    void listFollowsAFolderThatChanges();
    void listingYieldsOncePerEntry();
    void missingOrEmptySourceFolderListsNothing_data();
    void missingOrEmptySourceFolderListsNothing();
    void systemPPDFolder_data();
    void systemPPDFolder();

private:
    QString path(const QString& relative) const { return m_sandbox.path(relative); }
    QString ppds(const QString& name = QString()) const { return path("app/PPDs/" + name); }
    void addPPD(const QString& name)
    {
        // Only the name matters to the listing, so every PPD gets the same minimal header.
        testsupport::writeFile(ppds(name), "*PPD-Adobe: \"4.3\"\n");
    }

    testsupport::Sandbox m_sandbox;
};

void TestDiscovery::init()
{
    m_sandbox.activate();
    QVERIFY(QDir().mkpath(ppds()));
}

void TestDiscovery::cleanup()
{
    m_sandbox.clear();
}

void TestDiscovery::ppdNames_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("listed");
    // Accepted names end in ".ppd" in any letter case, optionally followed by ".gz", and the bare
    // names "PPD" and "ppd" are listed too. Anything after the suffix, a missing dot, a space
    // before the suffix or a leading dot refuses the name.
    QTest::newRow("a.ppd") << "a.ppd" << true;
    QTest::newRow("b.PPD") << "b.PPD" << true;
    QTest::newRow("c.Ppd") << "c.Ppd" << true;
    QTest::newRow("d.ppd.bak") << "d.ppd.bak" << false;
    QTest::newRow("f.txt") << "f.txt" << false;
    QTest::newRow("trailing dot") << "a.ppd." << false;
    QTest::newRow("PPD without dot") << "PPD" << true;
    QTest::newRow("ppd without dot") << "ppd" << true;
    QTest::newRow("compressed") << "e.ppd.gz" << true;
    QTest::newRow("compressed in capitals") << "E.PPD.GZ" << true;
    // Unlike the bare "ppd", "ppd.gz" alone is refused.
    QTest::newRow("the compressed ending alone") << "ppd.gz" << false;
    QTest::newRow("gzip of something else") << "a.txt.gz" << false;
    QTest::newRow("compressed, then more") << "a.ppd.gz.bak" << false;
    QTest::newRow("xppd") << "xppd" << false;
    QTest::newRow("a.ppdx") << "a.ppdx" << false;
    QTest::newRow("spaces") << "Laser Jet 4 Plus.ppd" << true;
    QTest::newRow("space before suffix") << "a. ppd" << false;
    QTest::newRow("quotes") << "The \"Best\" 'One'.ppd" << true;
    QTest::newRow("leading dash") << "-n.ppd" << true;
    QTest::newRow("colon") << "HP:Color.ppd" << true;
    QTest::newRow("non-ASCII") << QString::fromUtf8("Imprimante Ünïcødé 日本.ppd") << true;
    // 251 letters plus ".PpD" make 255 bytes, with a mixed-case suffix.
    QTest::newRow("255 bytes") << QString(251, 'n') + ".PpD" << true;
    QTest::newRow("hidden") << ".h.ppd" << false;
    // Refused, like the hidden name above.
    QTest::newRow("only the suffix") << ".ppd" << false;
}

void TestDiscovery::ppdNames()
{
    QFETCH(QString, name);
    QFETCH(bool, listed);
    addPPD(name);
    const QList<FolderItem> list = installation::PPDlist();
    // One file per row, so the list holds that name alone or nothing.
    QCOMPARE(namesOf(list), listed ? QStringList{name} : QStringList{});
    if (listed)
        QCOMPARE(list.first().nativePath(), ppds(name));
}

void TestDiscovery::onlyVisibleRegularFilesAreListed()
{
    addPPD("a.ppd");
    addPPD(".h.ppd");
    // A folder with a PPD name is not a regular file.
    QVERIFY(QDir().mkpath(ppds("g.ppd")));
    testsupport::makeFifo(ppds("fifo.ppd"));
    QVERIFY(QFile::link(ppds("fifo.ppd"), ppds("link-to-fifo.ppd")));
    // /dev/zero is a device, reached here through a link.
    QVERIFY(QFile::link("/dev/zero", ppds("zero.ppd")));
    QVERIFY(QFile::link(ppds("gone.ppd"), ppds("broken.ppd")));
    QVERIFY(QFile::link(ppds("g.ppd"), ppds("link-to-folder.ppd")));
    // A link to a regular file is followed and listed under the link's own name; the links to the
    // FIFO, the device, the missing target and the folder are not.
    QVERIFY(QFile::link(ppds("a.ppd"), ppds("link-to-file.ppd")));
    testsupport::makeSocket(ppds("socket.ppd"));

    // A FIFO must never be opened: with no writer that would block for ever.
    QCOMPARE(namesOf(installation::PPDlist()), (QStringList{"a.ppd", "link-to-file.ppd"}));
}

void TestDiscovery::listKeepsTheFolderOrder()
{
    // Alphabetical, case-blind and numeric orders all differ here, so matching folderOrder shows
    // the list keeps the order of FolderItem's own items.
    const QStringList names = {"b.ppd", "A.PPD", "c.ppd", "a.ppd", "10.ppd", "9.ppd"};
    for (const QString& name : names)
        addPPD(name);
    // A non-PPD, left out of both lists.
    testsupport::writeFile(ppds("B.txt"), "x");

    const FolderItem folder = FolderItem::fromNativePath(ppds());
    QStringList folderOrder;
    // Item is indexed from 1 to Count.
    for (int i = 1; i <= folder.Count(); ++i) {
        if (folder.Item(i).Name().endsWith(".ppd", Qt::CaseInsensitive))
            folderOrder.append(folder.Item(i).Name());
    }
    QCOMPARE(namesOf(installation::PPDlist()), folderOrder);
}

void TestDiscovery::listFollowsAFolderThatChanges()
{
    for (const char* name : {"a.ppd", "b.ppd", "c.ppd", "d.ppd"})
        addPPD(name);

    // The listing yields once per entry; what those yields let run changes the folder.
    int step = 0;
    QTimer timer;
    // A zero-interval timer fires whenever the listing yields to the event loop; the first tick
    // removes c and d before they are reached, and the second adds e.
    connect(&timer, &QTimer::timeout, this, [&] {
        ++step;
        if (step == 1) {
            QVERIFY(QFile::remove(ppds("d.ppd")));
            QVERIFY(QFile::remove(ppds("c.ppd")));
        } else if (step == 2) {
            addPPD("e.ppd");
        }
    });
    timer.start(0);
    const QList<FolderItem> list = installation::PPDlist();
    timer.stop();
    // Without at least two ticks during the listing, the expected list would prove nothing.
    QVERIFY(step >= 2);
    // Removed entries drop out and the entry added mid-listing appears, so the listing sees
    // changes made while it runs.
    QCOMPARE(namesOf(list), (QStringList{"a.ppd", "b.ppd", "e.ppd"}));
}

void TestDiscovery::listingYieldsOncePerEntry()
{
    // Three entries that are not PPDs, then two PPDs: each entry costs the listing one yield.
    testsupport::writeFile(ppds("x.txt"), "x");
    testsupport::writeFile(ppds(".hidden.ppd"), "x");
    QVERIFY(QDir().mkpath(ppds("dir.ppd")));
    addPPD("a.ppd");
    addPPD("b.ppd");
    const long before = framework::test::yieldCount();
    QCOMPARE(installation::PPDlist().size(), 2);
    // Five entries give five yields, though only two are listed.
    QCOMPARE(framework::test::yieldCount() - before, 5L);
}

void TestDiscovery::missingOrEmptySourceFolderListsNothing_data()
{
    // The rows and their "setup" strings come from TestSupport, and makeNoPpdFolder then applies
    // each setup to app/PPDs.
    testsupport::addNoPpdRows();
}

void TestDiscovery::missingOrEmptySourceFolderListsNothing()
{
    QFETCH(QString, setup);
    testsupport::makeNoPpdFolder(path("app/PPDs"), setup);

    QVERIFY(installation::PPDlist().isEmpty());
}

void TestDiscovery::systemPPDFolder_data()
{
    QTest::addColumn<QString>("made"); // below the boot volume
    QTest::addColumn<bool>("nil");
    QTest::addColumn<bool>("exists");
    // A trailing slash means folders are made down to that path; without one, the last name is
    // written as a file.
    QTest::newRow("all there") << "usr/share/cups/model/" << false << true;
    QTest::newRow("model missing") << "usr/share/cups/" << false << false;
    QTest::newRow("nothing there") << "" << false << false;
    // A file where a folder is needed part-way makes the result nil.
    QTest::newRow("share is a file") << "usr/share" << true << false;
    // A file where the last folder should be still gives the path, and Exists is true for it.
    QTest::newRow("model is a file") << "usr/share/cups/model" << false << true;
}

void TestDiscovery::systemPPDFolder()
{
    QFETCH(QString, made);
    QFETCH(bool, nil);
    QFETCH(bool, exists);
    if (made.endsWith('/'))
        QVERIFY(QDir().mkpath(path("volume/" + made)));
    else if (!made.isEmpty())
        testsupport::writeFile(path("volume/" + made), "x");

    const FolderItem folder = installation::PPDfolder();
    QCOMPARE(folder.isNil(), nil);
    if (!nil) {
        QCOMPARE(folder.Exists(), exists);
        QCOMPARE(folder.nativePath(), path("volume/usr/share/cups/model"));
    }
    // The source folder is app/PPDs in the sandbox in every row.
    QVERIFY(installation::sourceFolder().samePath(FolderItem::fromNativePath(ppds())));
}

PPD_TEST_MAIN(TestDiscovery)
#include "tst_discovery.moc"
