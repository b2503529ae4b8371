// The introduction the window writes when it opens: the PPD files it will install, or a
// message box when there is none.

#include "InstallerTestMain.h"
#include "core/FolderItem.h"
#include "core/TestApi.h"
#include "gui/Controls.h"
#include "installation/Installation.h"
#include "installer/Window1.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>

using framework::FolderItem;

namespace {

// Expected as the only message box when the PPDs folder is missing or holds no PPD files; the log
// then stays empty.
const QString kEmptyListMessage = QStringLiteral(
    "Fatal installer error: the input PPDs folder contained no PPD files. No PPDs were "
    "installed.");

// Keeps the items' order, so the expected introduction follows whatever order
// installation::PPDlist() returns.
QStringList namesOf(const QList<FolderItem>& items)
{
    QStringList names;
    for (const FolderItem& item : items)
        names.append(item.Name());
    return names;
}

// Builds the exact log text, with every line ended by '\r'. For n names that makes n + 7 line
// ends: one for the heading, one per name and six after the list.
QByteArray introduction(const QStringList& names)
{
    QByteArray text = "This program will copy these PPD files into the OSX PPD directory:\r";
    for (const QString& name : names)
        text += "    " + name.toUtf8() + '\r';
    text += "\rIf any of these PPDs exist already and differ from the versions on the CD, they "
            "will be replaced with the CD versions.\r"
            "\r"
            "Press \"Install PPDs\" to perform the installation.\r"
            "Press \"Show in Finder\" to view the OSX PPD directory.\r"
            "\r";
    return text;
}

} // namespace

class TestIntroduction : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void missingOrEmptySourceFolderShowsTheMessage_data();
    void missingOrEmptySourceFolderShowsTheMessage();
    void introductionListsTheFiles_data();
    void introductionListsTheFiles();
    void introductionNamesTheListedFilesInTheFolderOrder();
    void introductionYieldsOncePerStep();

private:
    QString path(const QString& relative) const { return m_sandbox.path(relative); }
    // With no name this gives the PPDs folder itself, with a trailing slash.
    QString ppds(const QString& name = QString()) const { return path("app/PPDs/" + name); }
    void addPPD(const QString& name)
    {
        // A bare header line is enough for a file to be listed and introduced; the content is
        // never checked here.
        testsupport::writeFile(ppds(name), "*PPD-Adobe: \"4.3\"\n");
    }
    Window1* freshWindow()
    {
        // Removes any open window first, so accessor() opens a new one and it writes its
        // introduction again.
        delete framework::Window::find<Window1>();
        return Window1::accessor();
    }
    QByteArray logText()
    {
        return qobject_cast<framework::EditField*>(
                   Window1::accessor()->control(QStringLiteral("EditFieldLog")))
            ->Text();
    }

    testsupport::Sandbox m_sandbox;
    testsupport::MessageBoxRecorder m_boxes;
};

void TestIntroduction::init()
{
    // Each case starts with an empty PPDs folder and no recorded boxes.
    m_sandbox.activate();
    QVERIFY(QDir().mkpath(ppds()));
    m_boxes.clear();
}

void TestIntroduction::cleanup()
{
    // Deletes the case's window, so the next case opens its own.
    delete framework::Window::find<Window1>();
    m_sandbox.clear();
}

void TestIntroduction::missingOrEmptySourceFolderShowsTheMessage_data()
{
    testsupport::addNoPpdRows();
}

void TestIntroduction::missingOrEmptySourceFolderShowsTheMessage()
{
    QFETCH(QString, setup);
    // The row's setup picks how the folder is left, either missing or without PPDs.
    testsupport::makeNoPpdFolder(path("app/PPDs"), setup);

    Window1* window = freshWindow();
    // The window still opens: the box is the only sign of the problem, and the title, the Install
    // button and the empty list are unchanged.
    QCOMPARE(m_boxes.texts(), QStringList{kEmptyListMessage});
    QCOMPARE(logText(), QByteArray());
    QCOMPARE(window->windowTitle(), QStringLiteral("PPD installer"));
    QVERIFY(window->control(QStringLiteral("PushButtonInstall"))->isEnabled());
    QVERIFY(window->PPDlist().isEmpty());
}

void TestIntroduction::introductionListsTheFiles_data()
{
    QTest::addColumn<QStringList>("names");
    QTest::newRow("one") << QStringList{"a.ppd"};
    QTest::newRow("two") << QStringList{"a.ppd", "b.PPD"};
    QTest::newRow("odd names") << QStringList{"-x.ppd", "My \"Jet\".ppd", "a:b.ppd",
                                              QString::fromUtf8("é.ppd")};
}

void TestIntroduction::introductionListsTheFiles()
{
    QFETCH(QStringList, names);
    for (const QString& name : names)
        addPPD(name);
    testsupport::writeFile(ppds("notes.txt"), "x");

    freshWindow();
    QVERIFY(m_boxes.texts().isEmpty());
    const QByteArray text = logText();
    QCOMPARE(text, introduction(names));
    // For the "two" row: 2 + 7 = 9 line ends. notes.txt is not counted, since it is not a PPD.
    QCOMPARE(text.count('\r'), names.size() + 7);
}

void TestIntroduction::introductionNamesTheListedFilesInTheFolderOrder()
{
    const QStringList names = {"b.ppd", "A.PPD", "c.ppd", "a.ppd", "10.ppd", "9.ppd"};
    for (const QString& name : names)
        addPPD(name);
    // Entries that are not listed are not introduced either.
    QVERIFY(QDir().mkpath(ppds("g.ppd")));
    // A fifo, a socket and a broken link are further entries with PPD names that are not listed.
    testsupport::makeFifo(ppds("fifo.ppd"));
    testsupport::makeSocket(ppds("socket.ppd"));
    QVERIFY(QFile::link(ppds("gone.ppd"), ppds("broken.ppd")));
    freshWindow();
    QVERIFY(m_boxes.texts().isEmpty());
    QCOMPARE(logText(), introduction(namesOf(installation::PPDlist())));
    QCOMPARE(namesOf(installation::PPDlist()),
             (QStringList{"10.ppd", "9.ppd", "A.PPD", "a.ppd", "b.ppd", "c.ppd"}));
}

void TestIntroduction::introductionYieldsOncePerStep()
{
    // Two or four PPDs among entries that are not: each PPD costs the introduction a yield
    // beyond the listing's one per entry.
    testsupport::writeFile(ppds("x.txt"), "x");
    testsupport::writeFile(ppds(".hidden.ppd"), "x");
    QVERIFY(QDir().mkpath(ppds("dir.ppd")));
    addPPD("a.ppd");
    addPPD("b.ppd");

    // The other entries are present in both openings, so they cancel out of the difference.
    long before = framework::test::yieldCount();
    freshWindow();
    const long withTwo = framework::test::yieldCount() - before;
    addPPD("c.ppd");
    addPPD("d.ppd");
    before = framework::test::yieldCount();
    freshWindow();
    const long withFour = framework::test::yieldCount() - before;
    // The two added PPDs cost one listing yield each and one introduction yield each, so 2 + 2 =
    // 4.
    QCOMPARE(withFour - withTwo, 4L);
}

PPD_INSTALLER_TEST_MAIN(TestIntroduction)
#include "tst_introduction.moc"
