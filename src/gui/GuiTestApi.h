#pragma once

// Seams for the tests of the GUI: the keys a person holds.

#include <QList>
#include <Qt>

#include <optional>

namespace framework::test {

// Modifier keys as the keyboard object reports them; nullopt asks the real keyboard.
// Setting also clears the record of which masks were read.
void setKeyboardModifiers(std::optional<Qt::KeyboardModifiers> modifiers);
QList<int> keyboardReads();

} // namespace framework::test
