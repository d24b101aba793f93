/*
 * Turns one character byte into output by two routes: table lookups that give a single ASCII byte,
 * or a UTF-8 encoding of its Unicode code point. The tables are constant and nothing else is kept
 * between calls, so the order of calls does not matter.
 */
#include "TerminalGlyphs.h"

#include "CodePage437.h"

#include <array>
#include <string_view>

namespace TerminalGlyphs {

namespace {

// 0x00 to 0x1F, then 0x80 to 0xFF; 0x7F, the house, stands as "^".
constexpr std::string_view controlStandIns = " @@*****#o#oodd*><|!PS-|^v><L-^v";
constexpr std::string_view upperStandIns = "CueaaaaceeeiiiAA"
                                           "EaAooouuyOUcLYPf"
                                           "aiounNao?--%%!<>"
                                           ".:#|++++++|+++++"
                                           "++++-++++++++=++"
                                           "+++++++++++#####"
                                           "aBGnEoutOOOd8oen"
                                           "=+><||/~o..vn2# ";
// The lookups below are not bounds-checked, so a string one character short would be read past its
// end; this stops the build instead.
static_assert(controlStandIns.size() == 0x20 && upperStandIns.size() == 0x80);

// The code page 437 bytes whose glyphs Unicode's East Asian Width gives as ambiguous.
constexpr std::uint8_t ambiguousWidth[] = {
    0x03, 0x05, 0x06, 0x07, 0x09, 0x0B, 0x0C, 0x0D, 0x12, 0x14, 0x15, 0x18, 0x19, 0x1A, 0x1B, 0x1C,
    0x1D, 0x1E, 0x1F, 0x81, 0x82, 0x85, 0x88, 0x8A, 0x8D, 0x91, 0x92, 0x95, 0x97, 0xA0, 0xA1, 0xA2,
    0xA3, 0xA6, 0xA7, 0xA8, 0xAB, 0xAC, 0xAD, 0xB1, 0xB2, 0xB3, 0xB4, 0xB5, 0xB6, 0xB7, 0xB8, 0xB9,
    0xBA, 0xBB, 0xBC, 0xBD, 0xBE, 0xBF, 0xC0, 0xC1, 0xC2, 0xC3, 0xC4, 0xC5, 0xC6, 0xC7, 0xC8, 0xC9,
    0xCA, 0xCB, 0xCC, 0xCD, 0xCE, 0xCF, 0xD0, 0xD1, 0xD2, 0xD3, 0xD4, 0xD5, 0xD6, 0xD7, 0xD8, 0xD9,
    0xDA, 0xDB, 0xDC, 0xDD, 0xDF, 0xE0, 0xE1, 0xE2, 0xE3, 0xE4, 0xE5, 0xE7, 0xE8, 0xE9, 0xEA, 0xEB,
    0xEC, 0xED, 0xEE, 0xEF, 0xF0, 0xF1, 0xF2, 0xF3, 0xF6, 0xF7, 0xF8, 0xFA, 0xFB, 0xFC, 0xFD, 0xFE,
};

// Built at compile time with an entry for each byte value, so a lookup needs neither a search nor
// a range check, and the list above may stand in any order.
constexpr std::array<bool, 256> ambiguousTable = [] {
    std::array<bool, 256> table{};
    for (const std::uint8_t character : ambiguousWidth) {
        table[character] = true;
    }
    return table;
}();

} // namespace

char asciiStandIn(std::uint8_t character)
{
    if (character < 0x20) {
        return controlStandIns[character];
    }
    if (character == 0x7F) {
        return '^';
    }
    if (character >= 0x80) {
        return upperStandIns[character - 0x80u];
    }
    return static_cast<char>(character);
}

bool hasAmbiguousWidth(std::uint8_t character) { return ambiguousTable[character]; }

void appendGlyph(std::string& out, std::uint8_t character, bool utf8, bool wideAmbiguous)
{
    // 0x7F is left out because its glyph is not ASCII: it becomes '^' without UTF-8 and goes
    // through the Unicode table with it.
    const bool plainAscii = character >= 0x20 && character < 0x7F;
    if (plainAscii || !utf8 || (wideAmbiguous && hasAmbiguousWidth(character))) {
        out += asciiStandIn(character);
        return;
    }
    // NUL is replaced before the lookup, so the table's entry for 0 is never sent.
    CodePage437::appendUtf8(out, character == 0 ? U' ' : CodePage437::unicode[character]);
}

} // namespace TerminalGlyphs
