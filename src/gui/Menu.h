#pragma once

#include "gui/Design.h"

#include <QAction>
#include <QMenuBar>
#include <QPointer>

namespace framework {

enum class StandardEdit : int; // Undo, Cut, Copy, Paste, Clear, or none

// A menu title or a menu item. A title appended to a bar gets a menu of its own, which
// receives the items appended to the title.
class MenuItem : public QAction
{
    Q_OBJECT

public:
    explicit MenuItem(QObject* parent = nullptr);

    void applyDesign(const MenuItemDesign& design);
    void Append(MenuItem* item);

    QString Name() const { return objectName(); }
    bool AutoEnable() const { return m_autoEnable; }

    // An auto-enabled edit item is enabled only when it can act on the focused control.
    void enableForFocus();

private:
    void performStandardEdit();

    bool m_autoEnable = false;
    StandardEdit m_standardEdit{};
};

// The item that quits the application when chosen.
class QuitMenuItem : public MenuItem
{
    Q_OBJECT

public:
    explicit QuitMenuItem(QObject* parent = nullptr);
};

class MenuBar : public QMenuBar
{
    Q_OBJECT

public:
    MenuBar();

    void Append(MenuItem* title);
    // The title at a position (from 0), or nil.
    MenuItem* Menu(int index) const;
    // The title or item of that name anywhere in the bar, or nil.
    MenuItem* Child(const QString& name) const;
    // The control that had the focus before the bar took it (opened from the keyboard).
    QWidget* focusBefore() const { return m_focusBefore; }

private:
    void followFocus(QWidget* focus);
    void enableForFocus();

    QMetaObject::Connection m_focusSelection;
    QPointer<QWidget> m_focusBefore;
};

} // namespace framework
