/*
 * Checks how a browser's key event becomes a key press for the console. Each table row pairs a
 * WebKeyEvent with the WebKeyPress that webKeyPressOf must return for it, and a loop compares the
 * two. The small helpers build both sides, so a row reads as event, then result. An event carries
 * the key's place on the keyboard (code) and what the layout made of it (key), and the rows settle
 * which of the two decides: the first table for the main keys with their modifiers, the second for
 * the keypad.
 */
#include "WebKeys.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using Console::KeyName;
using Kind = WebKeyPress::Kind;

struct Case {
    const char* name = "";
    WebKeyEvent event;
    WebKeyPress expected;
};

// The flags come in the order shift, ctrl, alt. altGraph and meta are not parameters, so a row
// that needs one sets it in a lambda called on the spot.
WebKeyEvent keyEvent(std::string_view code, std::string_view key, bool shift = false, bool ctrl = false,
                     bool alt = false)
{
    WebKeyEvent event;
    event.code = code;
    event.key = key;
    event.shift = shift;
    event.ctrl = ctrl;
    event.alt = alt;
    return event;
}

WebKeyPress key(Console::Key k) { return {Kind::key, k}; }
// A text press holds an empty key: the rows check that the event counts as typing, not which
// character it types.
WebKeyPress text() { return {Kind::text, {}}; }
WebKeyPress none() { return {Kind::none, {}}; }

// Ctrl is set in every result. For a letter the byte is its number in the alphabet: R is the 18th,
// so Ctrl+R is ctrlByte(18).
Console::Key ctrlByte(std::uint8_t byte, bool shift = false)
{
    return Console::characterKey(byte, {shift, true, false});
}

