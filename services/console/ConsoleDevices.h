#pragma once

#include "Screen.h"

#include <cstddef>
#include <cstdint>
#include <string>

// The console's seam to the outside world. The console logic hands a display the
// cell model itself, never terminal codes, and takes keys already decoded; a
// platform front end implements both sides, HeadlessDevices.h gives a recording pair.
namespace Console {

enum class KeyName : std::uint8_t {
    character,  // `character` holds the byte; Ctrl+letter arrives as the control byte 1 to 26
    enter,
    backspace,
    del,
    left,
    right,
    up,
    down,
    home,
    end,
    pageUp,
    pageDown,
    ins,
    esc,
    tab,        // with shift: Shift+Tab
    function,   // F1 to F12, numbered in `functionNumber`
    breakKey,   // Ctrl+Break
    endOfInput, // the keyboard will never deliver another key (closed or exhausted input)
    unusable,   // a key the console has no use for, such as a character without a code page 437 byte
};

struct Modifiers {
    bool shift = false;
    bool ctrl = false;
    bool alt = false;

    friend bool operator==(const Modifiers&, const Modifiers&) = default;
};

struct Key {
    KeyName name = KeyName::character;
    std::uint8_t character = 0;
    int functionNumber = 0;
    Modifiers modifiers{};

    friend bool operator==(const Key&, const Key&) = default;
};

constexpr Key characterKey(std::uint8_t character, Modifiers modifiers = {})
{
    return Key{KeyName::character, character, 0, modifiers};
}
constexpr Key namedKey(KeyName name, Modifiers modifiers = {}) { return Key{name, 0, 0, modifiers}; }
constexpr Key functionKey(int number, Modifiers modifiers = {})
{
    return Key{KeyName::function, 0, number, modifiers};
}

enum class CursorShape : std::uint8_t {
    hidden,
    underline, // overwrite mode
    block,     // insert mode: half-height block
};

// A text display of 80 by 25 cells. It starts with the cursor hidden. Every call is
// the display's own to answer: a wrapper that fell back on a default would do what
// the display inside does not (PassingDisplay.h hands them all on).
class Display {
public:
    virtual ~Display() = default;

    // 1 or 2: a display with one page refuses page 1.
    virtual int pageCount() const = 0;
    // The first page selection switches the display into its 80x25 colour text mode.
    virtual void enterTextMode() = 0;
    // Brings the display up to date with the model: the page `screen.shownPage`
    // with the cursor at that page's cursor (column 81 shows in column 80).
    virtual void refresh(const Screen& screen) = 0;
    virtual void showCursor(CursorShape shape) = 0;
    virtual void ringBell() = 0;
    // Waits durationMs with the display as it was last refreshed.
    virtual void pause(int durationMs) = 0;
    // pause, ended early once fd is readable; true when fd ended it. A display
    // that cannot watch a descriptor pauses as pause does and says false.
    virtual bool pauseUntilReadable(int fd, int durationMs) = 0;
    // Puts back the display mode, shown page and cursor shape found at start.
    virtual void restore() = 0;
};

class Keyboard {
public:
    virtual ~Keyboard() = default;

    // The next key from the type-ahead, waiting as long as it takes.
    virtual Key nextKey() = 0;
    // Drops every key typed and not yet taken.
    virtual void discardTypeAhead() = 0;
    // Takes from the front of the type-ahead the keys that the line editor types as
    // characters, at most `most`, and appends their characters to `line`; how many.
    // A keyboard that hands none over this way costs only speed: the line editor
    // takes the same keys one by one, to the same line.
    virtual std::size_t takeTypedCharacters(std::string& /*line*/, std::size_t /*most*/) { return 0; }
};

} // namespace Console
