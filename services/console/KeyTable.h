#pragma once

#include "ConsoleDevices.h"

#include <cstdint>

// What each key does in the line editor.
namespace Console {

enum class EditAction : std::uint8_t {
    typeCharacter, // `character` is taken like a printable one
    accept,
    deleteBefore,  // Backspace
    deleteAt,      // Del
    left,
    right,
    home,
    end,
    wordLeft,
    wordRight,
    deleteToEnd,
    eraseLine,
    switchInsert,
    tab,
    nothing,       // Ctrl+J: only ends insert mode
    breakProgram,
    ignore,        // without a sound
    bell,
    endOfInput,
};

struct KeyMeaning {
    EditAction action = EditAction::ignore;
    std::uint8_t character = 0;

    friend bool operator==(const KeyMeaning&, const KeyMeaning&) = default;
};

KeyMeaning meaningOfAnyKey(const Key& key);

// Inline for the common case, a printable character alone: every key goes through here.
inline KeyMeaning meaningOf(const Key& key)
{
    if (key.name == KeyName::character && key.character >= 0x20 && key.modifiers == Modifiers{}) {
        return {EditAction::typeCharacter, key.character};
    }
    return meaningOfAnyKey(key);
}

// Left, Right, Home, End, the word moves, Ctrl+End, Esc, Ctrl+J and Enter.
bool endsInsertMode(EditAction action);

} // namespace Console
