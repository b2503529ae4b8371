#include "gui/Menu.h"

#include "core/EventLoop.h"
#include "core/NilObjectException.h"

#include <QApplication>
#include <QClipboard>
#include <QHash>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>

#include <functional>

namespace framework {

enum class StandardEdit : int { None, Undo, Cut, Copy, Paste, Clear };

namespace {

StandardEdit standardEditNamed(const QString& name)
{
    static const QHash<QString, StandardEdit> items = {
        {QStringLiteral("EditUndo"), StandardEdit::Undo},
        {QStringLiteral("EditCut"), StandardEdit::Cut},
        {QStringLiteral("EditCopy"), StandardEdit::Copy},
        {QStringLiteral("EditPaste"), StandardEdit::Paste},
        {QStringLiteral("EditClear"), StandardEdit::Clear},
    };
    return items.value(name, StandardEdit::None);
}

// What a standard edit item does to a text control, or nothing when it cannot act on it
// now: nothing to undo, no selection, a read-only text, an empty clipboard.
template <typename Text>
std::function<void()> editOf(StandardEdit edit, Text* text, bool selected, bool undoable,
                             std::function<void()> clear)
{
    const bool editable = !text->isReadOnly();
    switch (edit) {
    case StandardEdit::Undo:
        return editable && undoable ? std::function<void()>([text] { text->undo(); }) : nullptr;
    case StandardEdit::Cut:
        return editable && selected ? std::function<void()>([text] { text->cut(); }) : nullptr;
    case StandardEdit::Copy:
        return selected ? std::function<void()>([text] { text->copy(); }) : nullptr;
    case StandardEdit::Paste:
        // The clipboard is asked last: reading it may mean a round trip to its owner.
        return editable && !QGuiApplication::clipboard()->text().isEmpty()
                   ? std::function<void()>([text] { text->paste(); })
                   : nullptr;
    case StandardEdit::Clear:
        return editable && selected ? clear : nullptr;
    case StandardEdit::None:
        break;
    }
    return nullptr;
}

// The control the edit items act on: the focused one, or, while the menu bar holds the
// focus because it was opened from the keyboard, the one that had it before.
QWidget* editTarget()
{
    QWidget* focus = QApplication::focusWidget();
    if (auto* bar = qobject_cast<MenuBar*>(focus))
        return bar->focusBefore();
    return focus;
}

std::function<void()> editOfFocus(StandardEdit edit)
{
    QWidget* focus = editTarget();
    if (auto* text = qobject_cast<QPlainTextEdit*>(focus)) {
        return editOf(edit, text, text->textCursor().hasSelection(),
                      text->document()->isUndoAvailable(),
                      [text] { text->textCursor().removeSelectedText(); });
    }
    if (auto* line = qobject_cast<QLineEdit*>(focus))
        return editOf(edit, line, line->hasSelectedText(), line->isUndoAvailable(),
                      [line] { line->del(); });
    return nullptr;
}

} // namespace

MenuItem::MenuItem(QObject* parent) : QAction(parent)
{
    connect(this, &QAction::triggered, this, &MenuItem::performStandardEdit);
}

void MenuItem::applyDesign(const MenuItemDesign& design)
{
    setObjectName(design.name);
    if (design.text == QLatin1String("-"))
        setSeparator(true);
    else
        setText(design.text);
    if (!design.commandKey.isEmpty())
        setShortcut(QKeySequence(Qt::CTRL | QKeySequence(design.commandKey)[0].key()));
    m_autoEnable = design.autoEnable;
    m_standardEdit = standardEditNamed(design.name);
    enableForFocus();
}

void MenuItem::Append(MenuItem* item)
{
    nonNil(menu())->addAction(item);
}

void MenuItem::enableForFocus()
{
    if (m_autoEnable && m_standardEdit != StandardEdit::None)
        setEnabled(bool(editOfFocus(m_standardEdit)));
}

// The standard edit items act on the focused text, as the toolkit's own edit actions do.
void MenuItem::performStandardEdit()
{
    if (const std::function<void()> edit = editOfFocus(m_standardEdit))
        edit();
}

QuitMenuItem::QuitMenuItem(QObject* parent) : MenuItem(parent)
{
    setMenuRole(QAction::QuitRole);
    connect(this, &QAction::triggered, this, [] { quitApplication(); });
}

MenuBar::MenuBar()
{
    // Shortcuts and screen readers see the items with the menu closed, so the items follow
    // the focus, its selection and the clipboard, not only the opening of the menu.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget* before, QWidget* now) {
        // The bar takes the focus when opened from the keyboard; its items still judge by
        // the control the user was in.
        if (now == this) {
            if (before)
                m_focusBefore = before;
            return;
        }
        followFocus(now);
    });
    connect(QGuiApplication::clipboard(), &QClipboard::dataChanged, this, &MenuBar::enableForFocus);
}

void MenuBar::followFocus(QWidget* focus)
{
    disconnect(m_focusSelection);
    if (auto* text = qobject_cast<QPlainTextEdit*>(focus))
        m_focusSelection =
            connect(text, &QPlainTextEdit::selectionChanged, this, &MenuBar::enableForFocus);
    else if (auto* line = qobject_cast<QLineEdit*>(focus))
        m_focusSelection =
            connect(line, &QLineEdit::selectionChanged, this, &MenuBar::enableForFocus);
    enableForFocus();
}

void MenuBar::enableForFocus()
{
    for (QAction* title : actions()) {
        if (QMenu* menu = title->menu()) {
            for (QAction* item : menu->actions()) {
                if (auto* menuItem = qobject_cast<MenuItem*>(item))
                    menuItem->enableForFocus();
            }
        }
    }
}

void MenuBar::Append(MenuItem* title)
{
    auto* menu = new QMenu(title->text(), this);
    menu->setObjectName(title->objectName());
    connect(menu, &QMenu::aboutToShow, this, &MenuBar::enableForFocus);
    title->setMenu(menu);
    addAction(title);
}

MenuItem* MenuBar::Menu(int index) const
{
    const QList<QAction*> titles = actions();
    if (index < 0 || index >= titles.size())
        return nullptr;
    return qobject_cast<MenuItem*>(titles.at(index));
}

MenuItem* MenuBar::Child(const QString& name) const
{
    for (QAction* title : actions()) {
        if (title->objectName() == name)
            return qobject_cast<MenuItem*>(title);
        if (QMenu* menu = title->menu()) {
            for (QAction* item : menu->actions()) {
                if (item->objectName() == name)
                    return qobject_cast<MenuItem*>(item);
            }
        }
    }
    return nullptr;
}

} // namespace framework
