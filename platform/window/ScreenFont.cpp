#include "ScreenFont.h"

#include "CodePage437.h"

#include <algorithm>
#include <optional>
#include <utility>

namespace {

// Where a font lacks a character's own glyph, one that looks the same: the fonts
// draw the PC's pointers as the triangles ▶ and ◀.
constexpr std::pair<char32_t, char32_t> lookAlikes[] = {
    {U'\u25BA', U'\u25B6'}, // ►
    {U'\u25C4', U'\u25C0'}, // ◄
    {U'\u00A0', U' '},      // no-break space
};

std::optional<int> glyphIn(const PsfFont& font, char32_t character)
{
    // The substitute is looked for in the same font, so a look-alike in an earlier font beats the
    // true character in a later one. That keeps the style of the preferred font.
    if (const auto glyph = font.glyphFor(character)) {
        return glyph;
    }
    for (const auto& [wanted, alike] : lookAlikes) {
        if (wanted == character) {
            return font.glyphFor(alike);
        }
    }
    return std::nullopt;
}

} // namespace

ScreenFont screenFontFrom(std::span<const PsfFont> fonts)
{
    ScreenFont screenFont;
    for (int byte = 0; byte < 256; ++byte) {
        const auto character = static_cast<std::uint8_t>(byte);
        // NUL is a blank cell, whatever a font draws for U+0000.
        if (character == 0) {
            // Its glyph stays all zero, and it is not listed as missing.
            continue;
        }
        bool found = false;
        for (const PsfFont& font : fonts) {
            // The copy below relies on this check: 8 pixels make (8 + 7) / 8 = 1 byte a row, so 16
            // rows are exactly the 16 bytes of a Glyph.
            if (font.width != ScreenFont::glyphWidth || font.height != ScreenFont::glyphHeight) {
                continue;
            }
            if (const auto glyph = glyphIn(font, CodePage437::unicode[character])) {
                const std::span<const std::uint8_t> rows = font.glyph(*glyph);
                std::copy(rows.begin(), rows.end(), screenFont.glyphs[character].begin());
                found = true;
                break;
            }
        }
        if (!found) {
            screenFont.missing.push_back(character);
        }
    }
    return screenFont;
}
