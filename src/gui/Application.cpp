/*
 * Holds the framework's QApplication subclass, a guard that sets environment variables and later
 * restores them, and a registry pointer for the application object. The constructor names the
 * application, quits it when the last window closes and switches message boxes to the framework's
 * dialogs. notify() catches any exception from event delivery and passes it to the
 * unhandled-exception routine.
 */
#include "gui/Application.h"

#include "core/Runtime.h"
#include "gui/Menu.h"
#include "gui/MessageBoxDialog.h"

namespace framework {
namespace {
Application* s_application = nullptr;
} // namespace

ScopedEnvironment::ScopedEnvironment(
    std::initializer_list<std::pair<const char*, const char*>> values)
{
    for (const auto& [name, value] : values) {
        // An unset variable is saved as nullopt, so the destructor unsets it again rather than
        // leaving it set to an empty value.
        std::optional<QByteArray> previous;
        if (qEnvironmentVariableIsSet(name))
            previous = qgetenv(name);
        m_saved.emplace_back(name, std::move(previous));
        if (value)
            qputenv(name, value);
        else
            qunsetenv(name);
    }
}

ScopedEnvironment::~ScopedEnvironment()
{
    for (const auto& [name, value] : m_saved) {
        if (value)
            qputenv(name, *value);
        else
            qunsetenv(name);
    }
}

Application::Application() : QApplication(argumentCount(), argumentValues())
{
    setApplicationName(QStringLiteral("PPD installer"));
    setQuitOnLastWindowClosed(true);
    useMessageBoxDialogs();
}

void Application::setMenuBar(MenuBar* bar)
{
    m_menuBar = bar;
}

MenuBar* Application::menuBar() const
{
    return m_menuBar;
}

bool Application::notify(QObject* receiver, QEvent* event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& exception) {
        unhandledException(&exception);
    } catch (...) {
        unhandledException(nullptr);
    }
    // Reached only after a handler has thrown; the event then counts as not handled.
    return false;
}

void registerApplication(Application* app)
{
    s_application = app;
}

Application* application()
{
    return s_application;
}

} // namespace framework
