// The installer window: how it is built and opened, its menu bar, debug mode, the Quit
// and Debug buttons, and the default and cancel keys.

#include "InstallerTestMain.h"
#include "core/EventLoop.h"
#include "core/FolderItem.h"
#include "core/TestApi.h"
#include "gui/Application.h"
#include "gui/Controls.h"
#include "gui/Keyboard.h"
#include "gui/Menu.h"
#include "installer/Window1.h"
#include "installer/debugRoutines.h"
#include "resources/MenuBar1.h"
#include "support/TestSupport.h"

#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QMenu>
#include <QTemporaryDir>

using framework::Keyboard;

// Plays the modifier keys a person holds and records which masks were asked about.
class ScriptedKeyboard : public Keyboard
{
public:
    // Clearing reads here means each test row sees only the masks asked about by the window it
    // builds.
    void hold(Qt::KeyboardModifiers held)
    {
        m_held = held;
        reads.clear();
    }
    // Each mask is logged in the order asked, and the answer comes from
    // Keyboard::AsyncModifierDown.
    bool AsyncModifierDown(int mask) const override
    {
        reads.append(mask);
        return Keyboard::AsyncModifierDown(mask);
    }
    // This member is mutable because AsyncModifierDown is const.
    mutable QList<int> reads;

protected:
    // The held modifiers are reported instead of the real keyboard state.
    Qt::KeyboardModifiers modifiers() const override { return m_held; }

private:
    // This is set only by hold, which init calls with Qt::NoModifier before every test.
    Qt::KeyboardModifiers m_held;
};

class TestWindow : public QObject
{
    Q_OBJECT

    QTemporaryDir m_folder;
    testsupport::MessageBoxRecorder m_boxes;
    // It is installed in initTestCase before any window is built and removed in cleanupTestCase.
    ScriptedKeyboard m_keyboard;

    // Deleting any existing Window1 makes accessor build a new one. That new window reads the
    // modifiers held at that moment, which the debug-mode rows depend on.
    Window1* freshWindow()
    {
        delete framework::Window::find<Window1>();
        return Window1::accessor();
    }

    framework::EditField* log(Window1* window)
    {
        return qobject_cast<framework::EditField*>(window->control(QStringLiteral("EditFieldLog")));
    }

private slots:
    void initTestCase()
    {
        // The keyboard is installed first, so every window built afterwards reads the scripted
        // modifiers.
        framework::useKeyboard(&m_keyboard);
        testsupport::useSandbox(m_folder.path());
        testsupport::writeFile(m_folder.path() + QStringLiteral("/PPDs/a.ppd"),
                               "*PPD-Adobe: \"4.3\"\n");
    }

    void cleanupTestCase() { framework::useKeyboard(nullptr); }

    void init()
    {
        m_keyboard.hold(Qt::NoModifier);
        // resetState clears the quit request between tests, so the quitRequested checks see only
        // the current test's actions.
        framework::test::resetState();
        m_boxes.clear();
    }

    void accessorBuildsOneWindowWithItsControls()
    {
        Window1* window = freshWindow();
        QVERIFY(window);
        // A second accessor call returns the same window rather than building another.
        QCOMPARE(Window1::accessor(), window);
        QCOMPARE(window->windowTitle(), QStringLiteral("PPD installer"));
        QCOMPARE(window->centralWidget()->size(), QSize(691, 555));

        struct Expected
        {
            const char* name;
            QRect geometry;
            const char* caption;
        };
        // Each geometry is left, top, width, height; for example, the log sits at 13,14 and
        // measures 658 by 416.
        const Expected controls[] = {
            {"EditFieldLog", {13, 14, 658, 416}, nullptr},
            {"PushButtonQuit", {562, 517, 109, 20}, "Quit"},
            {"PushButtonDebug", {12, 515, 69, 20}, "Debug"},
            {"PushButton1", {562, 482, 109, 20}, "Show in Finder"},
            {"PushButtonInstall", {562, 447, 109, 20}, "Install PPDs"},
        };
        for (const Expected& expected : controls) {
            QWidget* control = window->control(QString::fromLatin1(expected.name));
            QVERIFY2(control, expected.name);
            QCOMPARE(control->geometry(), expected.geometry);
            // Every listed control is expected to use a 12-pixel font.
            QCOMPARE(control->font().pixelSize(), 12);
            if (expected.caption)
                QCOMPARE(qobject_cast<QPushButton*>(control)->text(),
                         QString::fromLatin1(expected.caption));
        }
        auto* install =
            qobject_cast<QPushButton*>(window->control(QStringLiteral("PushButtonInstall")));
        // Install is the default button, so Return presses it; Quit is not the default.
        QVERIFY(install->isDefault());
        QVERIFY(!qobject_cast<QPushButton*>(window->control(QStringLiteral("PushButtonQuit")))
                     ->isDefault());
    }

