// "Show in Finder": the reveal script's parameters, and what the button hands to the file
// manager.

#include "InstallerTestMain.h"
#include "core/EventLoop.h"
#include "core/FolderItem.h"
#include "core/Scripts.h"
#include "core/TestApi.h"
#include "desktop/FileManager.h"
#include "installer/Window1.h"
#include "support/TestSupport.h"
#include "system/scriptreveal.h"

#include <QDir>
#include <QPushButton>
#include <QTemporaryDir>
#include <QUrl>

// The installer window is pointed at RecordingFileManager, so pressing "Show in Finder" records
// URLs instead of opening anything, and message boxes are captured rather than shown.
class TestReveal : public QObject
{
    Q_OBJECT

    QTemporaryDir m_folder;
    testsupport::MessageBoxRecorder m_boxes;
    // These are the URL strings handed to showFolders, in call order; init empties the list before
    // each test.
    QStringList m_shown;
    QString m_showFailure; // what the file manager call answers

    // Records the folders it is asked to show and answers with m_showFailure.
    struct RecordingFileManager : framework::FileManager
    {
        explicit RecordingFileManager(TestReveal* test) : m_test(test) {}
        // Each URL is appended as a string, and the answer is m_showFailure. The tests expect no
        // message box when that answer is empty, and exactly that text in a box when it is not.
        QString showFolders(const QList<QUrl>& folders) override
        {
            for (const QUrl& url : folders)
                m_test->m_shown.append(url.toString());
            return m_test->m_showFailure;
        }
        // This is a back pointer to the owning test. cleanupTestCase unregisters the recorder
        // before the test object, and this member with it, is destroyed.
        TestReveal* m_test;
    } m_fileManager{this};

    // For example, a sandbox at /tmp/x gives /tmp/x/volume/usr/share/cups/model. The tests expect
    // the button to show this folder.
    QString systemFolder() const
    {
        return m_folder.path() + QStringLiteral("/volume/usr/share/cups/model");
    }

    void pressShowInFinder()
    {
        qobject_cast<QPushButton*>(Window1::accessor()->control(QStringLiteral("PushButton1")))
            ->click();
        // Yielding lets any work the click queued finish before the test inspects m_shown or the
        // boxes.
        framework::yieldToEventLoop();
    }

private slots:
    void initTestCase()
    {
        testsupport::useSandbox(m_folder.path());
        // A single PPD is written into the sandbox before any window is built.
        testsupport::writeFile(m_folder.path() + QStringLiteral("/PPDs/a.ppd"),
                               "*PPD-Adobe: \"4.3\"\n");
        framework::useFileManager(&m_fileManager);
    }

    void cleanupTestCase() { framework::useFileManager(nullptr); }

    void init()
    {
        m_shown.clear();
        m_showFailure.clear();
        m_boxes.clear();
    }

    void parametersTravelByType()
    {
        QList<QList<framework::ScriptParameter>> calls;
        // The script records each parameter list it receives and answers "result N", where N is
        // the number of calls so far.
        const framework::Script script = [&calls](const QList<framework::ScriptParameter>& got) {
            calls.append(got);
            return QStringLiteral("result %1").arg(calls.size());
        };

        QCOMPARE(scriptreveal::scriptreveal({}, script), QStringLiteral("result 1"));
        QVERIFY(calls.last().isEmpty());

        const long before = framework::test::yieldCount();
        QCOMPARE(scriptreveal::scriptreveal({framework::Variant(7),
                                             framework::Variant(QStringLiteral("a:b:")),
                                             framework::Variant(2.5), framework::Variant(true)},
                                            script),
                 QStringLiteral("result 2"));
        // Four parameters cost exactly four yields to the event loop.
        QCOMPARE(framework::test::yieldCount() - before, 4);
        // The int arrives as qint64 and the string unchanged, while 2.5 becomes "2.5" and true
        // becomes "True".
        const QList<framework::ScriptParameter> expected = {
            qint64(7), QStringLiteral("a:b:"), QStringLiteral("2.5"), QStringLiteral("True")};
        QCOMPARE(calls.last(), expected);
    }

    void showsTheSystemFolder()
    {
        // The folder is created again here because missingFolderShowsNothingAndSaysNothing deletes
        // it.
        QVERIFY(QDir().mkpath(systemFolder()));
        pressShowInFinder();
        QCOMPARE(m_shown, QStringList{QUrl::fromLocalFile(systemFolder()).toString()});
        QVERIFY(m_boxes.texts().isEmpty());
    }

    void whenNothingCanShowTheFolderTheUserIsTold()
    {
        QVERIFY(QDir().mkpath(systemFolder()));
        m_showFailure = QStringLiteral("No file manager could show the folder ") + systemFolder();
        pressShowInFinder();
        QCOMPARE(m_shown, QStringList{QUrl::fromLocalFile(systemFolder()).toString()});
        QCOMPARE(m_boxes.texts(), QStringList{m_showFailure});
    }

    void folderNamesWithColonsSurviveTheColonPath()
    {
        const QString odd = m_folder.path() + QStringLiteral("/volume/odd:name");
        QVERIFY(QDir().mkpath(odd));
        const framework::FolderItem item = framework::Volume(0).Child(QStringLiteral("odd:name"));
        // With no parameter, the script answers with this message and shows nothing.
        QCOMPARE(scriptreveal::scriptreveal({}), QStringLiteral("The folder to show is missing."));
        // An empty answer means success; the URL recorded is that of the real folder whose name
        // contains the colon.
        QCOMPARE(scriptreveal::scriptreveal({framework::Variant(item.AbsolutePath())}), QString());
        QCOMPARE(m_shown, QStringList{QUrl::fromLocalFile(odd).toString()});
    }

    void missingFolderShowsNothingAndSaysNothing()
    {
        QVERIFY(QDir(m_folder.path() + QStringLiteral("/volume/usr")).removeRecursively());
        pressShowInFinder(); // the folder is missing: the script finds nothing to show
        // "usr" as a file: no folder item can be formed below it.
        testsupport::writeFile(m_folder.path() + QStringLiteral("/volume/usr"), "not a folder");
        // Once "usr" is a file, PPDfolder is nil, and a press must still show nothing and raise no
        // box.
        QVERIFY(Window1::accessor()->PPDfolder().isNil());
        pressShowInFinder();
        QVERIFY(m_shown.isEmpty());
        QVERIFY(m_boxes.texts().isEmpty());
    }
};

PPD_INSTALLER_TEST_MAIN(TestReveal)
#include "tst_reveal.moc"
