#pragma once

#include <cstdint>
#include <string>

// How a cell's code page 437 character is drawn on a terminal: as its Unicode glyph
// in UTF-8, or as a one-column ASCII stand-in where the glyph cannot be shown in a
// single column.
namespace TerminalGlyphs {

// The ASCII character that looks most like the glyph; printable ASCII is itself.
char asciiStandIn(std::uint8_t character);

// The glyph is East Asian ambiguous-width: terminals set up for CJK text draw it two
// columns wide.
bool hasAmbiguousWidth(std::uint8_t character);

// Appends what draws the character in one column: in UTF-8 the glyph, unless the
// terminal draws ambiguous-width glyphs wide; otherwise ASCII. NUL is a blank.
void appendGlyph(std::string& out, std::uint8_t character, bool utf8, bool wideAmbiguous);

} // namespace TerminalGlyphs
