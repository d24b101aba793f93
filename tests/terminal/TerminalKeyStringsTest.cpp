/*
 * Checks two inputs of the keyboard code: the byte sequences looked up under a terminal's name,
 * and an escape delay given as text. The lookups name real terminals, so they pass only where
 * entries for rxvt-unicode, xterm and vt220 can be found.
 */
#include "TerminalKeyStrings.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using Console::Key;
using Console::KeyName;
using Console::namedKey;

constexpr Console::Modifiers ctrl{false, true, false};

bool has(const std::vector<KeyString>& keyStrings, std::string_view bytes, Key key)
{
    // Bytes and key must match in the same entry; further entries do not matter.
    return std::any_of(keyStrings.begin(), keyStrings.end(),
                       [&](const KeyString& keyString) { return keyString.bytes == bytes && keyString.key == key; });
}

TEST(TerminalKeyStringsTest, ComeFromTheEntryExtendedNamesIncluded)
{
    // rxvt marks Ctrl by the final character: ESC [ 7 ~ is plain Home, ESC [ 8 ^ is End with Ctrl.
    const auto rxvt = readKeyStrings("rxvt-unicode-256color");
    EXPECT_TRUE(has(rxvt, "\x1bOd", namedKey(KeyName::left, ctrl)));
    EXPECT_TRUE(has(rxvt, "\x1bOc", namedKey(KeyName::right, ctrl)));
    EXPECT_TRUE(has(rxvt, "\x1b[8^", namedKey(KeyName::end, ctrl)));
    EXPECT_TRUE(has(rxvt, "\x1b[7~", namedKey(KeyName::home)));
    EXPECT_TRUE(has(rxvt, "\x1bOM", namedKey(KeyName::enter)));

    // xterm marks Ctrl by a parameter instead, the 5 after the semicolon.
    const auto xterm = readKeyStrings("xterm-256color");
    EXPECT_TRUE(has(xterm, "\x1b[1;5D", namedKey(KeyName::left, ctrl)));
    EXPECT_TRUE(has(xterm, "\x1b[3;5~", namedKey(KeyName::del, ctrl)));
}

TEST(TerminalKeyStringsTest, OnlyEscSequencesAndNoneForAnUnknownTerminal)
{
    // vt220's Backspace is ^H, one of the editor's own control keys.
    const auto vt220 = readKeyStrings("vt220");
    // all_of holds for an empty list, so the next check would prove nothing without this one.
    EXPECT_FALSE(vt220.empty());
    EXPECT_TRUE(std::all_of(vt220.begin(), vt220.end(),
                            [](const KeyString& keyString) { return keyString.bytes.starts_with("\x1b"); }));
    EXPECT_TRUE(readKeyStrings("no-such-terminal-here").empty());
    EXPECT_TRUE(readKeyStrings("").empty());
}

TEST(TerminalKeyStringsTest, EscapeDelayIsEscDelayInMillisecondsOrTheDefault)
{
    struct Case {
        const char* escDelay;
        int delayMs;
    };
    // A number followed by other text is refused whole, not cut to its digits. 99999999 still fits
    // an int and is capped at 10000; 99999999999999 does not fit and gives the default.
    const Case cases[] = {{nullptr, defaultEscapeDelayMs}, {"", defaultEscapeDelayMs}, {"0", 0}, {"150", 150},
                          {"25ms", defaultEscapeDelayMs}, {"-5", defaultEscapeDelayMs}, {"abc", defaultEscapeDelayMs},
                          {"99999999", 10000}, {"99999999999999", defaultEscapeDelayMs}};
    for (const Case& c : cases) {
        // A null pointer must not be streamed as a string, hence the words in its place.
        EXPECT_EQ(escapeDelayMs(c.escDelay), c.delayMs) << (c.escDelay != nullptr ? c.escDelay : "(not set)");
    }
}

} // namespace