    void applicationAndWindowShareTheMenuBar()
    {
        Window1* window = freshWindow();
        // shared is expected to return one object each time it is called.
        QCOMPARE(MenuBar1::shared(), MenuBar1::shared());
        QCOMPARE(framework::application()->menuBar(), MenuBar1::shared());
        QCOMPARE(window->windowMenuBar(), MenuBar1::shared());
        // A later window gets the same bar back.
        QCOMPARE(freshWindow()->windowMenuBar(), MenuBar1::shared());
    }

    void menuBarHoldsFileAndEdit()
    {
        Window1* window = freshWindow();
        framework::MenuBar* bar = window->windowMenuBar();
        QCOMPARE(bar->actions().size(), 2);
        QCOMPARE(bar->Menu(0)->text(), QStringLiteral("&File"));
        QCOMPARE(bar->Menu(1)->text(), QStringLiteral("&Edit"));

        const QList<QAction*> file = bar->Menu(0)->menu()->actions();
        QCOMPARE(file.size(), 1);
        QCOMPARE(file[0]->text(), QStringLiteral("Quit"));
        QCOMPARE(file[0]->shortcut(), QKeySequence(QStringLiteral("Ctrl+Q")));

        const QList<QAction*> edit = bar->Menu(1)->menu()->actions();
        // Index 1 is a separator, so it has an empty text and an empty shortcut, and its text is
        // not compared.
        const QStringList texts = {QStringLiteral("&Undo"),  QString(),
                                   QStringLiteral("Cu&t"),   QStringLiteral("&Copy"),
                                   QStringLiteral("&Paste"), QStringLiteral("Clear")};
        const QStringList keys = {QStringLiteral("Ctrl+Z"), QString(),
                                  QStringLiteral("Ctrl+X"), QStringLiteral("Ctrl+C"),
                                  QStringLiteral("Ctrl+V"), QString()};
        QCOMPARE(edit.size(), texts.size());
        for (int i = 0; i < edit.size(); ++i) {
            QCOMPARE(edit[i]->isSeparator(), i == 1);
            if (i != 1)
                QCOMPARE(edit[i]->text(), texts[i]);
            QCOMPARE(edit[i]->shortcut(), QKeySequence(keys[i]));
        }
        // The separator carries no object name.
        QVERIFY(edit[1]->objectName().isEmpty());

        QCOMPARE(window->FileMenu()->Name(), QStringLiteral("FileMenu"));
        QCOMPARE(window->EditMenu()->Name(), QStringLiteral("EditMenu"));
        QCOMPARE(window->EditUndo()->Name(), QStringLiteral("EditUndo"));
        QCOMPARE(window->EditCut()->Name(), QStringLiteral("EditCut"));
        QCOMPARE(window->EditCopy()->Name(), QStringLiteral("EditCopy"));
        QCOMPARE(window->EditPaste()->Name(), QStringLiteral("EditPaste"));
        QCOMPARE(window->EditClear()->Name(), QStringLiteral("EditClear"));
        QVERIFY(window->FileQuit());
        QCOMPARE(window->FileQuit()->Name(), QStringLiteral("FileQuit"));
    }

    // Command is always read first; Option is read only when Command is down. So the "option only"
    // row records only a Command read.
    void debugModeNeedsCommandAndOption_data()
    {
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<bool>("debug");
        QTest::addColumn<QList<int>>("masksRead");
        const QList<int> commandOnly = {Keyboard::CommandKey};
        const QList<int> both = {Keyboard::CommandKey, Keyboard::OptionKey};
        QTest::newRow("neither") << int(Qt::NoModifier) << false << commandOnly;
        // Here Option is held but never asked about, because Command is up.
        QTest::newRow("option only, never read") << int(Qt::AltModifier) << false << commandOnly;
        QTest::newRow("command only") << int(Qt::ControlModifier) << false << both;
        QTest::newRow("command and option")
            << int(Qt::ControlModifier | Qt::AltModifier) << true << both;
        QTest::newRow("with shift too")
            << int(Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier) << true << both;
    }

    void debugModeNeedsCommandAndOption()
    {
        QFETCH(int, modifiers);
        QFETCH(bool, debug);
        QFETCH(QList<int>, masksRead);
        m_keyboard.hold(Qt::KeyboardModifiers(modifiers));
        Window1* window = freshWindow();
        // The Debug button is visible exactly when debug mode is on, and the masks read must match
        // the row's list in order.
        QCOMPARE(window->debugMode(), debug);
        QCOMPARE(window->control(QStringLiteral("PushButtonDebug"))->isVisible(), debug);
        QCOMPARE(m_keyboard.reads, masksRead);
    }

