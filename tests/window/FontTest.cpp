/*
 * Builds small PSF console fonts in memory and checks that they are parsed, read from disk and
 * combined into the screen's 256 glyphs. The two builders write the header, glyph rows and Unicode
 * table of each PSF version, with row values that tell the glyphs apart. The file tests write such
 * fonts to a temporary directory and name them in TALLYREX_FONTS, which loadScreenFont searches in
 * order. The last test leaves that variable alone and needs the fonts installed on the system.
 */
#include "CodePage437.h"
#include "ProgramSession.h"
#include "PsfFont.h"
#include "ScreenFont.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

// A glyph whose rows say which glyph it is: row r of glyph g is g + r.
std::uint8_t rowOf(int glyph, int row) { return static_cast<std::uint8_t>(glyph + row); }

// PSF stores its numbers low byte first, so 0x2500 becomes 00 25. Values above 0xFFFF lose their
// upper bits, so version 1 tables can hold only characters up to U+FFFF.
void add16(Bytes& bytes, unsigned value)
{
    bytes.push_back(static_cast<std::uint8_t>(value & 0xFF));
    bytes.push_back(static_cast<std::uint8_t>(value >> 8));
}

// Low byte first as well: 32 becomes 20 00 00 00 in hexadecimal.
void add32(Bytes& bytes, std::uint32_t value)
{
    for (int shift = 0; shift < 32; shift += 8) {
        bytes.push_back(static_cast<std::uint8_t>(value >> shift));
    }
}

// Goes through a string because appendUtf8 extends one; a character takes one to four bytes, '€'
// for instance three.
void addUtf8(Bytes& bytes, char32_t character)
{
    std::string text;
    CodePage437::appendUtf8(text, character);
    bytes.insert(bytes.end(), text.begin(), text.end());
}

// Each glyph's characters; a list after a zero is a sequence (a base character with
// a combining one), which a cell never shows.
using Table = std::vector<std::vector<char32_t>>;

// Version 1 glyphs are 8 pixels wide, so one byte is one row and the height is also the glyph's
// size in bytes. The table may be shorter than the glyph count; glyphs beyond it get an empty
// list.
Bytes psf1(int glyphCount, int height, const Table& table)
{
    // The two magic bytes, then the mode: 0x02 announces a Unicode table and 0x01 means 512 glyphs
    // instead of 256. A count other than those two would not match the header.
    Bytes bytes{0x36, 0x04, static_cast<std::uint8_t>(0x02 | (glyphCount == 512 ? 0x01 : 0)),
                static_cast<std::uint8_t>(height)};
    for (int glyph = 0; glyph < glyphCount; ++glyph) {
        for (int row = 0; row < height; ++row) {
            bytes.push_back(rowOf(glyph, row));
        }
    }
    for (int glyph = 0; glyph < glyphCount; ++glyph) {
        if (static_cast<std::size_t>(glyph) < table.size()) {
            for (const char32_t character : table[static_cast<std::size_t>(glyph)]) {
                // The zero in a Table stands for the marker that starts a sequence, 0xFFFE in
                // version 1.
                add16(bytes, character == 0 ? 0xFFFE : static_cast<unsigned>(character));
            }
        }
        // Written for every glyph, listed or not: the reader counts these end marks to know which
        // glyph a list belongs to.
        add16(bytes, 0xFFFF);
    }
    return bytes;
}

// Version 2 states its sizes in a header of eight 32-bit fields and keeps its table in UTF-8. Any
// glyph count and width can be built.
Bytes psf2(int glyphCount, int width, int height, const Table& table)
{
    // Rows are padded to whole bytes: a width of 12 takes 2 bytes, so 24 rows take 48.
    const int bytesPerGlyph = (width + 7) / 8 * height;
    Bytes bytes{0x72, 0xB5, 0x4A, 0x86};
    // The fields after the magic are the version, the header's length of 32 bytes, and the flags,
    // where 1 announces a Unicode table.
    add32(bytes, 0);
    add32(bytes, 32);
    add32(bytes, 1);
    add32(bytes, static_cast<std::uint32_t>(glyphCount));
    // This field starts at byte 20; the test of damaged fonts overwrites it there.
    add32(bytes, static_cast<std::uint32_t>(bytesPerGlyph));
    add32(bytes, static_cast<std::uint32_t>(height));
    add32(bytes, static_cast<std::uint32_t>(width));
    for (int glyph = 0; glyph < glyphCount; ++glyph) {
        for (int i = 0; i < bytesPerGlyph; ++i) {
            bytes.push_back(rowOf(glyph, i));
        }
    }
    for (int glyph = 0; glyph < glyphCount; ++glyph) {
        if (static_cast<std::size_t>(glyph) < table.size()) {
            for (const char32_t character : table[static_cast<std::size_t>(glyph)]) {
                if (character == 0) {
                    // 0xFE starts a sequence and 0xFF ends a glyph's list. Neither byte can occur
                    // in UTF-8, so the markers cannot be mistaken for text.
                    bytes.push_back(0xFE);
                } else {
                    addUtf8(bytes, character);
                }
            }
        }
        bytes.push_back(0xFF);
    }
    return bytes;
}

