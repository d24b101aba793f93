#include "KeyTable.h"

#include <array>

namespace Console {

namespace {

using enum EditAction;

// Control bytes 0 to 31 as typed with Ctrl. Ctrl+T (20) would toggle a line of
// function-key labels that this console does not offer; 30 and 31 are the cursor
// up and down codes; a bare ESC byte is the Esc key.
constexpr std::array<EditAction, 32> controlActions{
    ignore,        //  0 NUL
    typeCharacter, //  1 Ctrl+A
    wordLeft,      //  2 Ctrl+B
    breakProgram,  //  3 Ctrl+C
    typeCharacter, //  4 Ctrl+D
    deleteToEnd,   //  5 Ctrl+E
    wordRight,     //  6 Ctrl+F
    bell,          //  7 Ctrl+G
    deleteBefore,  //  8 Ctrl+H
    tab,           //  9 Ctrl+I
    nothing,       // 10 Ctrl+J
    home,          // 11 Ctrl+K
    bell,          // 12 Ctrl+L
    accept,        // 13 Ctrl+M
    end,           // 14 Ctrl+N
    typeCharacter, // 15 Ctrl+O
    typeCharacter, // 16 Ctrl+P
    typeCharacter, // 17 Ctrl+Q
    switchInsert,  // 18 Ctrl+R
    typeCharacter, // 19 Ctrl+S
    ignore,        // 20 Ctrl+T
    eraseLine,     // 21 Ctrl+U
    typeCharacter, // 22 Ctrl+V
    typeCharacter, // 23 Ctrl+W
    typeCharacter, // 24 Ctrl+X
    typeCharacter, // 25 Ctrl+Y
    typeCharacter, // 26 Ctrl+Z
    eraseLine,     // 27 ESC
    right,         // 28 Ctrl+Backslash
    left,          // 29 Ctrl+]
    bell,          // 30 Ctrl+^ (up)
    bell,          // 31 Ctrl+_ (down)
};

KeyMeaning meaningOfCharacter(std::uint8_t character, Modifiers modifiers)
{
    if (modifiers.alt) {
        return {bell};
    }
    // A front end may hand Ctrl+letter over as the letter with ctrl held.
    if (modifiers.ctrl && character >= 0x40 && character < 0x80) {
        character = static_cast<std::uint8_t>(character & 0x1F);
    }
    if (character < controlActions.size()) {
        return {controlActions[character], character};
    }
    return {typeCharacter, character};
}

EditAction actionOfNamed(const Key& key)
{
    const Modifiers held = key.modifiers;
    switch (key.name) {
    case KeyName::enter: return held.ctrl ? nothing : accept;
    case KeyName::backspace: return deleteBefore;
    case KeyName::del: return deleteAt;
    case KeyName::left: return held.ctrl ? wordLeft : left;
    case KeyName::right: return held.ctrl ? wordRight : right;
    case KeyName::home: return held.ctrl ? bell : home;
    case KeyName::end: return held.ctrl ? deleteToEnd : end;
    case KeyName::up:
    case KeyName::down:
    case KeyName::pageUp:
    case KeyName::pageDown: return bell;
    case KeyName::ins: return switchInsert;
    case KeyName::esc: return eraseLine;
    case KeyName::tab: return held.shift ? bell : tab;
    case KeyName::function: {
        const bool modified = held.shift || held.ctrl || held.alt;
        return modified ? bell : ignore;
    }
    case KeyName::breakKey: return breakProgram;
    case KeyName::endOfInput: return endOfInput;
    case KeyName::unusable: return bell;
    case KeyName::character: break;
    }
    return ignore;
}

} // namespace

KeyMeaning meaningOfAnyKey(const Key& key)
{
    if (key.name == KeyName::character) {
        return meaningOfCharacter(key.character, key.modifiers);
    }
    return {actionOfNamed(key)};
}

bool endsInsertMode(EditAction action)
{
    switch (action) {
    case left:
    case right:
    case home:
    case end:
    case wordLeft:
    case wordRight:
    case deleteToEnd:
    case eraseLine:
    case nothing:
    case accept: return true;
    default: return false;
    }
}

} // namespace Console
