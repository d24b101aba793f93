#pragma once

#include "ConsoleDevices.h"

#include <string_view>

// A browser's KeyboardEvent as the page hands it over: `code` names the key's place
// on the keyboard, `key` what it means on the user's layout (a character, or a name
// such as "ArrowLeft").
struct WebKeyEvent {
    std::string_view code;
    std::string_view key;
    bool shift = false;
    bool ctrl = false;
    bool alt = false;
    bool meta = false;
    bool altGraph = false; // AltGr held: the layout's third level, which types characters
};

// What a key pressed on the page means. Printable characters are typed as the
// layout gives them (`key`); the console's keys come from their names and places.
struct WebKeyPress {
    enum class Kind {
        text,           // `key` is the character typed
        key,            // `key` below
        paste,          // Ctrl+V, Shift+Ins: the browser's paste event follows with the clipboard
        copyOrBreak,    // Ctrl+C: the selection's copy when there is one, else `key` (Break)
        fullScreen,     // Alt+Enter
        none,           // no key of the console's: the browser keeps it
    };
    Kind kind = Kind::none;
    Console::Key key{};

    friend bool operator==(const WebKeyPress&, const WebKeyPress&) = default;
};

// F6 alone is left to the browser (the console passes it over), so that the keyboard
// can always leave the screen. The keypad follows what the system made of NumLock: a digit or the decimal point
// in `key` types it, an editing key's name is that key. Alt with a key is the
// console's Alt only without AltGr.
WebKeyPress webKeyPressOf(const WebKeyEvent& event);
