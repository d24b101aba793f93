#pragma once

#include "ConsoleDevices.h"
#include "KeyTable.h"

#include <string_view>
#include <vector>

namespace ScreenSupport {

// Keys written as text: characters stand for themselves, a name in braces for a
// key: {Enter} {Backspace} {Del} {Left} {Right} {Up} {Down} {Home} {End} {PgUp}
// {PgDn} {Ins} {Esc} {Tab} {Break}, F1 to F12 as {F1}, a control byte as {^C},
// modifiers as prefixes: {Ctrl+Left}, {Shift+Tab}, {Alt+X}, {Shift+F1}. A brace
// itself is {{}. An unknown name fails the test that uses it.
std::vector<Console::Key> keysFrom(std::string_view script);

// What the keys do in the line editor, with the character only where one is typed:
// keys that come in different forms (a pasted tab byte, the Tab key) compare alike.
std::vector<Console::KeyMeaning> editMeanings(const std::vector<Console::Key>& keys);

} // namespace ScreenSupport
