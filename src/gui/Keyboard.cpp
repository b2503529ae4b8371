/*
 * Answers modifier-key questions from Qt's current keyboard state, mapping the classic Mac masks
 * to Qt modifiers; keyboard() gives the object installed with useKeyboard or else a static
 * default.
 */
#include "gui/Keyboard.h"

#include <QGuiApplication>

namespace framework {
namespace {
Keyboard* s_inUse = nullptr;

Qt::KeyboardModifier modifierFor(int mask)
{
    switch (mask) {
    case Keyboard::CommandKey:
        return Qt::ControlModifier;
    case Keyboard::OptionKey:
        return Qt::AltModifier;
    default:
        // Any other mask, including a combination such as CommandKey | OptionKey (0x0900), maps to
        // NoModifier, so AsyncModifierDown returns false for it.
        return Qt::NoModifier;
    }
}
} // namespace

bool Keyboard::AsyncModifierDown(int mask) const
{
    const Qt::KeyboardModifier wanted = modifierFor(mask);
    return wanted != Qt::NoModifier && modifiers().testFlag(wanted);
}

Qt::KeyboardModifiers Keyboard::modifiers() const
{
    return QGuiApplication::queryKeyboardModifiers();
}

Keyboard* keyboard()
{
    static Keyboard theKeyboard;
    return s_inUse ? s_inUse : &theKeyboard;
}

Keyboard* useKeyboard(Keyboard* keyboard)
{
    Keyboard* const before = s_inUse;
    s_inUse = keyboard;
    return before;
}

} // namespace framework
