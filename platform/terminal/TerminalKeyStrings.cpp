#include "TerminalKeyStrings.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <system_error>

// Last: term.h defines a macro for every terminfo capability name.
#include <curses.h>
#include <term.h>

using Console::KeyName;
using Console::Modifiers;

namespace {

// A terminal sends a key at once; a longer delay would only make Esc slow.
constexpr int longestEscapeDelayMs = 10000;

struct KeyCapability {
    const char* name = nullptr;
    Console::Key key;
};

constexpr Modifiers ctrl{false, true, false};

constexpr KeyCapability keyCapabilities[] = {
    {"khome", Console::namedKey(KeyName::home)},
    {"kend", Console::namedKey(KeyName::end)},
    {"kcub1", Console::namedKey(KeyName::left)},
    {"kcuf1", Console::namedKey(KeyName::right)},
    {"kdch1", Console::namedKey(KeyName::del)},
    {"kich1", Console::namedKey(KeyName::ins)},
    {"kbs", Console::namedKey(KeyName::backspace)},
    {"kent", Console::namedKey(KeyName::enter)},
    {"kLFT5", Console::namedKey(KeyName::left, ctrl)},
    {"kRIT5", Console::namedKey(KeyName::right, ctrl)},
    {"kEND5", Console::namedKey(KeyName::end, ctrl)},
    {"kHOM5", Console::namedKey(KeyName::home, ctrl)},
    {"kDC5", Console::namedKey(KeyName::del, ctrl)},
};

} // namespace

std::vector<KeyString> readKeyStrings(const std::string& term)
{
    std::vector<KeyString> keyStrings;
    // kLFT5 and the like are extended names; without this terminfo hides them.
    use_extended_names(TRUE);
    int error = 0;
    // The output descriptor is only for the screen size, which is not asked for here.
    if (term.empty() || setupterm(term.c_str(), -1, &error) != OK) {
        return keyStrings;
    }
    for (const KeyCapability& capability : keyCapabilities) {
        const char* value = tigetstr(capability.name);
        // tigetstr answers (char*)-1 for a name that is not a string capability.
        if (value == nullptr || reinterpret_cast<std::intptr_t>(value) == -1) {
            continue;
        }
        if (value[0] == '\x1b' && std::strlen(value) >= 2) {
            keyStrings.push_back({value, capability.key});
        }
    }
    del_curterm(cur_term);
    return keyStrings;
}

int escapeDelayMs(const char* escDelay)
{
    if (escDelay == nullptr || *escDelay == '\0') {
        return defaultEscapeDelayMs;
    }
    int delayMs = 0;
    const char* end = escDelay + std::strlen(escDelay);
    const auto [stop, error] = std::from_chars(escDelay, end, delayMs);
    if (error != std::errc{} || stop != end || delayMs < 0) {
        return defaultEscapeDelayMs;
    }
    return std::min(delayMs, longestEscapeDelayMs);
}
