/*
 * Builds the installer window and answers its buttons and menu lookups. accessor hands out the one
 * installer window, building a new one only when none exists. Layout sets the menu bar and the
 * window design, and CreateControls makes each designed control, ties every push button to its
 * action method by name, and adds a hidden progress bar for runs. Open picks debug mode from the
 * keys held down and writes the introduction to the log. closeEvent holds the window open while
 * m_installing is set.
 */
#include "installer/Window1.h"

#include "core/EventLoop.h"
#include "core/MessageBox.h"
#include "core/NilObjectException.h"
#include "gui/Controls.h"
#include "gui/Keyboard.h"
#include "gui/Menu.h"
#include "installation/Installation.h"
#include "installer/debugRoutines.h"
#include "resources/MenuBar1.h"
#include "resources/Window1Design.h"
#include "system/scriptreveal.h"

#include <QCloseEvent>
#include <QProgressBar>

using debugRoutines::outputDebugLine;
using framework::FolderItem;
using framework::Keyboard;
using framework::nonNil;

Window1* Window1::accessor()
{
    // An installer window that is already built is returned as it is, so a second call opens no
    // second window.
    if (Window1* existing = framework::Window::find<Window1>())
        return existing;
    auto* window = new Window1;
    window->construct();
    return qobject_cast<Window1*>(window);
}

void Window1::Layout()
{
    setWindowMenuBar(MenuBar1::shared());
    applyDesign(resources::Window1Window);
}

void Window1::CreateControls()
{
    using Handler = void (Window1::*)();
    // Maps a design's control name to its action method; any other name gives null.
    const auto handlerOf = [](const QString& name) -> Handler {
        if (name == QLatin1String("PushButtonQuit"))
            return &Window1::PushButtonQuit_Action;
        if (name == QLatin1String("PushButtonDebug"))
            return &Window1::PushButtonDebug_Action;
        if (name == QLatin1String("PushButton1"))
            return &Window1::PushButton1_Action;
        if (name == QLatin1String("PushButtonInstall"))
            return &Window1::PushButtonInstall_Action;
        return nullptr;
    };

    for (const framework::ControlDesign& design : resources::Window1Controls) {
        QWidget* created = nullptr;
        // Every control class other than EditField is built as a PushButton.
        if (design.controlClass == framework::ControlClass::EditField)
            created = new framework::EditField;
        else
            created = new framework::PushButton;
        addControl(created, design.name);
        applyControlDesign(nonNil(control(design.name)), design);
        if (design.controlClass == framework::ControlClass::PushButton) {
            const Handler handler = handlerOf(design.name);
            // A designed push button with no entry in handlerOf throws NilObjectException, so a
            // button added to the design needs a matching name above.
            if (!handler)
                throw NilObjectException();
            nonNil(qobject_cast<framework::PushButton*>(control(design.name)))
                ->setActionHandler([this, handler] { (this->*handler)(); });
        }
    }

    // The progress bar is not among the designed controls; the format "%v of %m" shows, for
    // example, "3 of 12". It stays hidden until a run shows it.
    auto* progress = new QProgressBar;
    addControl(progress, resources::Window1Progress.name);
    applyControlDesign(progress, resources::Window1Progress);
    progress->setFormat(QStringLiteral("%v of %m"));
    progress->setTextVisible(true);
    progress->hide();
}

void Window1::closeEvent(QCloseEvent* event)
{
    // The run under way holds this window; closing it then quits once the copy in hand
    // has finished (the run asks to quit again when it ends).
    if (m_installing) {
        // Ignoring the event keeps the window during the run; the quit is asked for only once,
        // however often the window is closed.
        event->ignore();
        if (!framework::quitRequested())
            framework::quitApplication();
        return;
    }
    framework::Window::closeEvent(event);
}

