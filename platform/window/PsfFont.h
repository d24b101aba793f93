#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

// A font of the Linux console in its PSF forms (version 1 and version 2), with the
// Unicode table that says which characters each glyph draws. Glyph rows are bit
// maps, the leftmost pixel in the top bit, each row padded to whole bytes.
struct PsfFont {
    int width = 0;
    int height = 0;
    int glyphCount = 0;
    std::vector<std::uint8_t> glyphBytes; // glyphCount glyphs of height rows
    std::unordered_map<char32_t, int> glyphOf; // the first glyph the table lists for a character

    int bytesPerRow() const { return (width + 7) / 8; }
    std::optional<int> glyphFor(char32_t character) const;
    std::span<const std::uint8_t> glyph(int index) const;
};

// The font in a file's bytes; none when they are not a whole PSF font with a
// Unicode table (without one, nothing says what its glyphs are).
std::optional<PsfFont> parsePsf(std::span<const std::uint8_t> bytes);

// The font in a file, compressed with gzip (as Debian ships them) or not.
std::optional<PsfFont> readPsfFile(const std::string& path);
