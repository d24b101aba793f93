/*
 * Checks how pasted and typed UTF-8 text turns into console keys. Each table row pairs a text with
 * a key script; the text goes through keysOfPaste() or keysOfTypedText(), the script through
 * meaningsOf(), and both end in editMeanings(), so the comparison is of what the keys do in the
 * editor. A separate test covers the size limit of a paste.
 */
#include "KeyScript.h"
#include "KeyTable.h"
#include "TextKeys.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

// A key script, with {Bell} for a character the console has no byte for.
std::vector<Console::KeyMeaning> meaningsOf(std::string script)
{
    std::vector<Console::Key> keys;
    // Each round takes the script up to the next {Bell}, adds the unusable key and cuts both off.
    // For "{Bell}x" the first round adds no keys before the bell; the second finds no bell, takes
    // "x" and stops.
    for (std::size_t bell = script.find("{Bell}"); !script.empty(); bell = script.find("{Bell}")) {
        for (const Console::Key& key : ScreenSupport::keysFrom(script.substr(0, bell))) {
            keys.push_back(key);
        }
        if (bell == std::string::npos) {
            break;
        }
        keys.push_back(Console::namedKey(Console::KeyName::unusable));
        script.erase(0, bell + 6);
    }
    return ScreenSupport::editMeanings(keys);
}

struct TextCase {
    const char* name;
    std::string text;
    std::string keys;
};

// Some literals are split, as in "\x7f" "c", because a hex escape would otherwise take the
// following hex digit as its own.
const std::vector<TextCase> pasteCases{
    {"a line without a break stays in the editor", "12*3", "12*3"},
    {"a line break is Enter", "12*3\n", "12*3{Enter}"},
    {"CR LF, CR and LF are one line break each", "1\r\n2\r3\n", "1{Enter}2{Enter}3{Enter}"},
    {"empty lines are dropped", "\n\r\n\n5\n\n", "5{Enter}"},
    {"blank lines are dropped", "   \n\t\n7\n", "7{Enter}"},
    {"blanks before and after text stay", "  7 + 1  \n", "  7 + 1  {Enter}"},
    {"escape and control characters are dropped", "a\x1b[2~b\x07\x03\x7f" "c\n", "a[2~bc{Enter}"},
    {"a tab stays", "\t5\n", "{Tab}5{Enter}"},
    {"UTF-8 of code page 437, and the bell for the rest", "\xC2\xB1\xE2\x94\x80\xE2\x82\xAC", "\xF1\xC4{Bell}"},
    {"a broken character rings the bell before what follows", "\xE2\x94x", "{Bell}x"},
    {"blanks at the end are typed", "9\n   ", "9{Enter}   "},
};

TEST(PastedText, FollowsTheTerminalsPasteRules)
{
    for (const TextCase& paste : pasteCases) {
        EXPECT_EQ(ScreenSupport::editMeanings(keysOfPaste(paste.text)), meaningsOf(paste.keys)) << paste.name;
    }
}

TEST(PastedText, TakesOnlyWholeLinesWithinItsLimit)
{
    std::string lines;
    while (lines.size() < maxPastedBytes + 4000) {
        lines += "1+1\n";
    }
    const std::vector<Console::Key> keys = keysOfPaste(lines);
    const auto enters = std::count(keys.begin(), keys.end(), Console::namedKey(Console::KeyName::enter));
    // Each line is 4 bytes, so the whole lines within the limit number a quarter of it, rounded
    // down; a line cut by the limit gives no Enter.
    EXPECT_EQ(static_cast<std::size_t>(enters), maxPastedBytes / 4);
    EXPECT_TRUE(keysOfPaste(std::string(maxPastedBytes + 1, '7')).empty()) << "no line end within the limit";
}

// Unlike in a paste, tabs and line breaks are dropped here, since those arrive as key presses and
// not as text.
const std::vector<TextCase> typedCases{
    {"printable ASCII", "12*3", "12*3"},
    {"code page 437 letters", "\xC3\xA9\xC3\x84", "\x82\x8E"},
    {"control characters are no text", "a\tb\nc\x1b", "abc"},
    {"a glyph of the control range is no character to type", "\xE2\x98\xBA", "{Bell}"},
    {"a character outside code page 437", "\xE2\x82\xAC" "5", "{Bell}5"},
};

TEST(TypedText, EachCharacterAsItsByte)
{
    for (const TextCase& typed : typedCases) {
        EXPECT_EQ(ScreenSupport::editMeanings(keysOfTypedText(typed.text)), meaningsOf(typed.keys)) << typed.name;
    }
}

} // namespace
