#pragma once

#include <QApplication>
#include <QByteArray>
#include <QPointer>

#include <initializer_list>
#include <optional>
#include <utility>
#include <vector>

namespace framework {

class MenuBar;

// Sets and unsets environment variables for as long as it lives, and then puts back what
// was there. A null value unsets.
class ScopedEnvironment
{
public:
    explicit ScopedEnvironment(std::initializer_list<std::pair<const char*, const char*>> values);
    ~ScopedEnvironment();
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

private:
    std::vector<std::pair<const char*, std::optional<QByteArray>>> m_saved;
};

// The framework's application class. No exception may pass through the toolkit's event
// dispatch: one that leaves an event handler goes to the unhandled-exception routine.
class Application : public QApplication
{
    Q_OBJECT

public:
    Application();

    void setMenuBar(MenuBar* bar);
    MenuBar* menuBar() const;

    bool notify(QObject* receiver, QEvent* event) override;

private:
    QPointer<MenuBar> m_menuBar;
};

// The registered application object, or nil before registration.
void registerApplication(Application* application);
Application* application();

} // namespace framework
