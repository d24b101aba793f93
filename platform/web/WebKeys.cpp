#include "WebKeys.h"

#include <optional>
#include <utility>

namespace {

using Console::Key;
using Console::KeyName;
using Console::Modifiers;
using Kind = WebKeyPress::Kind;

constexpr int browsersWayOut = 6; // F6

WebKeyPress pressed(Key key) { return {Kind::key, key}; }
WebKeyPress nothing() { return {Kind::none, {}}; }

// The editing keys by their names, which are the same in `code` and in `key`.
constexpr std::pair<std::string_view, KeyName> editingKeys[] = {
    {"Enter", KeyName::enter},       {"Backspace", KeyName::backspace}, {"Delete", KeyName::del},
    {"Insert", KeyName::ins},        {"Home", KeyName::home},           {"End", KeyName::end},
    {"ArrowLeft", KeyName::left},    {"ArrowRight", KeyName::right},    {"ArrowUp", KeyName::up},
    {"ArrowDown", KeyName::down},    {"PageUp", KeyName::pageUp},       {"PageDown", KeyName::pageDown},
    {"Escape", KeyName::esc},        {"Tab", KeyName::tab},
};

std::optional<KeyName> editingKeyNamed(std::string_view name)
{
    for (const auto& [keyName, editing] : editingKeys) {
        if (keyName == name) {
            return editing;
        }
    }
    return std::nullopt;
}

std::optional<int> functionNumberOf(std::string_view code)
{
    if (code.size() < 2 || code.size() > 3 || code[0] != 'F') {
        return std::nullopt;
    }
    int number = 0;
    for (const char digit : code.substr(1)) {
        if (digit < '0' || digit > '9') {
            return std::nullopt;
        }
        number = number * 10 + (digit - '0');
    }
    if (number < 1 || number > 12) {
        return std::nullopt;
    }
    return number;
}

constexpr std::pair<std::string_view, char> keypadOperators[] = {
    {"NumpadDivide", '/'}, {"NumpadMultiply", '*'}, {"NumpadSubtract", '-'}, {"NumpadAdd", '+'},
};

// The keypad's digits by their place: "Numpad0" to "Numpad9" and the decimal point.
std::optional<char> keypadCharacterOf(std::string_view code)
{
    if (code == "NumpadDecimal") {
        return '.';
    }
    if (code.size() == 7 && code.substr(0, 6) == "Numpad" && code[6] >= '0' && code[6] <= '9') {
        return code[6];
    }
    return std::nullopt;
}

std::optional<WebKeyPress> keypadPress(const WebKeyEvent& event, Modifiers held)
{
    if (event.code == "NumpadEnter") {
        return pressed(Console::namedKey(KeyName::enter, held));
    }
    for (const auto& [code, sign] : keypadOperators) {
        if (code == event.code) {
            return pressed(Console::characterKey(static_cast<std::uint8_t>(sign)));
        }
    }
    const auto digit = keypadCharacterOf(event.code);
    if (!digit) {
        return std::nullopt;
    }
    const Modifiers withoutShift{false, held.ctrl, held.alt};
    // With NumLock the system gives the character (a comma on some layouts: the
    // decimal point all the same); without it, the editing key's name.
    if (event.key.size() == 1) {
        return pressed(Console::characterKey(static_cast<std::uint8_t>(*digit), withoutShift));
    }
    if (const auto editing = editingKeyNamed(event.key)) {
        return pressed(Console::namedKey(*editing, withoutShift));
    }
    return nothing(); // the 5 in the middle without NumLock ("Clear")
}

bool isAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
char lowered(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// The letter or digit a key stands for: the layout's, where it is ASCII, else the
// one at its place on a US keyboard (a Cyrillic or Greek layout's Ctrl+C is still Ctrl+C).
std::optional<char> letterOrDigitOf(const WebKeyEvent& event)
{
    if (event.key.size() == 1 && (isAsciiLetter(event.key[0]) || (event.key[0] >= '0' && event.key[0] <= '9'))) {
        return lowered(event.key[0]);
    }
    if (event.code.size() == 4 && event.code.substr(0, 3) == "Key" && isAsciiLetter(event.code[3])) {
        return lowered(event.code[3]);
    }
    if (event.code.size() == 6 && event.code.substr(0, 5) == "Digit") {
        return event.code[5];
    }
    return std::nullopt;
}

// Ctrl with a key gives the control byte a PC keyboard gives: letters 1 to 26,
// [ \ ] 27 to 29, 6 and - (^ and _) 30 and 31.
std::optional<std::uint8_t> controlByteOf(const WebKeyEvent& event)
{
    if (const auto letter = letterOrDigitOf(event); letter && *letter >= 'a' && *letter <= 'z') {
        return static_cast<std::uint8_t>(*letter - 'a' + 1);
    }
    constexpr std::pair<std::string_view, std::uint8_t> punctuation[] = {
        {"BracketLeft", 27}, {"Backslash", 28}, {"BracketRight", 29}, {"Digit6", 30}, {"Minus", 31},
    };
    for (const auto& [code, byte] : punctuation) {
        if (code == event.code) {
            return byte;
        }
    }
    return std::nullopt;
}

// One character, in UTF-8: key names ("Shift", "Dead", "Unidentified") are longer.
bool isOneCharacter(std::string_view key)
{
    if (key.empty()) {
        return false;
    }
    const auto lead = static_cast<unsigned char>(key[0]);
    const std::size_t length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 0;
    return length == key.size();
}

} // namespace

WebKeyPress webKeyPressOf(const WebKeyEvent& event)
{
    const bool ctrl = event.ctrl && !event.altGraph;
    const bool alt = event.alt && !event.altGraph;
    const Modifiers held{event.shift, ctrl, alt};

    // Command on a Mac: the system's copy and paste, everything else the browser's.
    if (event.meta) {
        const auto letter = letterOrDigitOf(event);
        if (letter == 'v') {
            return {Kind::paste, {}};
        }
        if (letter == 'c') {
            return {Kind::copyOrBreak, {}};
        }
        return nothing();
    }
    if ((event.code == "Enter" || event.code == "NumpadEnter") && alt) {
        return {Kind::fullScreen, {}};
    }
    if (event.code == "Insert" && held.shift && !ctrl && !alt) {
        return {Kind::paste, {}};
    }
    if (const auto keypad = keypadPress(event, held)) {
        return *keypad;
    }
    if (const auto name = editingKeyNamed(event.code)) {
        return pressed(Console::namedKey(*name, held));
    }
    if (const auto number = functionNumberOf(event.code)) {
        // F6 alone, which the console passes over, stays the browser's way out of
        // the page's screen to its address bar: the keyboard is never trapped.
        if (*number == browsersWayOut && !held.shift && !ctrl && !alt) {
            return nothing();
        }
        return pressed(Console::functionKey(*number, held));
    }
    if (event.code == "Pause" || event.key == "Cancel") {
        // The PC's Break is Ctrl with the Pause key; Pause alone is no key here.
        return ctrl ? pressed(Console::namedKey(KeyName::breakKey)) : nothing();
    }
    if (alt) {
        if (const auto letter = letterOrDigitOf(event)) {
            return pressed(Console::characterKey(static_cast<std::uint8_t>(*letter), held));
        }
        return nothing();
    }
    if (ctrl) {
        const auto control = controlByteOf(event);
        if (!control) {
            return nothing();
        }
        if (*control == 22 && !held.shift) {
            return {Kind::paste, {}};
        }
        const Key key = Console::characterKey(*control, held);
        return *control == 3 ? WebKeyPress{Kind::copyOrBreak, key} : pressed(key);
    }
    if (isOneCharacter(event.key)) {
        return {Kind::text, {}};
    }
    return nothing();
}