void Window1::Open()
{
    // Command and Option held down at this moment select debug mode; Option is only read
    // while Command is down.
    bool commandAndOption = false;
    // Command down with Option down sets debug mode; Command alone, or Option alone, leaves it
    // off.
    if (nonNil(framework::keyboard())->AsyncModifierDown(Keyboard::CommandKey))
        commandAndOption = nonNil(framework::keyboard())->AsyncModifierDown(Keyboard::OptionKey);
    m_debugMode = commandAndOption;

    // The debug button is shown only in debug mode.
    nonNil(control(QStringLiteral("PushButtonDebug")))->setVisible(m_debugMode);
    nonNil(accessor())->setWindowTitle(QStringLiteral("PPD installer"));
    writeIntroduction();
}

void Window1::PushButtonQuit_Action()
{
    framework::quitApplication();
}

void Window1::PushButtonDebug_Action() {}

void Window1::PushButton1_Action()
{
    try {
        QList<framework::Variant> parameters;
        // The PPD folder's absolute path is the only parameter handed to scriptreveal.
        parameters.append(PPDfolder().AbsolutePath());
        scriptreveal::scriptreveal(parameters);
    } catch (const NilObjectException&) {
        // No system PPD folder to show: the button does nothing.
    }
}

FolderItem Window1::sourceFolder()
{
    return installation::sourceFolder();
}

FolderItem Window1::PPDfolder()
{
    return installation::PPDfolder();
}

QList<FolderItem> Window1::PPDlist()
{
    return installation::PPDlist();
}

bool Window1::match(const QString& name)
{
    // The message box is passed along, so the installation code can tell the person things while
    // it compares.
    return installation::match(name, framework::messageBox);
}

void Window1::writeIntroduction()
{
    const QList<FolderItem> list = PPDlist();
    // With no PPD files, the person is told and nothing more is written to the log.
    if (list.isEmpty()) {
        framework::messageBox(QStringLiteral("Fatal installer error: the input PPDs folder "
                                             "contained no PPD files. No PPDs were installed."));
        return;
    }
    outputDebugLine(
        QStringLiteral("This program will copy these PPD files into the OSX PPD directory:"));
    for (const FolderItem& ppd : list) {
        outputDebugLine(QStringLiteral("    ") + shownName(ppd.Name()));
        // Yielding after each name keeps the window responsive while a long list is written.
        framework::yieldToEventLoop();
    }
    outputDebugLine(QString());
    outputDebugLine(QStringLiteral("If any of these PPDs exist already and differ from the "
                                   "versions on the CD, they will be replaced with the CD "
                                   "versions."));
    outputDebugLine(QString());
    outputDebugLine(QStringLiteral("Press \"Install PPDs\" to perform the installation."));
    outputDebugLine(QStringLiteral("Press \"Show in Finder\" to view the OSX PPD directory."));
    outputDebugLine(QString());
}

framework::MenuItem* Window1::menuItem(const QString& name)
{
    // Items are looked up by name in the current menu bar; nonNil guards the case of a window that
    // has no menu bar.
    return nonNil(windowMenuBar())->Child(name);
}

framework::MenuItem* Window1::FileMenu()
{
    return menuItem(QStringLiteral("FileMenu"));
}

framework::MenuItem* Window1::EditMenu()
{
    return menuItem(QStringLiteral("EditMenu"));
}

framework::MenuItem* Window1::EditUndo()
{
    return menuItem(QStringLiteral("EditUndo"));
}

framework::MenuItem* Window1::EditCut()
{
    return menuItem(QStringLiteral("EditCut"));
}

framework::MenuItem* Window1::EditCopy()
{
    return menuItem(QStringLiteral("EditCopy"));
}

framework::MenuItem* Window1::EditPaste()
{
    return menuItem(QStringLiteral("EditPaste"));
}

framework::MenuItem* Window1::EditClear()
{
    return menuItem(QStringLiteral("EditClear"));
}

framework::QuitMenuItem* Window1::FileQuit()
{
    // The cast gives null when the item named FileQuit is not a QuitMenuItem.
    return qobject_cast<framework::QuitMenuItem*>(menuItem(QStringLiteral("FileQuit")));
}