TEST(WebKeys, MapsTheBrowsersKeysToTheConsoles)
{
    // Without Ctrl the layout decides: KeyQ giving "a" is text. With Ctrl the place decides: KeyF
    // giving a Cyrillic letter is still byte 6. Ctrl+C keeps byte 3 beside its kind, while the
    // paste and full screen results have an empty key.
    const Case cases[] = {
        {"a letter is typed text", keyEvent("KeyA", "a"), text()},
        {"a French layout's letter", keyEvent("KeyQ", "a"), text()},
        {"an accented letter", keyEvent("Digit2", "\xC3\xA9"), text()},
        {"AltGr's euro sign is text", [] {
             // Ctrl and Alt are both set here as well, so altGraph has to win over the rules for
             // those two, or the sign would be lost as a shortcut.
             WebKeyEvent e = keyEvent("KeyE", "\xE2\x82\xAC", false, true, true);
             e.altGraph = true;
             return e;
         }(), text()},
        {"a dead key types nothing yet", keyEvent("BracketLeft", "Dead"), none()},
        {"Shift alone", keyEvent("ShiftLeft", "Shift", true), none()},
        {"Enter", keyEvent("Enter", "Enter"), key(Console::namedKey(KeyName::enter))},
        {"Ctrl+Enter", keyEvent("Enter", "Enter", false, true), key(Console::namedKey(KeyName::enter, {false, true, false}))},
        {"the keypad's Enter", keyEvent("NumpadEnter", "Enter"), key(Console::namedKey(KeyName::enter))},
        {"Shift+Tab", keyEvent("Tab", "Tab", true), key(Console::namedKey(KeyName::tab, {true, false, false}))},
        {"Ctrl+Left", keyEvent("ArrowLeft", "ArrowLeft", false, true), key(Console::namedKey(KeyName::left, {false, true, false}))},
        {"Escape", keyEvent("Escape", "Escape"), key(Console::namedKey(KeyName::esc))},
        {"F1", keyEvent("F1", "F1"), key(Console::functionKey(1))},
        {"Shift+F12", keyEvent("F12", "F12", true), key(Console::functionKey(12, {true, false, false}))},
        {"F6 alone is left to the browser", keyEvent("F6", "F6"), none()},
        {"Ctrl+F6 is the console's", keyEvent("F6", "F6", false, true), key(Console::functionKey(6, {false, true, false}))},
        {"F13 is none of the console's", keyEvent("F13", "F13"), none()},
        {"Ctrl+Pause is Break", keyEvent("Pause", "Cancel", false, true), key(Console::namedKey(KeyName::breakKey))},
        {"Pause alone", keyEvent("Pause", "Pause"), none()},
        {"Ctrl+R", keyEvent("KeyR", "r", false, true), key(ctrlByte(18))},
        {"Ctrl+Shift+K", keyEvent("KeyK", "K", true, true), key(ctrlByte(11, true))},
        {"Ctrl+letter on a Cyrillic layout, by its place", keyEvent("KeyF", "\xD0\xB0", false, true), key(ctrlByte(6))},
        {"Ctrl+] by place", keyEvent("BracketRight", "]", false, true), key(ctrlByte(29))},
        {"Ctrl+6 is Ctrl+^", keyEvent("Digit6", "6", false, true), key(ctrlByte(30))},
        {"Ctrl+Minus", keyEvent("Minus", "-", false, true), key(ctrlByte(31))},
        {"Ctrl+C is Break or copy", keyEvent("KeyC", "c", false, true), {Kind::copyOrBreak, ctrlByte(3)}},
        {"Ctrl+V pastes", keyEvent("KeyV", "v", false, true), {Kind::paste, {}}},
        {"Ctrl+Shift+V is the control byte", keyEvent("KeyV", "V", true, true), key(ctrlByte(22, true))},
        {"Shift+Insert pastes", keyEvent("Insert", "Insert", true), {Kind::paste, {}}},
        {"Insert", keyEvent("Insert", "Insert"), key(Console::namedKey(KeyName::ins))},
        {"Ctrl+punctuation of no meaning", keyEvent("Comma", ",", false, true), none()},
        {"Alt+X", keyEvent("KeyX", "x", false, false, true), key(Console::characterKey('x', {false, false, true}))},
        {"Alt+Shift+X is lower case as the window's", keyEvent("KeyX", "X", true, false, true),
         key(Console::characterKey('x', {true, false, true}))},
        {"Alt+comma", keyEvent("Comma", ",", false, false, true), none()},
        {"Alt+Enter is full screen", keyEvent("Enter", "Enter", false, false, true), {Kind::fullScreen, {}}},
        {"Command+V pastes", [] {
             WebKeyEvent e = keyEvent("KeyV", "v");
             e.meta = true;
             return e;
         }(), {Kind::paste, {}}},
        {"Command+Q is the browser's", [] {
             // With Command held, the q must not come out as text, as a bare q would.
             WebKeyEvent e = keyEvent("KeyQ", "q");
             e.meta = true;
             return e;
         }(), none()},
    };
    for (const Case& c : cases) {
        // EXPECT lets the remaining rows run after a failure, and the name tells which row it was,
        // since they all fail on this same line.
        EXPECT_EQ(webKeyPressOf(c.event), c.expected) << c.name;
    }
}

TEST(WebKeys, TheKeypadFollowsWhatTheSystemMadeOfNumLock)
{
    // The same code, Numpad7, gives a digit or Home according to key alone. The decimal key is the
    // exception: "," still gives the point. Shift is dropped from the system's Home, though
    // Shift+Tab keeps it, and Ctrl+3 stays the character 3 with Ctrl, not a control byte.
    const Case cases[] = {
        {"NumLock on: a digit", keyEvent("Numpad7", "7"), key(Console::characterKey('7'))},
        {"NumLock off: Home", keyEvent("Numpad7", "Home"), key(Console::namedKey(KeyName::home))},
        {"NumLock on, Shift: the system's Home", keyEvent("Numpad7", "Home", true), key(Console::namedKey(KeyName::home))},
        {"the 5 without NumLock", keyEvent("Numpad5", "Clear"), none()},
        {"a comma layout's decimal key is the point", keyEvent("NumpadDecimal", ","), key(Console::characterKey('.'))},
        {"the decimal key without NumLock is Del", keyEvent("NumpadDecimal", "Delete"), key(Console::namedKey(KeyName::del))},
        {"Ctrl with a keypad digit", keyEvent("Numpad3", "3", false, true), key(Console::characterKey('3', {false, true, false}))},
        {"the keypad's divide", keyEvent("NumpadDivide", "/"), key(Console::characterKey('/'))},
        {"the keypad's plus", keyEvent("NumpadAdd", "+"), key(Console::characterKey('+'))},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(webKeyPressOf(c.event), c.expected) << c.name;
    }
}

} // namespace