    void debugButtonDoesNothing()
    {
        // Command and Option are held so that the Debug button is shown and can be clicked.
        m_keyboard.hold(Qt::ControlModifier | Qt::AltModifier);
        Window1* window = freshWindow();
        const QByteArray before = log(window)->Text();
        m_boxes.clear();
        qobject_cast<QPushButton*>(window->control(QStringLiteral("PushButtonDebug")))->click();
        // After the click and a yield, the log, boxes, quit request and window are all expected to
        // be unchanged.
        framework::yieldToEventLoop();
        QCOMPARE(log(window)->Text(), before);
        QVERIFY(m_boxes.texts().isEmpty());
        QVERIFY(!framework::quitRequested());
        QCOMPARE(Window1::accessor(), window);
    }

    // Quit is checked three ways: the button, Escape and File > Quit. resetState runs between them
    // so that each path must raise the request itself.
    void quitButtonAndEscapeQuit()
    {
        Window1* window = freshWindow();
        qobject_cast<QPushButton*>(window->control(QStringLiteral("PushButtonQuit")))->click();
        QVERIFY(framework::quitRequested());

        framework::test::resetState();
        // The window has to be active for the Escape key to reach it. QTRY_VERIFY then waits until
        // the key has been handled.
        QApplication::setActiveWindow(window);
        QVERIFY(QTest::qWaitForWindowActive(window));
        QTest::keyClick(window, Qt::Key_Escape);
        QTRY_VERIFY(framework::quitRequested());

        framework::test::resetState();
        window->FileQuit()->trigger();
        QVERIFY(framework::quitRequested());
    }

    // Which Edit items can act where the focus is; Quit does not follow the focus.
    void editItemsFollowTheFocus_data()
    {
        QTest::addColumn<QString>("focus");
        QTest::addColumn<bool>("selected");
        QTest::addColumn<QStringList>("enabled");
        QTest::addColumn<bool>("menuBarFocused");
        // With the log focused, only Copy is enabled, and only once text is selected. Paste stays
        // disabled even though the clipboard holds text.
        QTest::newRow("log, nothing selected") << "EditFieldLog" << false << QStringList() << false;
        QTest::newRow("log, text selected")
            << "EditFieldLog" << true << QStringList{"EditCopy"} << false;
        // With a button focused, no Edit item is enabled.
        QTest::newRow("a button") << "PushButtonInstall" << false << QStringList() << false;
        // Opened from the keyboard (Alt+E), the menu bar takes the focus from the log.
        QTest::newRow("log, text selected, menu bar focused")
            << "EditFieldLog" << true << QStringList{"EditCopy"} << true;
    }

    void editItemsFollowTheFocus()
    {
        QFETCH(QString, focus);
        QFETCH(bool, selected);
        QFETCH(QStringList, enabled);
        QFETCH(bool, menuBarFocused);
        Window1* window = freshWindow();
        // Text is put on the clipboard so that Paste's state is not explained by an empty
        // clipboard.
        QGuiApplication::clipboard()->setText(QStringLiteral("on the clipboard"));
        QApplication::setActiveWindow(window);
        QVERIFY(QTest::qWaitForWindowActive(window));
        QWidget* control = window->control(focus);
        control->setFocus();
        // Focus changes arrive through events, so the test waits until the control really has
        // focus.
        QTRY_COMPARE(QApplication::focusWidget(), control);
        if (selected)
            log(window)->selectAll();
        if (menuBarFocused) {
            // In this row the menu bar takes focus after the selection is made, and Copy is still
            // expected to stay enabled.
            window->windowMenuBar()->setFocus(Qt::MenuBarFocusReason);
            QTRY_COMPARE(QApplication::focusWidget(), window->windowMenuBar());
        }
        QStringList actual;
        // Names are gathered in menu order, so the comparison also checks their order.
        for (framework::MenuItem* item : {window->EditUndo(), window->EditCut(), window->EditCopy(),
                                          window->EditPaste(), window->EditClear()}) {
            if (item->isEnabled())
                actual << item->Name();
        }
        QCOMPARE(actual, enabled);
        // Quit stays enabled whatever has the focus.
        QVERIFY(window->FileQuit()->isEnabled());
    }

    void editCopyCopiesTheSelectedLogText()
    {
        Window1* window = freshWindow();
        framework::EditField* field = log(window);
        debugRoutines::outputDebugLine(QStringLiteral("some text to copy"));
        QApplication::setActiveWindow(window);
        QVERIFY(QTest::qWaitForWindowActive(window));
        field->setFocus();
        field->selectAll();
        // selectAll must have selected something, or the clipboard check below would prove
        // nothing.
        QVERIFY(!field->textCursor().selectedText().isEmpty());
        window->EditCopy()->trigger();
        // Triggering Copy with everything selected puts the whole log text on the clipboard.
        QCOMPARE(QGuiApplication::clipboard()->text(), field->toPlainText());
    }
};

PPD_INSTALLER_TEST_MAIN(TestWindow)
#include "tst_window.moc"
