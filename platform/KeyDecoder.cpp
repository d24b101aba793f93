#include "KeyDecoder.h"

#include "CodePage437.h"

#include <charconv>
#include <string_view>
#include <system_error>

using Console::Key;
using Console::KeyName;
using Console::Modifiers;

namespace {

// Longer than any sequence a terminal sends for a key; past it the bytes are not one.
constexpr std::size_t longestSequence = 16;

bool isLetterOrDigit(std::uint8_t byte)
{
    return (byte >= '0' && byte <= '9') || (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z');
}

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

// The keypad in application mode (SS3 M, SS3 X and SS3 j to y), as the VT100 and xterm send it.
std::optional<Key> keypadKey(char final)
{
    if (final == 'M') {
        return Console::namedKey(KeyName::enter);
    }
    if (final == 'X') {
        return Console::characterKey('=');
    }
    constexpr std::string_view keypad = "*+,-./0123456789"; // SS3 j to SS3 y
    if (final >= 'j' && final <= 'y') {
        return Console::characterKey(static_cast<std::uint8_t>(keypad[static_cast<std::size_t>(final - 'j')]));
    }
    return std::nullopt;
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

} // namespace

void KeyDecoder::feed(std::uint8_t byte)
{
    switch (state_) {
    case State::ground: ground(byte); break;
    case State::escape: escape(byte); break;
    case State::csi: csi(byte); break;
    case State::linuxFunction:
        // The Linux console's F1 to F5: ESC [ [ A to E.
        state_ = State::ground;
        if (byte >= 'A' && byte <= 'E') {
            emit(Console::functionKey(byte - 'A' + 1));
        } else {
            ground(byte);
        }
        break;
    case State::ss3: ss3(byte); break;
    case State::utf8: utf8(byte); break;
    }
}

void KeyDecoder::finish()
{
    // Bytes that come after a pause are keys of their own: a late LF is Enter again.
    afterCarriageReturn_ = false;
    if (state_ == State::escape) {
        emit(Console::namedKey(KeyName::esc));
    } else if (state_ == State::utf8) {
        emit(Console::namedKey(KeyName::unusable));
    }
    state_ = State::ground;
    sequence_.clear();
}

std::optional<Key> KeyDecoder::next()
{
    if (keys_.empty()) {
        return std::nullopt;
    }
    const Key key = keys_.front();
    keys_.pop_front();
    return key;
}

void KeyDecoder::ground(std::uint8_t byte)
{
    const bool lineFeedOfPair = byte == '\n' && afterCarriageReturn_;
    afterCarriageReturn_ = byte == '\r';
    if (lineFeedOfPair) {
        return;
    }
    if (byte == 0x1B) {
        state_ = State::escape;
    } else if (byte == '\r' || byte == '\n') {
        emit(Console::namedKey(KeyName::enter));
    } else if (byte == 0x7F || byte == 0x08) {
        emit(Console::namedKey(KeyName::backspace));
    } else if (byte < 0x80) {
        emit(Console::characterKey(byte));
    } else if (byte >= 0xC2 && byte <= 0xF4) {
        // A UTF-8 lead byte; overlong and out-of-range forms are refused below.
        continuationBytesLeft_ = byte >= 0xF0 ? 3 : byte >= 0xE0 ? 2 : 1;
        codePoint_ = byte & (0x3Fu >> continuationBytesLeft_);
        smallestCodePoint_ = continuationBytesLeft_ == 1 ? 0x80 : continuationBytesLeft_ == 2 ? 0x800 : 0x10000;
        state_ = State::utf8;
    } else {
        emit(Console::namedKey(KeyName::unusable));
    }
}

void KeyDecoder::escape(std::uint8_t byte)
{
    state_ = State::ground;
    if (byte == '[') {
        sequence_.clear();
        state_ = State::csi;
    } else if (byte == 'O') {
        state_ = State::ss3;
    } else if (isLetterOrDigit(byte)) {
        emit(Console::characterKey(byte, Modifiers{false, false, true}));
    } else if (byte == 0x1B) {
        emit(Console::namedKey(KeyName::esc));
        state_ = State::escape;
    } else {
        emit(Console::namedKey(KeyName::esc));
        ground(byte);
    }
}

void KeyDecoder::csi(std::uint8_t byte)
{
    if (byte == '[' && sequence_.empty()) {
        state_ = State::linuxFunction;
        return;
    }
    // rxvt ends Shift with an editing or function key with "$", elsewhere an intermediate byte.
    const bool rxvtShift = byte == '$' && isDigits(sequence_);
    if (byte >= 0x20 && byte <= 0x3F && sequence_.size() < longestSequence && !rxvtShift) {
        sequence_ += static_cast<char>(byte);
        return;
    }
    state_ = State::ground;
    if ((byte >= 0x40 && byte <= 0x7E) || rxvtShift) {
        finishCsi(static_cast<char>(byte));
    } else {
        // Not a sequence after all: what broke it is an ordinary byte again.
        ground(byte);
    }
    sequence_.clear();
}

void KeyDecoder::finishCsi(char final)
{
    const auto parameters = readParameters(sequence_);
    if (!parameters) {
        return;
    }
    const int first = parameters->values[0];
    const Modifiers modifiers = modifiersOf(parameters->values[1]);
    std::optional<Key> key;
    if (parameters->count == 3) {
        if (final == '~' && first == 27) {
            key = reportedKey(parameters->values[2], modifiers);
        }
    } else if (final == 'u') {
        key = reportedKey(first, modifiers);
    } else if (final == '~') {
        key = tildeKey(first, modifiers);
    } else if (final == '^' || final == '$' || final == '@') {
        // rxvt: its editing and function keys end in "^" with Ctrl, "$" with Shift, "@" with both.
        key = tildeKey(first, Modifiers{final != '^', final != '$', false});
    } else if (final == 'Z') {
        key = Console::namedKey(KeyName::tab, Modifiers{true, false, false});
    } else if (const auto arrow = rxvtArrowKey(final, Modifiers{true, false, false}); arrow && sequence_.empty()) {
        key = arrow;
    } else {
        key = letterKey(final, modifiers);
    }
    if (key) {
        emit(*key);
    }
}

void KeyDecoder::ss3(std::uint8_t byte)
{
    state_ = State::ground;
    const char final = static_cast<char>(byte);
    if (const auto key = letterKey(final, {})) {
        emit(*key);
    } else if (const auto keypad = keypadKey(final)) {
        emit(*keypad);
    } else if (const auto arrow = rxvtArrowKey(final, Modifiers{false, true, false})) {
        emit(*arrow);
    } else if (!(byte >= 0x40 && byte <= 0x7E)) {
        ground(byte);
    }
}

void KeyDecoder::utf8(std::uint8_t byte)
{
    if ((byte & 0xC0) != 0x80) {
        // A broken character: it rings the bell, and the byte that broke it counts on its own.
        state_ = State::ground;
        emit(Console::namedKey(KeyName::unusable));
        ground(byte);
        return;
    }
    codePoint_ = (codePoint_ << 6) | (byte & 0x3Fu);
    if (--continuationBytesLeft_ > 0) {
        return;
    }
    state_ = State::ground;
    const bool valid = codePoint_ >= smallestCodePoint_ && codePoint_ <= 0x10FFFF &&
                       !(codePoint_ >= 0xD800 && codePoint_ <= 0xDFFF);
    const auto byteOf = valid ? CodePage437::fromUnicode(codePoint_) : std::nullopt;
    // Glyphs of the control range would be taken as control keys: only printable ones count.
    if (byteOf && *byteOf >= 0x80) {
        emit(Console::characterKey(*byteOf));
    } else {
        emit(Console::namedKey(KeyName::unusable));
    }
}
