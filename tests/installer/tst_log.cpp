// The log pane: what each routine appends, and that the end stays in view.

#include "InstallerTestMain.h"
#include "core/FolderItem.h"
#include "core/NilObjectException.h"
#include "gui/Controls.h"
#include "installer/Window1.h"
#include "installer/debugRoutines.h"
#include "support/TestSupport.h"

#include <QScrollBar>
#include <QTemporaryDir>

using namespace debugRoutines;

class TestLog : public QObject
{
    Q_OBJECT

    QTemporaryDir m_folder;
    testsupport::MessageBoxRecorder m_boxes;

    static framework::EditField* field()
    {
        return qobject_cast<framework::EditField*>(
            Window1::accessor()->control(QStringLiteral("EditFieldLog")));
    }

    // The log's text after the introduction.
    static QByteArray appended(const QByteArray& before)
    {
        const QByteArray now = field()->Text();
        return now.startsWith(before) ? now.mid(before.size()) : QByteArray("<log was changed>");
    }

private slots:
    void initTestCase()
    {
        // No PPDs: the window opens with an empty log.
        testsupport::useSandbox(m_folder.path());
    }

    void linesAndPieces()
    {
        const QByteArray before = field()->Text();
        outputDebugLine(QString());
        outputDebugString(QStringLiteral("ab"));
        outputDebugString(QByteArray("cd"));
        outputDebugLine(QStringLiteral("\u00e9t\u00e9"));
        outputDebugString(QByteArray("raw\nlines\r\nstay\xff"));
        QCOMPARE(appended(before), QByteArray("\rabcd\xc3\xa9t\xc3\xa9\rraw\nlines\r\nstay\xff"));
    }

    // The lines of a burst are laid out together when the event loop has its turn, and
    // the end is in view by then.
    void endStaysInViewAfterEveryAppend()
    {
        Window1::accessor()->resize(700, 600);
        QScrollBar* bar = field()->verticalScrollBar();
        for (int i = 0; i < 300; ++i) {
            outputDebugLine(QStringLiteral("line %1").arg(i));
            if (i % 7 == 0)
                QCoreApplication::processEvents();
            QCOMPARE(bar->value(), bar->maximum());
        }
        QCoreApplication::processEvents();
        QVERIFY(bar->maximum() > 0);
        QCOMPARE(bar->value(), bar->maximum());
        // Anything that scrolls the field lays out what waits first.
        const int laidOut = bar->maximum();
        outputDebugLine(QStringLiteral("one more"));
        field()->ScrollToEnd();
        QVERIFY(bar->maximum() > laidOut);
        QCOMPARE(bar->value(), bar->maximum());
        const int further = bar->maximum();
        outputDebugLine(QStringLiteral("and another"));
        field()->SetScrollPosition(1 << 30);
        QVERIFY(bar->maximum() > further);
        QCOMPARE(bar->value(), bar->maximum());
    }

    void reportAnyErrorCodeLogsOnlyAnError()
    {
        Window1* window = Window1::accessor();
        const framework::FolderItem missing =
            framework::GetFolderItem(QStringLiteral("no such file.ppd"));
        const QByteArray before = field()->Text();
        window->reportAnyErrorCode(QStringLiteral("reading"), missing);
        QCOMPARE(field()->Text(), before);

        QVERIFY(!missing.OpenBinaryFile());
        QVERIFY(missing.LastError() != 0);
        window->reportAnyErrorCode(QStringLiteral("reading"), missing);
        QCOMPARE(appended(before), QStringLiteral("error %1 reading %2\r")
                                       .arg(missing.LastError())
                                       .arg(missing.AbsolutePath())
                                       .toUtf8());

        QVERIFY_THROWS_EXCEPTION(NilObjectException,
                                 window->reportAnyErrorCode(QStringLiteral("x"), {}));
        QCOMPARE(appended(before).count('\r'), 1);
    }

    // A line logged with no window goes nowhere: no window opens for it, and the next
    // window's log does not hold it.
    void loggingWithoutAWindowWritesNowhere()
    {
        delete Window1::accessor();
        m_boxes.clear();
        outputDebugLine(QStringLiteral("first"));
        QVERIFY(!framework::Window::find<Window1>());
        QVERIFY(m_boxes.texts().isEmpty());
        Window1* window = Window1::accessor();
        QVERIFY(window->isVisible());
        // The new window's introduction found no PPDs and said so in a box, not the log.
        QCOMPARE(m_boxes.texts().size(), 1);
        QCOMPARE(field()->Text(), QByteArray());
    }
};

PPD_INSTALLER_TEST_MAIN(TestLog)
#include "tst_log.moc"
