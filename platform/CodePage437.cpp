/*
 * Converts between code page 437 bytes and Unicode, and writes characters as UTF-8. Byte to
 * character is an index into the `unicode` table; the other way is a binary search in a sorted
 * copy of it, built at the first lookup and kept.
 */
#include "CodePage437.h"

#include <algorithm>
#include <utility>

namespace CodePage437 {

namespace {

// Unicode to byte, sorted by character, made once from the table.
std::array<std::pair<char32_t, std::uint8_t>, 256> reverseTable()
{
    std::array<std::pair<char32_t, std::uint8_t>, 256> reverse{};
    for (std::size_t byte = 0; byte < unicode.size(); ++byte) {
        reverse[byte] = {unicode[byte], static_cast<std::uint8_t>(byte)};
    }
    std::sort(reverse.begin(), reverse.end());
    return reverse;
}

} // namespace

std::optional<std::uint8_t> fromUnicode(char32_t character)
{
    static const auto reverse = reverseTable();
    // The byte 0 in the key sorts lowest, so the search cannot step past an entry for this
    // character.
    const auto found = std::lower_bound(reverse.begin(), reverse.end(), std::pair<char32_t, std::uint8_t>{character, 0});
    if (found == reverse.end() || found->first != character) {
        return std::nullopt;
    }
    return found->second;
}

// U+00E9 takes the two-byte branch: 0xC0 | 3 gives 0xC3, and 0x80 | 0x29 gives 0xA9.
void appendUtf8(std::string& text, char32_t character)
{
    const auto add = [&text](std::uint32_t byte) { text += static_cast<char>(byte); };
    const auto c = static_cast<std::uint32_t>(character);
    if (c < 0x80) {
        add(c);
    } else if (c < 0x800) {
        add(0xC0 | (c >> 6));
        add(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        add(0xE0 | (c >> 12));
        add(0x80 | ((c >> 6) & 0x3F));
        add(0x80 | (c & 0x3F));
    } else {
        add(0xF0 | (c >> 18));
        add(0x80 | ((c >> 12) & 0x3F));
        add(0x80 | ((c >> 6) & 0x3F));
        add(0x80 | (c & 0x3F));
    }
}

std::string toUtf8(std::uint8_t character)
{
    std::string text;
    // Byte 0 becomes a blank, whatever the table holds for it.
    appendUtf8(text, character == 0 ? U' ' : unicode[character]);
    return text;
}

} // namespace CodePage437
