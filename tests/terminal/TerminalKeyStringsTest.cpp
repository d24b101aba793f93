/*
 * Checks the table of key strings that readKeyStrings() builds from a terminal's entry, and how
 * TerminalInput turns such strings back into keys. Single strings are looked up first, then the
 * limits of the table. A sweep over many terminals follows: each string goes through keysOf() with
 * the entry's table and without it, and once more in the form normalModeForm() derives from it.
 * The last test covers how the text of the escape delay becomes milliseconds.
 */
#include "TerminalKeyStrings.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using Console::Key;
using Console::KeyName;
using Console::namedKey;

constexpr Console::Modifiers ctrl{false, true, false};

// Bytes and key must match in the same element; a string listed under another key does not count.
bool has(const std::vector<KeyString>& keyStrings, std::string_view bytes, Key key)
{
    return std::any_of(keyStrings.begin(), keyStrings.end(),
                       [&](const KeyString& keyString) { return keyString.bytes == bytes && keyString.key == key; });
}

TEST(TerminalKeyStringsTest, ComeFromTheEntryExtendedNamesIncluded)
{
    const auto rxvt = readKeyStrings("rxvt-unicode-256color");
    // rxvt marks Ctrl by another final byte, while xterm below puts it in a parameter: the 5 in
    // "1;5D" is 1 plus 4 for Ctrl.
    EXPECT_TRUE(has(rxvt, "\x1bOd", namedKey(KeyName::left, ctrl)));
    EXPECT_TRUE(has(rxvt, "\x1bOc", namedKey(KeyName::right, ctrl)));
    EXPECT_TRUE(has(rxvt, "\x1b[8^", namedKey(KeyName::end, ctrl)));
    EXPECT_TRUE(has(rxvt, "\x1b[7~", namedKey(KeyName::home)));
    EXPECT_TRUE(has(rxvt, "\x1bOM", namedKey(KeyName::enter)));

    const auto xterm = readKeyStrings("xterm-256color");
    EXPECT_TRUE(has(xterm, "\x1b[1;5D", namedKey(KeyName::left, ctrl)));
    EXPECT_TRUE(has(xterm, "\x1b[3;5~", namedKey(KeyName::del, ctrl)));
}

TEST(TerminalKeyStringsTest, OnlyEscSequencesAndNoneForAnUnknownTerminal)
{
    // vt220's Backspace is ^H, one of the editor's own control keys.
    const auto vt220 = readKeyStrings("vt220");
    // all_of() is true for an empty list, so without this line the next check could pass with
    // nothing read.
    EXPECT_FALSE(vt220.empty());
    EXPECT_TRUE(std::all_of(vt220.begin(), vt220.end(),
                            [](const KeyString& keyString) { return keyString.bytes.starts_with("\x1b"); }));
    EXPECT_TRUE(readKeyStrings("no-such-terminal-here").empty());
    EXPECT_TRUE(readKeyStrings("").empty());
}

// What a terminal sends for a key while the keypad is not in transmit mode, where the
// entry gives the form of transmit mode (as captured from each emulator): the cursor
// keys, Home and End are CSI where they were SS3, the keypad's Enter is CR, and st
// sends its editing keys as its own editing functions.
std::string normalModeForm(const std::string& term, const KeyString& keyString)
{
    const std::string& bytes = keyString.bytes;
    if (term.starts_with("st")) {
        struct Form {
            Key key;
            const char* bytes = nullptr;
        };
        // Keys are compared with their modifiers, so Del and Ctrl+Del have a form each. A key that
        // is not listed falls through to the general rules below.
        const Form stForms[] = {{namedKey(KeyName::del), "\x1b[P"},
                                {namedKey(KeyName::ins), "\x1b[4h"},
                                {namedKey(KeyName::home), "\x1b[H"},
                                {namedKey(KeyName::end, ctrl), "\x1b[J"},
                                {namedKey(KeyName::del, ctrl), "\x1b[M"}};
        for (const Form& form : stForms) {
            if (form.key == keyString.key) {
                return form.bytes;
            }
        }
    }
    if (bytes == "\x1bOM") {
        return "\r";
    }
    // ESC O D becomes ESC [ D. The letters are upper case only, so rxvt's ESC O d for Ctrl+Left
    // stays as it is; the size check comes first because bytes[2] is read.
    if (bytes.size() == 3 && bytes.starts_with("\x1bO") && std::string_view("ABCDHF").find(bytes[2]) != std::string::npos) {
        return "\x1b[" + bytes.substr(2);
    }
    return bytes;
}

