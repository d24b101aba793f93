#pragma once

#include "TerminalInput.h"

#include <string>
#include <vector>

// The keys the line editor knows, as the terminal's terminfo entry spells them
// (khome, kend, kcub1, kcuf1, kdch1, kich1, kbs, kent, and the extended kLFT5,
// kRIT5, kEND5, kHOM5 and kDC5); none where the entry is not found.
std::vector<KeyString> readKeyStrings(const std::string& term);

// The pause after an ESC that makes it the Esc key: ESCDELAY in milliseconds, as
// ncurses reads it, or the default where it is not set or not a number.
int escapeDelayMs(const char* escDelay);

constexpr int defaultEscapeDelayMs = 20;
