// The framework's widgets: the log field's text and display, anchored controls, menus,
// and the unhandled-exception path.

#include "core/NilObjectException.h"
#include "core/Runtime.h"
#include "core/TestApi.h"
#include "gui/Application.h"
#include "gui/Controls.h"
#include "gui/Menu.h"
#include "gui/Window.h"
#include "support/TestMain.h"
#include "support/TestSupport.h"

#include <QScrollBar>
#include <QTimer>

using framework::EditField;

namespace {

// A window with one control per anchoring, for the resize test.
class AnchoredWindow : public framework::Window
{
public:
    // Kept so that the test can read back each control's geometry after the resize.
    QWidget* stretching = nullptr;
    QWidget* bottomRight = nullptr;
    QWidget* bottomLeft = nullptr;

protected:
    void Layout() override
    {
        // A 691 by 555 content area, the installer window's size, so the controls below sit where
        // the installer's log, Quit and Debug controls do.
        applyDesign({QStringLiteral("t"), 691, 555, 64, 64, 32000, 32000, QColor()});
    }
    void CreateControls() override
    {
        using namespace framework;
        // Anchored on all four sides, so it grows by the full change in width and height.
        stretching = place(QStringLiteral("log"), 13, 14, 658, 416,
                           AnchorLeft | AnchorTop | AnchorRight | AnchorBottom);
        // Right and bottom anchors: it follows the lower-right corner and keeps its size.
        bottomRight = place(QStringLiteral("quit"), 562, 517, 109, 20, AnchorRight | AnchorBottom);
        // Left and bottom anchors: it moves down with the bottom edge and keeps its x.
        bottomLeft = place(QStringLiteral("debug"), 12, 515, 69, 20, AnchorLeft | AnchorBottom);
    }
    void Open() override {}

private:
    // Every control is a push button whatever its anchoring, since only its geometry is checked.
    QWidget* place(const QString& name, int x, int y, int w, int h, unsigned anchors)
    {
        auto* widget = new framework::PushButton;
        addControl(widget, name);
        applyControlDesign(widget, {name, framework::ControlClass::PushButton, x, y, w, h, name,
                                    anchors, QStringLiteral("System"), 12});
        return widget;
    }
};

} // namespace

class TestControls : public QObject
{
    Q_OBJECT

private slots:
    // Exit statuses and quit requests of one test must not decide the next.
    void init() { framework::test::resetState(); }

    // Each row holds the pieces appended in order, the bytes Text() must return unchanged, and the
    // text the field displays.
    void fieldKeepsBytesAndShowsLineBreaks_data()
    {
        QTest::addColumn<QList<QByteArray>>("pieces");
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QString>("shown");

        // A lone carriage return ends a line in the display, while Text keeps the \r byte.
        QTest::newRow("carriage returns end lines")
            << QList<QByteArray>{"one\r", "two\r"} << QByteArray("one\rtwo\r")
            << QStringLiteral("one\ntwo\n");
        QTest::newRow("line feeds stay line feeds")
            << QList<QByteArray>{"a\nb\n"} << QByteArray("a\nb\n") << QStringLiteral("a\nb\n");
        // The \r ending one piece and the \n starting the next must join into one break, so the
        // display cannot settle on a break until the next piece arrives.
        QTest::newRow("CR LF is one break, also across pieces")
            << QList<QByteArray>{"a\r", "\nb"} << QByteArray("a\r\nb") << QStringLiteral("a\nb");
        QTest::newRow("pieces continue the line")
            << QList<QByteArray>{"ab", "cd"} << QByteArray("abcd") << QStringLiteral("abcd");
        // The two bytes of é arrive in different pieces and must still decode as one character.
        QTest::newRow("UTF-8 split between pieces")
            << QList<QByteArray>{"caf\xc3", "\xa9!"} << QByteArray("caf\xc3\xa9!")
            << QStringLiteral("caf\u00e9!");
        // 0xE9 followed by 'y' is no valid UTF-8 sequence, so each byte shows as its Latin-1
        // character.
        QTest::newRow("bytes that are not UTF-8 show as Latin-1")
            << QList<QByteArray>{"x\xe9y\xff"} << QByteArray("x\xe9y\xff")
            << QStringLiteral("x\u00e9y\u00ff");
        // C1 BF would be an overlong form and ED BF BF a surrogate; both are rejected, and each
        // byte falls back to Latin-1.
        QTest::newRow("overlong and surrogate forms are not UTF-8")
            << QList<QByteArray>{"\xc1\xbf\xed\xbf\xbf"} << QByteArray("\xc1\xbf\xed\xbf\xbf")
            << QStringLiteral("\u00c1\u00bf\u00ed\u00bf\u00bf");
        QTest::newRow("four-byte sequence")
            << QList<QByteArray>{"\xf0\x9f\x96\xa8"} << QByteArray("\xf0\x9f\x96\xa8")
            << QString::fromUtf8("\xf0\x9f\x96\xa8");
    }