// Returns all the keys the bytes produce, so a sequence that falls apart into several keys shows
// up in the comparison. It uses the input up: each check needs a fresh TerminalInput.
std::vector<Key> keysOf(TerminalInput& input, std::string_view bytes)
{
    input.feed(bytes, {});
    input.finish();
    std::vector<Key> keys;
    while (const auto key = input.nextKey()) {
        keys.push_back(*key);
    }
    return keys;
}

// Every entry of ncurses-term the program meets: the TERMs of the emulators people
// use and of the multiplexers inside them.
const char* const terminalEntries[] = {
    "xterm", "xterm-256color", "st", "st-256color", "rxvt", "rxvt-unicode", "rxvt-unicode-256color", "mlterm",
    "screen", "screen-256color", "tmux", "tmux-256color", "vte", "vte-256color", "xfce", "gnome-256color", "konsole",
    "konsole-256color", "kitty", "xterm-kitty", "alacritty", "putty-256color", "linux", "vt220",
};

TEST(TerminalKeyStringsTest, EveryEntrysKeysAreTheirKeysInBothModesOfTheKeypad)
{
    for (const std::string term : terminalEntries) {
        const auto keyStrings = readKeyStrings(term);
        // An entry that cannot be read gives an empty list, and the loop below would then check
        // nothing.
        EXPECT_FALSE(keyStrings.empty()) << term;
        for (const KeyString& keyString : keyStrings) {
            const std::string normal = normalModeForm(term, keyString);
            TerminalInput withEntry(keyStrings);
            TerminalInput builtIn;
            TerminalInput normalMode(keyStrings);
            EXPECT_EQ(keysOf(withEntry, keyString.bytes), std::vector<Key>{keyString.key})
                << term << " " << testing::PrintToString(keyString.bytes);
            // The input has no table here, so its own knowledge must give the same key as the
            // entry does.
            EXPECT_EQ(keysOf(builtIn, keyString.bytes), std::vector<Key>{keyString.key})
                << term << " without its entry: " << testing::PrintToString(keyString.bytes);
            EXPECT_EQ(keysOf(normalMode, normal), std::vector<Key>{keyString.key})
                << term << " in normal mode: " << testing::PrintToString(normal);
        }
    }
}

TEST(TerminalKeyStringsTest, EscapeDelayIsEscDelayInMillisecondsOrTheDefault)
{
    struct Case {
        const char* escDelay;
        int delayMs;
    };
    // Only a whole, non-negative number counts: "25ms" gives the default, not 25. 99999999 fits an
    // int and is cut to 10000, while 99999999999999 is beyond a 32-bit int and gives the default.
    const Case cases[] = {{nullptr, defaultEscapeDelayMs}, {"", defaultEscapeDelayMs}, {"0", 0}, {"150", 150},
                          {"25ms", defaultEscapeDelayMs}, {"-5", defaultEscapeDelayMs}, {"abc", defaultEscapeDelayMs},
                          {"99999999", 10000}, {"99999999999999", defaultEscapeDelayMs}};
    for (const Case& c : cases) {
        EXPECT_EQ(escapeDelayMs(c.escDelay), c.delayMs) << (c.escDelay != nullptr ? c.escDelay : "(not set)");
    }
}

} // namespace
