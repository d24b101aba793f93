#include "KeySequences.h"

#include "CodePage437.h"

#include <charconv>
#include <string_view>
#include <system_error>

using Console::Key;
using Console::KeyName;
using Console::Modifiers;

namespace {

// xterm's modifier parameter: 1 plus bit 0 Shift, bit 1 Alt, bit 2 Ctrl.
Modifiers modifiersOf(int parameter)
{
    const int bits = parameter > 1 ? parameter - 1 : 0;
    return Modifiers{(bits & 1) != 0, (bits & 4) != 0, (bits & 2) != 0};
}

// Up to three numbers; those not given are 1.
struct Parameters {
    int count = 0;
    int values[3] = {1, 1, 1};
};

// A number of a parameter list; an empty one is 1.
std::optional<int> readNumber(std::string_view text)
{
    if (text.empty()) {
        return 1;
    }
    int number = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
    if (error != std::errc{} || end != text.data() + text.size()) {
        return std::nullopt;
    }
    return number;
}

// "1;5" gives 1 and 5. Anything but one to three numbers (private markers, intermediate
// bytes, a number too long for an int) is a report or a key this console does not know.
std::optional<Parameters> readParameters(std::string_view text)
{
    Parameters parameters;
    for (;;) {
        const auto separator = text.find(';');
        const auto number = readNumber(text.substr(0, separator));
        if (!number || parameters.count == 3) {
            return std::nullopt;
        }
        parameters.values[parameters.count++] = *number;
        if (separator == std::string_view::npos) {
            return parameters;
        }
        text.remove_prefix(separator + 1);
    }
}

bool isDigits(std::string_view text)
{
    return !text.empty() && text.find_first_not_of("0123456789") == std::string_view::npos;
}

std::optional<Key> tildeKey(int number, Modifiers modifiers)
{
    switch (number) {
    case 1:
    case 7: return Console::namedKey(KeyName::home, modifiers);
    case 2: return Console::namedKey(KeyName::ins, modifiers);
    case 3: return Console::namedKey(KeyName::del, modifiers);
    case 4:
    case 8: return Console::namedKey(KeyName::end, modifiers);
    case 5: return Console::namedKey(KeyName::pageUp, modifiers);
    case 6: return Console::namedKey(KeyName::pageDown, modifiers);
    default: break;
    }
    // F1 to F12 are 11 to 15, 17 to 21, 23 and 24: the gaps are historical.
    constexpr int functionCodes[] = {11, 12, 13, 14, 15, 17, 18, 19, 20, 21, 23, 24};
    for (int f = 0; f < 12; ++f) {
        if (functionCodes[f] == number) {
            return Console::functionKey(f + 1, modifiers);
        }
    }
    return std::nullopt;
}

// rxvt's arrows: CSI a to d with Shift, SS3 a to d with Ctrl.
std::optional<Key> rxvtArrowKey(char final, Modifiers modifiers)
{
    switch (final) {
    case 'a': return Console::namedKey(KeyName::up, modifiers);
    case 'b': return Console::namedKey(KeyName::down, modifiers);
    case 'c': return Console::namedKey(KeyName::right, modifiers);
    case 'd': return Console::namedKey(KeyName::left, modifiers);
    default: return std::nullopt;
    }
}

// The keypad in application mode (SS3 M, SS3 X and SS3 j to y). Its operators are
// their characters, as the VT100 and xterm send them. Its digits' places come so only
// with NumLock off (st, rxvt and mlterm; with NumLock on every emulator sends the
// digit itself, and so does tmux for a pane): they are the keys printed beside the
// digits, the point's place Delete.
std::optional<Key> keypadKey(char final)
{
    if (final == 'M') {
        return Console::namedKey(KeyName::enter);
    }
    if (final == 'X') {
        return Console::characterKey('=');
    }
    if (final >= 'j' && final <= 'o' && final != 'n') {
        constexpr std::string_view operators = "*+,-./"; // SS3 j to SS3 o
        return Console::characterKey(static_cast<std::uint8_t>(operators[static_cast<std::size_t>(final - 'j')]));
    }
    switch (final) {
    case 'n': return Console::namedKey(KeyName::del);
    case 'p': return Console::namedKey(KeyName::ins);
    case 'q': return Console::namedKey(KeyName::end);
    case 'r': return Console::namedKey(KeyName::down);
    case 's': return Console::namedKey(KeyName::pageDown);
    case 't': return Console::namedKey(KeyName::left);
    case 'v': return Console::namedKey(KeyName::right);
    case 'w': return Console::namedKey(KeyName::home);
    case 'x': return Console::namedKey(KeyName::up);
    case 'y': return Console::namedKey(KeyName::pageUp);
    default: return std::nullopt; // 'u', the middle key, is no key
    }
}

// A key of an extended keyboard report: xterm's modifyOtherKeys (CSI 27 ; m ; code ~)
// and the CSI code ; m u of kitty, foot and xterm's formatOtherKeys. They are the only
// way a terminal tells Ctrl+Enter (Ctrl+J) from Enter.
std::optional<Key> reportedKey(int code, Modifiers modifiers)
{
    switch (code) {
    case '\r': return Console::namedKey(KeyName::enter, modifiers);
    case '\t': return Console::namedKey(KeyName::tab, modifiers);
    case 0x1B: return Console::namedKey(KeyName::esc, modifiers);
    case 0x08:
    case 0x7F: return Console::namedKey(KeyName::backspace, modifiers);
    default: break;
    }
    if (code >= 0x20 && code < 0x7F) {
        const bool shiftedLetter = modifiers.shift && !modifiers.ctrl && code >= 'a' && code <= 'z';
        return Console::characterKey(static_cast<std::uint8_t>(shiftedLetter ? code - 'a' + 'A' : code), modifiers);
    }
    const auto byteOf = code >= 0x80 && code <= 0x10FFFF ? CodePage437::fromUnicode(static_cast<char32_t>(code))
                                                         : std::nullopt;
    if (byteOf && *byteOf >= 0x80) {
        return Console::characterKey(*byteOf, modifiers);
    }
    return Console::namedKey(KeyName::unusable);
}

std::optional<Key> letterKey(char final, Modifiers modifiers)
{
    switch (final) {
    case 'A': return Console::namedKey(KeyName::up, modifiers);
    case 'B': return Console::namedKey(KeyName::down, modifiers);
    case 'C': return Console::namedKey(KeyName::right, modifiers);
    case 'D': return Console::namedKey(KeyName::left, modifiers);
    case 'H': return Console::namedKey(KeyName::home, modifiers);
    case 'F': return Console::namedKey(KeyName::end, modifiers);
    case 'P': return Console::functionKey(1, modifiers);
    case 'Q': return Console::functionKey(2, modifiers);
    case 'R': return Console::functionKey(3, modifiers);
    case 'S': return Console::functionKey(4, modifiers);
    default: return std::nullopt;
    }
}

// st without the keypad in transmit mode sends its editing keys as the terminal's own
// editing functions (DCH, IRM, ED and the like), with no parameter or one.
std::optional<Key> stNormalModeKey(std::string_view body)
{
    struct Form {
        std::string_view body;
        Key key;
    };
    static constexpr Form forms[] = {
        {"P", Console::namedKey(KeyName::del)},
        {"M", Console::namedKey(KeyName::del, Modifiers{false, true, false})},
        {"2K", Console::namedKey(KeyName::del, Modifiers{true, false, false})},
        {"4h", Console::namedKey(KeyName::ins)},
        {"4l", Console::namedKey(KeyName::ins, Modifiers{true, false, false})},
        {"L", Console::namedKey(KeyName::ins, Modifiers{false, true, false})},
        {"J", Console::namedKey(KeyName::end, Modifiers{false, true, false})},
        {"K", Console::namedKey(KeyName::end, Modifiers{true, false, false})},
        {"2J", Console::namedKey(KeyName::home, Modifiers{true, false, false})},
    };
    for (const Form& form : forms) {
        if (form.body == body) {
            return form.key;
        }
    }
    return std::nullopt;
}

// CSI parameters final: the body is what follows ESC [.
std::optional<Key> controlSequenceKey(std::string_view body)
{
    if (const auto stKey = stNormalModeKey(body)) {
        return stKey;
    }
    const char final = body.back();
    const std::string_view text = body.substr(0, body.size() - 1);
    const auto parameters = readParameters(text);
    if (!parameters) {
        return std::nullopt;
    }
    const int first = parameters->values[0];
    const Modifiers modifiers = modifiersOf(parameters->values[1]);
    if (parameters->count == 3) {
        return final == '~' && first == 27 ? reportedKey(parameters->values[2], modifiers) : std::nullopt;
    }
    if (final == 'u') {
        return reportedKey(first, modifiers);
    }
    if (final == '~') {
        return tildeKey(first, modifiers);
    }
    if (final == '^' || final == '$' || final == '@') {
        // rxvt: its editing and function keys end in "^" with Ctrl, "$" with Shift, "@" with both.
        return isDigits(text) ? tildeKey(first, Modifiers{final != '^', final != '$', false}) : std::nullopt;
    }
    if (final == 'Z') {
        return Console::namedKey(KeyName::tab, Modifiers{true, false, false});
    }
    if (const auto arrow = rxvtArrowKey(final, Modifiers{true, false, false}); arrow && text.empty()) {
        return arrow;
    }
    return letterKey(final, modifiers);
}

std::optional<Key> singleShiftKey(char final)
{
    if (const auto key = letterKey(final, {})) {
        return key;
    }
    if (const auto keypad = keypadKey(final)) {
        return keypad;
    }
    return rxvtArrowKey(final, Modifiers{false, true, false});
}

} // namespace

std::optional<Key> keyOfSequence(std::string_view sequence)
{
    if (sequence.size() < 3 || sequence[0] != '\x1b') {
        return std::nullopt;
    }
    if (sequence[1] == 'O') {
        return sequence.size() == 3 ? singleShiftKey(sequence[2]) : std::nullopt;
    }
    if (sequence[1] != '[') {
        return std::nullopt;
    }
    // The Linux console's F1 to F5: ESC [ [ A to E.
    if (sequence[2] == '[') {
        const char letter = sequence.size() == 4 ? sequence[3] : '\0';
        return letter >= 'A' && letter <= 'E' ? std::optional(Console::functionKey(letter - 'A' + 1)) : std::nullopt;
    }
    return controlSequenceKey(sequence.substr(2));
}
