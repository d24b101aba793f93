/*
 * Checks what appendGlyph writes for a code page 437 byte as UTF-8, as plain ASCII, and as UTF-8
 * where ambiguous-width characters take two columns. The first two tests cover the whole byte
 * range, the third samples both widths.
 */
#include "CodePage437.h"
#include "TerminalGlyphs.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string glyph(std::uint8_t character, bool utf8, bool wideAmbiguous)
{
    std::string out;
    TerminalGlyphs::appendGlyph(out, character, utf8, wideAmbiguous);
    return out;
}

TEST(TerminalGlyphsTest, EveryCharacterIsItsStandardGlyphInUtf8)
{
    // Byte 0 is left out because it is drawn as a space, checked below.
    for (int character = 1; character < 256; ++character) {
        std::string expected;
        CodePage437::appendUtf8(expected, CodePage437::unicode[static_cast<std::size_t>(character)]);
        EXPECT_EQ(glyph(static_cast<std::uint8_t>(character), true, false), expected) << "character " << character;
    }
    EXPECT_EQ(glyph(0, true, false), " ");
    // The loop's expectations come from the CodePage437 table; these literals do not depend on it.
    EXPECT_EQ(glyph(0x01, true, false), "\u263A");
    EXPECT_EQ(glyph(0x7F, true, false), "\u2302");
}

TEST(TerminalGlyphsTest, WithoutUtf8EveryCharacterIsOnePrintableAsciiByte)
{
    for (int character = 0; character < 256; ++character) {
        const std::string drawn = glyph(static_cast<std::uint8_t>(character), false, false);
        ASSERT_EQ(drawn.size(), 1u) << "character " << character;
        EXPECT_TRUE(drawn[0] >= 0x20 && drawn[0] < 0x7F) << "character " << character;
        if (character >= 0x20 && character < 0x7F) {
            EXPECT_EQ(drawn[0], character);
        }
    }
    EXPECT_EQ(glyph(0xF1, false, false), "+"); // ±
    EXPECT_EQ(glyph(0xAF, false, false), ">"); // »
    EXPECT_EQ(glyph(0xC4, false, false), "-"); // ─
    EXPECT_EQ(glyph(0x82, false, false), "e"); // é
}

// A glyph two columns wide would push the rest of its row one column right, so it gives way to
// ASCII.
TEST(TerminalGlyphsTest, WideAmbiguousTerminalsGetStandInsForTheAmbiguousGlyphsOnly)
{
    EXPECT_EQ(glyph(0xF1, true, true), "+");                // ± ambiguous
    EXPECT_EQ(glyph(0xC4, true, true), "-");                // ─ ambiguous
    EXPECT_EQ(glyph(0xB1, true, true), ":");                // ▒ ambiguous
    // Without UTF-8 this byte became ">"; here it stays U+00BB, as its width is certain.
    EXPECT_EQ(glyph(0xAF, true, true), "\xC2\xBB");         // » narrow
    EXPECT_EQ(glyph(0x80, true, true), "\xC3\x87");         // Ç narrow
    EXPECT_EQ(glyph(0x01, true, true), "\xE2\x98\xBA");     // ☺ narrow
    EXPECT_EQ(glyph('A', true, true), "A");
}

} // namespace
