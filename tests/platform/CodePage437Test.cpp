/*
 * Checks the code page 437 table in both directions and the UTF-8 made from it. Glyph lookup is
 * tested over the 256 bytes, on picked characters and on characters that must find no byte. The
 * last test joins the output side to the input side: the UTF-8 written for a cell goes through
 * TerminalInput and must come back as the same byte.
 */
#include "CodePage437.h"
#include "TerminalInput.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(CodePage437, EveryByteRoundTripsThroughItsGlyph)
{
    // The counter is an int because a std::uint8_t would wrap from 255 to 0 and the loop would
    // never end. The round trip also needs 256 different glyphs: if two bytes shared one, the
    // lookup could give back only one of them.
    for (int byte = 0; byte < 256; ++byte) {
        const char32_t glyph = CodePage437::unicode[static_cast<std::size_t>(byte)];
        EXPECT_EQ(CodePage437::fromUnicode(glyph), byte) << "byte " << byte;
    }
}

TEST(CodePage437, KnowsTheCalculatorsCharactersAndTheBoxes)
{
    struct Glyph {
        char32_t unicode;
        std::uint8_t byte;
    };
    const Glyph glyphs[] = {
        {U'±', 0xF1}, {U'»', 0xAF}, {U'─', 0xC4}, {U'│', 0xB3}, {U'┌', 0xDA}, {U'┐', 0xBF},
        {U'└', 0xC0}, {U'┘', 0xD9}, {U'┼', 0xC5}, {U'═', 0xCD}, {U'║', 0xBA}, {U'╔', 0xC9},
        {U'╝', 0xBC}, {U'╬', 0xCE}, {U'█', 0xDB}, {U'░', 0xB0}, {U'A', 0x41}, {U' ', 0x20},
    };
    for (const Glyph& glyph : glyphs) {
        EXPECT_EQ(CodePage437::fromUnicode(glyph.unicode), glyph.byte) << "U+" << std::hex
                                                                       << static_cast<int>(glyph.unicode);
    }
}

TEST(CodePage437, HasNoByteForOtherCharacters)
{
    // U+0080 would fit in a byte, so its refusal shows that the lookup goes by glyph and not by
    // value. 0x110000 is one past the last Unicode code point, which no character literal can
    // name, hence the plain number.
    for (const char32_t character : {U'€', U'\u0080', U'\uFFFD', U'\U0001F600', U'\u00C0', char32_t{0x110000}}) {
        EXPECT_EQ(CodePage437::fromUnicode(character), std::nullopt) << static_cast<int>(character);
    }
}

TEST(CodePage437, WritesCellsAsUtf8)
{
    EXPECT_EQ(CodePage437::toUtf8('A'), "A");
    EXPECT_EQ(CodePage437::toUtf8(0xF1), "\xc2\xb1");
    EXPECT_EQ(CodePage437::toUtf8(0xAF), "\xc2\xbb");
    EXPECT_EQ(CodePage437::toUtf8(0xC4), "\xe2\x94\x80");
    EXPECT_EQ(CodePage437::toUtf8(0x01), "\xe2\x98\xba"); // a control byte shows its glyph, never itself
    EXPECT_EQ(CodePage437::toUtf8(0x00), " ");
}

TEST(CodePage437, WritesFourByteUtf8)
{
    std::string text;
    CodePage437::appendUtf8(text, U'\U0001F600');
    EXPECT_EQ(text, "\xf0\x9f\x98\x80");
}

// What the screen writes out, typed back in, is the same character again.
TEST(CodePage437, EveryUpperByteTypedAsItsUtf8IsThatByte)
{
    // The lower half is left out because the glyphs of the control bytes are not taken as typed
    // characters: U+263A, written for byte 0x01, decodes to an unusable key.
    for (int byte = 0x80; byte < 256; ++byte) {
        TerminalInput decoder;
        decoder.feed(CodePage437::toUtf8(static_cast<std::uint8_t>(byte)), {});
        EXPECT_EQ(decoder.nextKey(), Console::characterKey(static_cast<std::uint8_t>(byte))) << "byte " << byte;
        // The count after one key is taken shows that the two or three UTF-8 bytes gave a single
        // key.
        EXPECT_EQ(decoder.keyCount(), 0u);
    }
}

} // namespace
