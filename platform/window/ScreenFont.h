#pragma once

#include "PsfFont.h"

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

// The 8x16 glyphs of code page 437, taken at run time from the system's console
// fonts: each byte's glyph from the first font that has one for its character.
struct ScreenFont {
    static constexpr int glyphWidth = 8;
    static constexpr int glyphHeight = 16;
    using Glyph = std::array<std::uint8_t, glyphHeight>; // a row a byte, the leftmost pixel in bit 7

    std::array<Glyph, 256> glyphs{};
    std::vector<std::uint8_t> missing; // bytes no font has a glyph for: they stay blank

    const Glyph& glyph(std::uint8_t character) const { return glyphs[character]; }
};

// The glyphs from the fonts in order; fonts that are not 8x16 are passed over.
ScreenFont screenFontFrom(std::span<const PsfFont> fonts);

// The font files to read, in order. TALLYREX_FONTS, a list of files separated by
// colons, replaces the search: the first of the VGA-style fonts that
// console-setup-linux ships, then psf-unifont's complete one, in the console font
// folders of Debian and of kbd.
std::vector<std::string> screenFontFiles();

struct ScreenFontLoad {
    ScreenFont font;
    std::vector<std::string> filesRead;
    std::string problem; // when no font file could be read
};

ScreenFontLoad loadScreenFont();