// Glyph 1 draws ☺, glyph 2 'A' and Greek capital alpha, glyph 3 only 'e' with an
// acute accent as a sequence, glyph 4 '─', glyph 5 '€' (no code page 437 character).
Table sampleTable() { return {{}, {U'☺'}, {U'A', U'Α'}, {0, U'e', U'\u0301'}, {U'─'}, {U'€'}}; }

// Two characters may share a glyph, as 'A' and Alpha do here. Rows 0 and 15 are both checked so
// that a shift in where the glyphs begin or end shows.
TEST(PsfFont, ReadsVersionOneWithItsUnicodeTable)
{
    const auto font = parsePsf(psf1(256, 16, sampleTable()));
    ASSERT_TRUE(font);
    EXPECT_EQ(font->width, 8);
    EXPECT_EQ(font->height, 16);
    EXPECT_EQ(font->glyphCount, 256);
    EXPECT_EQ(font->glyphFor(U'☺'), 1);
    EXPECT_EQ(font->glyphFor(U'A'), 2);
    EXPECT_EQ(font->glyphFor(U'Α'), 2);
    EXPECT_EQ(font->glyphFor(U'e'), std::nullopt) << "a sequence is no character of its own";
    EXPECT_EQ(font->glyphFor(U'─'), 4);
    EXPECT_EQ(font->glyph(4)[0], rowOf(4, 0));
    EXPECT_EQ(font->glyph(4)[15], rowOf(4, 15));
}

TEST(PsfFont, ReadsVersionOneWith512Glyphs)
{
    Table table(300);
    // An index above 255 shows that the glyph number is not cut to a byte.
    table[299] = {U'Ω'};
    const auto font = parsePsf(psf1(512, 16, table));
    ASSERT_TRUE(font);
    EXPECT_EQ(font->glyphCount, 512);
    EXPECT_EQ(font->glyphFor(U'Ω'), 299);
    // The row pattern wraps at 256: 299 + 3 is 302, stored as 46. Glyph 43 has the same rows, so
    // it is the lookup before this that tells the two apart.
    EXPECT_EQ(font->glyph(299)[3], rowOf(299, 3));
}

TEST(PsfFont, ReadsVersionTwoWithUtf8TableAndWideGlyphs)
{
    const auto font = parsePsf(psf2(6, 8, 16, sampleTable()));
    ASSERT_TRUE(font);
    EXPECT_EQ(font->glyphFor(U'Α'), 2);
    EXPECT_EQ(font->glyphFor(U'€'), 5);
    EXPECT_EQ(font->glyphFor(U'e'), std::nullopt);
    EXPECT_EQ(font->glyph(5)[7], rowOf(5, 7));

    // Twelve pixels need a second byte in each row, which an 8-pixel font cannot show.
    const auto wide = parsePsf(psf2(6, 12, 24, sampleTable()));
    ASSERT_TRUE(wide);
    EXPECT_EQ(wide->bytesPerRow(), 2);
    EXPECT_EQ(wide->glyph(4).size(), 48u);
}

// Each damaged font differs from a good one in a single respect, so a refusal points to that one
// check. No bytes at all must be refused too, without reading a header.
TEST(PsfFont, RefusesWhatIsNoWholeFont)
{
    Bytes noTable = psf1(256, 16, sampleTable());
    // Clears the mode byte's table flag. Without a table no glyph can be found by its character.
    noTable[2] = 0x00;
    Bytes cutGlyphs = psf1(256, 16, sampleTable());
    // Keeps the 4 header bytes and 100 of the 256 glyphs the header promises.
    cutGlyphs.resize(4 + 100 * 16);
    Bytes cutTable = psf2(6, 8, 16, sampleTable());
    cutTable.pop_back(); // the last glyph's end is missing
    Bytes badSize = psf2(6, 8, 16, sampleTable());
    badSize[20] = 99; // bytes per glyph that do not fit width and height
    const Bytes notFont{'P', 'K', 3, 4, 0, 0, 0, 0};
    for (const Bytes& bytes : {noTable, cutGlyphs, cutTable, badSize, notFont, Bytes{}}) {
        EXPECT_FALSE(parsePsf(bytes)) << bytes.size() << " bytes";
    }
}

class FontFileTest : public testing::Test {
protected:
    // Returns the path even after a failure, because an ASSERT macro cannot be used in a function
    // that returns a value.
    std::string write(const std::string& name, const Bytes& bytes, bool compressed)
    {
        std::string path = directory.path() + "/" + name;
        if (compressed) {
            gzFile file = gzopen(path.c_str(), "wb");
            if (file == nullptr) {
                ADD_FAILURE() << "cannot write " << path;
                return path;
            }
            EXPECT_EQ(gzwrite(file, bytes.data(), static_cast<unsigned>(bytes.size())), static_cast<int>(bytes.size()));
            // Closing writes out what zlib still buffers, so an error can appear only here.
            EXPECT_EQ(gzclose(file), Z_OK);
        } else {
            // The temporary stream is closed at the end of this statement, so the file is complete
            // before its path is used.
            std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                        static_cast<std::streamsize>(bytes.size()));
        }
        return path;
    }

    // The environment belongs to the whole process; left set, the variable would send later tests
    // to this test's directory.
    void TearDown() override { unsetenv("TALLYREX_FONTS"); }

    ProgramSession::TemporaryDirectory directory;
};

