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

struct Parameters {
    int first = 1;
    int second = 1;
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

// "1;5" gives 1 and 5. Anything but one or two numbers (private markers, intermediate
// bytes, a number too long for an int) is a report or a key this console does not know.
std::optional<Parameters> readParameters(std::string_view text)
{
    const auto separator = text.find(';');
    const auto first = readNumber(text.substr(0, separator));
    const auto second = separator == std::string_view::npos ? 1 : readNumber(text.substr(separator + 1));
    if (!first || !second) {
        return std::nullopt;
    }
    return Parameters{*first, *second};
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
    if (byte >= 0x20 && byte <= 0x3F && sequence_.size() < longestSequence) {
        sequence_ += static_cast<char>(byte);
        return;
    }
    state_ = State::ground;
    if (byte >= 0x40 && byte <= 0x7E) {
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
    std::optional<Key> key;
    if (final == '~') {
        key = tildeKey(parameters->first, modifiersOf(parameters->second));
    } else if (final == 'Z') {
        key = Console::namedKey(KeyName::tab, Modifiers{true, false, false});
    } else {
        key = letterKey(final, modifiersOf(parameters->second));
    }
    if (key) {
        emit(*key);
    }
}

void KeyDecoder::ss3(std::uint8_t byte)
{
    state_ = State::ground;
    if (const auto key = letterKey(static_cast<char>(byte), {})) {
        emit(*key);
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
