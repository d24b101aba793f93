/*
 * Stands in for a terminal: the display side records what it is asked to show, and the keyboard
 * side plays back a queue of keys and marks.
 */
#include "HeadlessDevices.h"

#include <algorithm>

namespace Console {

void HeadlessDisplay::refresh(const Screen& screen)
{
    shownPages.push_back(screen.shownPage);
    lastShown = screen.shown();
}

void HeadlessDisplay::showCursor(CursorShape shape)
{
    cursorShape = shape;
    cursorShapes.push_back(shape);
}

ScriptedKeyboard& ScriptedKeyboard::type(std::string_view text)
{
    for (const char character : text) {
        press(characterKey(static_cast<std::uint8_t>(character)));
    }
    return *this;
}

ScriptedKeyboard& ScriptedKeyboard::press(Key key)
{
    script_.emplace_back(key);
    return *this;
}

ScriptedKeyboard& ScriptedKeyboard::later()
{
    script_.emplace_back(std::nullopt);
    return *this;
}

Key ScriptedKeyboard::nextKey()
{
    // Marks at the front are dropped on the way to the next key, so the caller never sees one.
    while (!script_.empty()) {
        const std::optional<Key> entry = script_.front();
        script_.pop_front();
        if (entry) {
            return *entry;
        }
    }
    return namedKey(KeyName::endOfInput);
}

void ScriptedKeyboard::discardTypeAhead()
{
    ++discards;
    // Stops at the first mark and leaves it queued: with a, b, mark, c, the first call drops a and
    // b, and a second call drops nothing.
    while (!script_.empty() && script_.front()) {
        script_.pop_front();
    }
}

std::size_t ScriptedKeyboard::keysLeft() const
{
    return static_cast<std::size_t>(std::count_if(script_.begin(), script_.end(),
                                                  [](const std::optional<Key>& entry) { return entry.has_value(); }));
}

} // namespace Console