TEST_F(FontFileTest, ReadsCompressedAndPlainFiles)
{
    const Bytes font = psf1(256, 16, sampleTable());
    for (const bool compressed : {true, false}) {
        const auto read = readPsfFile(write(compressed ? "font.psf.gz" : "font.psf", font, compressed));
        ASSERT_TRUE(read) << compressed;
        EXPECT_EQ(read->glyphFor(U'A'), 2);
    }
    EXPECT_FALSE(readPsfFile(directory.path() + "/missing.psf.gz"));
}

TEST_F(FontFileTest, EachByteFromTheFirstFontThatDrawsIt)
{
    // The first font has ☺ and 'A'; the second (psf2) has 'A', '─' and ► drawn as ▶.
    const Table second{{}, {}, {U'A'}, {}, {U'─'}, {U'▶'}};
    // Only the 8x14 font has ±, so the byte 0xF1 shows whether a font of the wrong height was
    // used.
    const Table tooLarge{{}, {}, {}, {}, {}, {}, {U'±'}};
    // The list also holds an empty entry and a missing file, and neither may end the search.
    // setenv copies the text, so the temporary string may go afterwards.
    setenv("TALLYREX_FONTS",
           (write("first.psf.gz", psf1(256, 16, sampleTable()), true) + ":" +
            write("large.psf", psf2(8, 8, 14, tooLarge), false) + "::" + write("second.psf", psf2(8, 8, 16, second), false) +
            ":" + directory.path() + "/missing.psf")
               .c_str(),
           1);
    const ScreenFontLoad load = loadScreenFont();
    ASSERT_EQ(load.problem, "");
    EXPECT_EQ(load.filesRead.size(), 2u) << "the 8x14 font and the missing one are passed over";
    const ScreenFont& font = load.font;
    EXPECT_EQ(font.glyph(0x01)[0], rowOf(1, 0));
    EXPECT_EQ(font.glyph('A')[5], rowOf(2, 5)) << "the first font's";
    EXPECT_EQ(font.glyph(0xC4)[5], rowOf(4, 5)) << "the first font's";
    // Byte 0x10 stands for ►, which neither font has; the similar ▶ is accepted in its place. It
    // is glyph 5 of the second font, so row 5 is 10.
    EXPECT_EQ(font.glyph(0x10)[5], rowOf(5, 5)) << "► from the second font's ▶";
    EXPECT_EQ(font.glyph(0xF1), ScreenFont::Glyph{}) << "± is in no font of 8x16";
    EXPECT_EQ(font.glyph(0x00), ScreenFont::Glyph{});
    // A byte without a glyph stays blank and is also listed as missing, so a caller can tell it
    // from one that is meant to be blank.
    EXPECT_NE(std::find(font.missing.begin(), font.missing.end(), 0xF1), font.missing.end());
}

TEST_F(FontFileTest, NoFontAtAllIsAProblem)
{
    setenv("TALLYREX_FONTS", (directory.path() + "/missing.psf.gz").c_str(), 1);
    EXPECT_NE(loadScreenFont().problem, "");
}

// The fonts Debian ships (console-setup-linux, psf-unifont), as the window finds them.
TEST(SystemFont, DrawsEveryByteOfCodePage437)
{
    const ScreenFontLoad load = loadScreenFont();
    ASSERT_EQ(load.problem, "") << "apt-get install console-setup-linux psf-unifont";
    ASSERT_FALSE(load.filesRead.empty());
    EXPECT_NE(load.filesRead.front().find("VGA16"), std::string::npos) << load.filesRead.front();
    EXPECT_TRUE(load.font.missing.empty()) << load.font.missing.size() << " bytes without a glyph";
    const ScreenFont& font = load.font;
    // A glyph is 16 bytes, one per row, with the leftmost pixel in the highest bit: 0xF0 is the
    // left half, and rows 8 to 15 are the lower half.
    for (int line = 0; line < 16; ++line) {
        const auto at = static_cast<std::size_t>(line);
        EXPECT_EQ(font.glyph(' ')[at], 0) << line;
        EXPECT_EQ(font.glyph(0xDB)[at], 0xFF) << "full block, line " << line;
        EXPECT_EQ(font.glyph(0xDC)[at], line >= 8 ? 0xFF : 0) << "lower half block, line " << line;
        EXPECT_EQ(font.glyph(0xDD)[at], 0xF0) << "left half block, line " << line;
    }
    // The line's height and thickness are left to the font, but each row must be full or empty, or
    // the line would break between neighbouring cells.
    int fullLines = 0;
    for (const std::uint8_t bits : font.glyph(0xC4)) {
        EXPECT_TRUE(bits == 0 || bits == 0xFF);
        fullLines += bits == 0xFF ? 1 : 0;
    }
    EXPECT_GE(fullLines, 1) << "─ is a line across the whole glyph";
}

} // namespace
