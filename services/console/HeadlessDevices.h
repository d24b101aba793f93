#pragma once

#include "ConsoleDevices.h"

#include <cstddef>
#include <deque>
#include <optional>
#include <string_view>
#include <vector>

// Devices without a terminal: a display that records what it was asked and a
// keyboard that types a script. The console runs on them until real ones are attached.
namespace Console {

class HeadlessDisplay final : public Display {
public:
    explicit HeadlessDisplay(int offeredPages = 2) : offeredPages_(offeredPages) {}

    int pageCount() const override { return offeredPages_; }
    void enterTextMode() override { ++textModeSwitches; }
    void refresh(const Screen& screen) override;
    void showCursor(CursorShape shape) override;
    void ringBell() override { ++bellCount; }
    void pause(int durationMs) override { pausesMs.push_back(durationMs); }
    bool pauseUntilReadable(int /*fd*/, int durationMs) override
    {
        pause(durationMs);
        return false;
    }
    void restore() override { ++restoreCount; }

    int textModeSwitches = 0;
    std::vector<int> shownPages;     // the shown page at each refresh
    std::optional<Page> lastShown;   // the page handed over at the last refresh
    CursorShape cursorShape = CursorShape::hidden;
    std::vector<CursorShape> cursorShapes; // every shape asked for, in order
    int bellCount = 0;
    std::vector<int> pausesMs;
    int restoreCount = 0;

private:
    int offeredPages_;
};

// Returns the scripted keys in order, then endOfInput for ever. A mark made with
// `later` stands for the user waiting: discarding the type-ahead drops the keys
// up to the next mark only, so the keys after it are still typed afterwards.
class ScriptedKeyboard final : public Keyboard {
public:
    ScriptedKeyboard() = default;

    ScriptedKeyboard& type(std::string_view text); // each byte as a character key
    ScriptedKeyboard& press(Key key);
    ScriptedKeyboard& later();

    Key nextKey() override;
    void discardTypeAhead() override;

    std::size_t keysLeft() const;
    int discards = 0;

private:
    std::deque<std::optional<Key>> script_; // an empty entry is a `later` mark
};

} // namespace Console
