#pragma once

#include "ConsoleDevices.h"

#include <SDL_keyboard.h>

// What a key pressed in the window means. Printable keys are typed through SDL's
// text input, which knows the keyboard layout, dead keys and input methods; their
// key events only say that text follows. The console's keys (editing keys, Ctrl
// and Alt with a key, function keys, the keypad) come from the key events.
struct KeyPress {
    enum class Kind {
        text,             // the character arrives as text input
        key,              // `key`; text input that comes with it is not typed again
        toggleFullScreen, // Alt+Enter
        paste,            // Shift+Ins: the clipboard, typed
        switchAspect,     // Alt+A: square dots or the 4:3 shape
        none,             // no key of the console's, and no text either
    };
    Kind kind = Kind::none;
    Console::Key key{};

    friend bool operator==(const KeyPress&, const KeyPress&) = default;
};

// NumLock decides the keypad as on a PC: digits while it is on, the editing keys
// while it is off, and Shift reverses it. Alt is the left Alt key: the right one
// is AltGr on many layouts, which types characters.
KeyPress keyPressOf(const SDL_Keysym& keysym);
