/*
 * Turns the bytes of a console font into glyph bitmaps and a map from characters to glyphs.
 * parsePsf() picks the version by the magic bytes; each parser checks the header and sizes, copies
 * the glyphs, then walks the Unicode table behind them. A failure at any step gives no font rather
 * than a partial one. Afterwards glyphFor() finds the index that glyph() takes.
 */
#include "PsfFont.h"

#include <algorithm>
#include <cstddef>

namespace {

constexpr std::uint8_t psf1Magic[] = {0x36, 0x04};
constexpr std::uint8_t psf1Has512Glyphs = 0x01;
constexpr std::uint8_t psf1HasTable = 0x02;
constexpr std::uint16_t psf1SequenceStart = 0xFFFE;
constexpr std::uint16_t psf1GlyphEnd = 0xFFFF;

constexpr std::uint8_t psf2Magic[] = {0x72, 0xB5, 0x4A, 0x86};
constexpr std::uint32_t psf2HasTable = 0x01;
constexpr std::size_t psf2HeaderBytes = 32;
constexpr std::uint8_t psf2SequenceStart = 0xFE;
constexpr std::uint8_t psf2GlyphEnd = 0xFF;

constexpr int largestGlyphSide = 64;

// The caller makes sure that four bytes follow `at`. Each byte is widened before its shift, so
// that a high top byte does not land in a signed int's sign bit.
std::uint32_t littleEndian32(std::span<const std::uint8_t> bytes, std::size_t at)
{
    return static_cast<std::uint32_t>(bytes[at]) | static_cast<std::uint32_t>(bytes[at + 1]) << 8 |
           static_cast<std::uint32_t>(bytes[at + 2]) << 16 | static_cast<std::uint32_t>(bytes[at + 3]) << 24;
}

bool startsWith(std::span<const std::uint8_t> bytes, std::span<const std::uint8_t> magic)
{
    return bytes.size() >= magic.size() && std::equal(magic.begin(), magic.end(), bytes.begin());
}

void list(PsfFont& font, char32_t character, int glyph)
{
    // try_emplace leaves an existing entry alone, so a character listed for several glyphs keeps
    // the first.
    font.glyphOf.try_emplace(character, glyph);
}

// Version 1: 16-bit entries; each glyph's list of characters, then its sequences of
// combining characters, which a cell of one character never needs.
bool readPsf1Table(PsfFont& font, std::span<const std::uint8_t> table)
{
    int glyph = 0;
    bool inSequence = false;
    // `at + 1` keeps a lone last byte from being read as half an entry; whatever follows the last
    // glyph's end mark is ignored.
    for (std::size_t at = 0; at + 1 < table.size() && glyph < font.glyphCount; at += 2) {
        const auto entry = static_cast<std::uint16_t>(table[at] | table[at + 1] << 8);
        if (entry == psf1GlyphEnd) {
            ++glyph;
            inSequence = false;
        } else if (entry == psf1SequenceStart) {
            inSequence = true;
        } else if (!inSequence) {
            list(font, entry, glyph);
        }
    }
    // Each glyph must have had its end mark, even one with no characters; a table cut short fails
    // here.
    return glyph == font.glyphCount;
}

std::optional<PsfFont> parsePsf1(std::span<const std::uint8_t> bytes)
{
    constexpr std::size_t headerBytes = 4;
    if (bytes.size() < headerBytes) {
        return std::nullopt;
    }
    const std::uint8_t mode = bytes[2];
    PsfFont font;
    font.width = 8;
    font.height = bytes[3];
    font.glyphCount = (mode & psf1Has512Glyphs) != 0 ? 512 : 256;
    // At height 16, 256 glyphs take 4096 bytes, so the table starts at byte 4100.
    const std::size_t glyphsBytes = static_cast<std::size_t>(font.glyphCount) * bytes[3];
    if ((mode & psf1HasTable) == 0 || font.height == 0 || bytes.size() < headerBytes + glyphsBytes) {
        return std::nullopt;
    }
    font.glyphBytes.assign(bytes.begin() + headerBytes, bytes.begin() + static_cast<std::ptrdiff_t>(headerBytes + glyphsBytes));
    if (!readPsf1Table(font, bytes.subspan(headerBytes + glyphsBytes))) {
        return std::nullopt;
    }
    return font;
}

// One UTF-8 character from `at`, which moves past it; none for a broken one.
std::optional<char32_t> nextUtf8(std::span<const std::uint8_t> text, std::size_t& at)
{
    const std::uint8_t lead = text[at++];
    if (lead < 0x80) {
        return lead;
    }
    // A lead byte of 0x80 to 0xBF is a continuation byte out of place and gets 0, which is refused
    // below.
    const int more = lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC0 ? 1 : 0;
    if (more == 0 || lead > 0xF4) {
        return std::nullopt;
    }
    // The mask keeps the lead's payload bits: E2 96 B6 gives 2, then 0x96, then U+25B6.
    auto character = static_cast<char32_t>(lead & (0x3F >> more));
    for (int i = 0; i < more; ++i) {
        if (at >= text.size() || (text[at] & 0xC0) != 0x80) {
            return std::nullopt;
        }
        character = character << 6 | (text[at++] & 0x3Fu);
    }
    return character;
}

// Version 2: UTF-8, each glyph's characters, then its sequences.
bool readPsf2Table(PsfFont& font, std::span<const std::uint8_t> table)
{
    int glyph = 0;
    bool inSequence = false;
    std::size_t at = 0;
    while (at < table.size() && glyph < font.glyphCount) {
        // The marks 0xFF and 0xFE never occur in UTF-8, so they are tested before a character is
        // decoded.
        const std::uint8_t byte = table[at];
        if (byte == psf2GlyphEnd) {
            ++glyph;
            inSequence = false;
            ++at;
        } else if (byte == psf2SequenceStart) {
            inSequence = true;
            // nextUtf8 moves `at` itself, so the branches from here on do not. Characters within a
            // sequence are decoded too, to step over them, and a broken one still fails the font.
            ++at;
        } else if (const auto character = nextUtf8(table, at); !character) {
            return false;
        } else if (!inSequence) {
            list(font, *character, glyph);
        }
    }
    return glyph == font.glyphCount;
}

std::optional<PsfFont> parsePsf2(std::span<const std::uint8_t> bytes)
{
    if (bytes.size() < psf2HeaderBytes) {
        return std::nullopt;
    }
    const std::uint32_t headerBytes = littleEndian32(bytes, 8);
    const std::uint32_t flags = littleEndian32(bytes, 12);
    const std::uint32_t glyphCount = littleEndian32(bytes, 16);
    const std::uint32_t bytesPerGlyph = littleEndian32(bytes, 20);
    const std::uint32_t height = littleEndian32(bytes, 24);
    const std::uint32_t width = littleEndian32(bytes, 28);
    // These limits come before any multiplication of sizes, and rows must be padded to whole
    // bytes: a 12x24 glyph needs 2 * 24 = 48 bytes.
    if ((flags & psf2HasTable) == 0 || width == 0 || height == 0 || width > largestGlyphSide ||
        height > largestGlyphSide || glyphCount == 0 || glyphCount > 65536 ||
        bytesPerGlyph != (width + 7) / 8 * height || headerBytes < psf2HeaderBytes) {
        return std::nullopt;
    }
    const std::size_t glyphsBytes = std::size_t{glyphCount} * bytesPerGlyph;
    // The first test keeps the subtraction from wrapping below zero when the header claims more
    // bytes than there are.
    if (bytes.size() < headerBytes || bytes.size() - headerBytes < glyphsBytes) {
        return std::nullopt;
    }
    PsfFont font;
    font.width = static_cast<int>(width);
    font.height = static_cast<int>(height);
    font.glyphCount = static_cast<int>(glyphCount);
    // Glyphs start where the header says it ends, so a header longer than 32 bytes is skipped
    // whole.
    const auto glyphs = bytes.subspan(headerBytes, glyphsBytes);
    font.glyphBytes.assign(glyphs.begin(), glyphs.end());
    if (!readPsf2Table(font, bytes.subspan(headerBytes + glyphsBytes))) {
        return std::nullopt;
    }
    return font;
}

} // namespace

std::optional<int> PsfFont::glyphFor(char32_t character) const
{
    const auto found = glyphOf.find(character);
    if (found == glyphOf.end()) {
        return std::nullopt;
    }
    return found->second;
}

// The index must be below glyphCount, as glyphFor() gives it. The span points into glyphBytes and
// lasts only as long as that vector is left unchanged.
std::span<const std::uint8_t> PsfFont::glyph(int index) const
{
    const std::size_t glyphBytesEach = static_cast<std::size_t>(bytesPerRow()) * static_cast<std::size_t>(height);
    return std::span(glyphBytes).subspan(static_cast<std::size_t>(index) * glyphBytesEach, glyphBytesEach);
}

std::optional<PsfFont> parsePsf(std::span<const std::uint8_t> bytes)
{
    if (startsWith(bytes, psf1Magic)) {
        return parsePsf1(bytes);
    }
    if (startsWith(bytes, psf2Magic)) {
        return parsePsf2(bytes);
    }
    return std::nullopt;
}