    void fieldKeepsBytesAndShowsLineBreaks()
    {
        QFETCH(QList<QByteArray>, pieces);
        QFETCH(QByteArray, text);
        QFETCH(QString, shown);
        EditField field;
        for (const QByteArray& piece : pieces)
            field.AppendText(piece);
        // Text returns the bytes exactly as appended, line ends included; only the display
        // converts them.
        QCOMPARE(field.Text(), text);
        QCOMPARE(field.toPlainText(), shown);
    }

    void scrollingToTheEndShowsTheEnd()
    {
        EditField field;
        field.resize(300, 100);
        field.show();
        // 500 lines in a field 100 pixels high make sure the scroll range is above zero.
        for (int i = 0; i < 500; ++i)
            field.AppendText(QByteArray::number(i) + '\r');
        field.ScrollToEnd();
        QVERIFY(field.verticalScrollBar()->maximum() > 0);
        QCOMPARE(field.verticalScrollBar()->value(), field.verticalScrollBar()->maximum());
        field.SetScrollPosition(0);
        QCOMPARE(field.verticalScrollBar()->value(), 0);
        // A position far past the end lands on the maximum.
        field.SetScrollPosition(100000000);
        QCOMPARE(field.verticalScrollBar()->value(), field.verticalScrollBar()->maximum());
    }

    void resizingKeepsAnchoredDistances()
    {
        AnchoredWindow window;
        window.construct();
        QWidget* content = window.centralWidget();
        // The content area matches the design size before any resize.
        QCOMPARE(content->size(), QSize(691, 555));
        window.resize(window.width() + 200, window.height() + 100);
        // QTRY because the resize takes effect through events; 200 wider and 100 taller gives 891
        // by 655.
        QTRY_COMPARE(content->size(), QSize(891, 655));
        // The log grows from 658x416 to 858x516, Quit moves from (562,517) to (762,617), and Debug
        // keeps x 12 while moving from y 515 to 615.
        QCOMPARE(window.stretching->geometry(), QRect(13, 14, 858, 516));
        QCOMPARE(window.bottomRight->geometry(), QRect(762, 617, 109, 20));
        QCOMPARE(window.bottomLeft->geometry(), QRect(12, 615, 69, 20));
    }

    void menuBarFindsItemsByName()
    {
        framework::MenuBar bar;
        auto* title = new framework::MenuItem(&bar);
        title->applyDesign({QStringLiteral("FileMenu"), QStringLiteral("&File"), {}, false});
        bar.Append(title);
        auto* quit = new framework::QuitMenuItem(&bar);
        quit->applyDesign(
            {QStringLiteral("FileQuit"), QStringLiteral("Quit"), QStringLiteral("Q"), true});
        bar.Menu(0)->Append(quit);

        // Child finds titles and items alike by their design name, and an unknown name gives
        // nullptr.
        QCOMPARE(bar.Child(QStringLiteral("FileMenu")), title);
        QCOMPARE(bar.Child(QStringLiteral("FileQuit")), quit);
        QCOMPARE(bar.Child(QStringLiteral("Nothing")), nullptr);
        // Asking for a menu past the last title gives nullptr.
        QCOMPARE(bar.Menu(1), nullptr);
        // The design's key Q becomes Ctrl+Q, and the quit item takes the quit menu role.
        QCOMPARE(quit->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Q));
        QCOMPARE(quit->menuRole(), QAction::QuitRole);
    }

    void exceptionInAButtonsActionIsReported()
    {
        testsupport::MessageBoxRecorder boxes;
        framework::PushButton button;
        // The handler throws inside click(); the framework must show exactly one box naming the
        // exception and record exit status 1.
        button.setActionHandler([] { throw NilObjectException(); });
        button.click();
        QCOMPARE(boxes.texts().size(), 1);
        QVERIFY(boxes.texts().first().contains(QLatin1String("NilObjectException")));
        QCOMPARE(framework::exitRoutine(), 1);
    }

    // An exception that leaves an event handler must not cross the toolkit: the user is
    // told which one it was and the event loop ends with a non-zero status.
    void exceptionInAnEventHandlerEndsTheProgramInOrder()
    {
        testsupport::MessageBoxRecorder boxes;
        bool afterwards = false;
        // Thrown from the event loop itself rather than from a control's action.
        QTimer::singleShot(0, [] { throw NilObjectException(); });
        // A fallback: this runs only if the exception did not end the loop, and the test then
        // fails on afterwards.
        QTimer::singleShot(5000, [&] {
            afterwards = true;
            QCoreApplication::exit(0);
        });
        framework::runEventLoop();
        QVERIFY(!afterwards);
        QCOMPARE(framework::exitRoutine(), 1);
        QCOMPARE(boxes.texts().size(), 1);
        QVERIFY2(boxes.texts().first().contains(QLatin1String("NilObjectException")),
                 qPrintable(boxes.texts().first()));
    }
};

PPD_TEST_MAIN_WITH(TestControls, framework::Application application)
#include "tst_controls.moc"
