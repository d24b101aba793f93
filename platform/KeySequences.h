#pragma once

#include "ConsoleDevices.h"

#include <optional>
#include <string_view>

// The key table: a whole escape sequence (ESC included) as the key it is, in the forms
// of xterm, rxvt, st, kitty and the Linux console, with the keypad in transmit mode
// or not: the application keypad as its characters and Enter, the extended keyboard
// reports as the keys they name. None: no key (a report, or a key with no use here).
std::optional<Console::Key> keyOfSequence(std::string_view sequence);
