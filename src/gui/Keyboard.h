#pragma once

#include <Qt>

namespace framework {

// The keyboard's modifier state at the moment of asking, not at the time of an event.
// Masks are the classic Mac ones; Command is Control here and Option is Alt.
class Keyboard
{
public:
    static constexpr int CommandKey = 0x0100;
    static constexpr int OptionKey = 0x0800;

    virtual ~Keyboard() = default;
    virtual bool AsyncModifierDown(int mask) const;

protected:
    // The modifier keys held now, as the window system says.
    virtual Qt::KeyboardModifiers modifiers() const;
};

// The framework's keyboard object: the real one, or the one in use in its place.
Keyboard* keyboard();
// Makes the given keyboard the framework's (nullptr: the real one again) and returns the
// one in use before; a test uses it to play the keys a person holds.
Keyboard* useKeyboard(Keyboard* keyboard);

} // namespace framework
