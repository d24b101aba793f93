#pragma once

#include "ConsoleDevices.h"

#include <cstddef>
#include <string_view>
#include <vector>

// Text that arrives whole, in UTF-8, turned into the keys that type it: a character
// of code page 437 as its byte, any other as a key the console rings the bell for.

// What the keyboard's text input typed; control characters are no text and are dropped.
std::vector<Console::Key> keysOfTypedText(std::string_view utf8);

// Pasted text, by the terminal's paste rules: every line break (CR, LF or CR LF) is
// Enter, empty and blank lines are dropped, so that a paste can never end the
// program, and escape and other control characters are dropped, so that pasted
// text cannot act as editing keys; tabs stay. Past maxPastedBytes only whole lines
// up to there are taken.
inline constexpr std::size_t maxPastedBytes = std::size_t{64} * 1024;
std::vector<Console::Key> keysOfPaste(std::string_view utf8);
