#include "TerminalRenderer.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace {

using Console::attributeFor;
using Console::CursorShape;

TerminalCapabilities capabilitiesWith(ColorMode mode)
{
    TerminalCapabilities capabilities;
    capabilities.colorMode = mode;
    capabilities.cursorStyle = CursorStyle::decscusr;
    return capabilities;
}

void write(Console::Page& page, int row, int column, std::string_view text, std::uint8_t attribute)
{
    for (const char character : text) {
        page.cell(row, column++) = Console::Cell{static_cast<std::uint8_t>(character), attribute};
    }
}

std::size_t count(const std::string& text, std::string_view part)
{
    std::size_t found = 0;
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
        ++found;
    }
    return found;
}

TEST(TerminalRendererTest, FirstFrameClearsAndWritesEveryCellThenNothingIsLeftToWrite)
{
    const TerminalCapabilities capabilities = capabilitiesWith(ColorMode::sixteen);
    Frame frame;
    write(frame.page, 1, 14, "Tallyrex", attributeFor(14, 0));

    const std::string first = renderFrame(std::nullopt, frame, capabilities);

    EXPECT_EQ(first.rfind("\x1b[0m\x1b[H\x1b[2J", 0), 0u);
    EXPECT_NE(first.find("\x1b[0;93;40mTallyrex"), std::string::npos);
    EXPECT_EQ(count(first, " "), 80u * 25u - 8u); // every blank written, in black
    EXPECT_TRUE(first.ends_with(capabilities.hideCursor));
    EXPECT_EQ(renderFrame(frame, frame, capabilities), "");
}

TEST(TerminalRendererTest, OneChangedCellWritesAHandfulOfBytes)
{
    const TerminalCapabilities capabilities = capabilitiesWith(ColorMode::sixteen);
    const Frame before;
    Frame after = before;
    after.page.cell(5, 17) = Console::Cell{'X', attributeFor(14, 0)};

    // CUP to the cell, one SGR, the character.
    EXPECT_EQ(renderFrame(before, after, capabilities), "\x1b[5;17H\x1b[0;93;40mX");
}

TEST(TerminalRendererTest, ChangedLineIsWrittenWithoutTouchingOtherRows)
{
    const TerminalCapabilities capabilities = capabilitiesWith(ColorMode::sixteen);
    const Frame before;
    Frame after = before;
    write(after.page, 6, 12, "Next Calculation: ", attributeFor(6, 0));
    write(after.page, 6, 46, "36.00000", attributeFor(4, 0));

    const std::string bytes = renderFrame(before, after, capabilities);

    EXPECT_EQ(bytes, "\x1b[6;12H\x1b[0;33;40mNext Calculation: \x1b[6;46H\x1b[0;31;40m36.00000");
}

struct ColourCase {
    ColorMode mode;
    int foreground;
    int background;
    const char* sgr;
};

void PrintTo(const ColourCase& colour, std::ostream* out)
{
    constexpr const char* modes[] = {"monochrome", "eight", "sixteen", "trueColor"};
    *out << modes[static_cast<int>(colour.mode)] << " " << colour.foreground << " on " << colour.background;
}

class TerminalRendererColourTest : public testing::TestWithParam<ColourCase> {};

TEST_P(TerminalRendererColourTest, WritesThePensSgr)
{
    const ColourCase& colour = GetParam();
    const Frame before;
    Frame after = before;
    after.page.cell(1, 1) = Console::Cell{'A', attributeFor(colour.foreground, colour.background)};

    EXPECT_EQ(renderFrame(before, after, capabilitiesWith(colour.mode)), std::string("\x1b[1;1H") + colour.sgr + "A");
}

// The PC's colour numbers put blue first, ANSI's red; a background of 8 to 15
// shows as that colour minus 8, never bright.
INSTANTIATE_TEST_SUITE_P(
    Modes, TerminalRendererColourTest,
    testing::Values(ColourCase{ColorMode::sixteen, 14, 4, "\x1b[0;93;41m"},
                    ColourCase{ColorMode::sixteen, 1, 0, "\x1b[0;34;40m"},
                    ColourCase{ColorMode::sixteen, 15, 12, "\x1b[0;97;41m"},
                    ColourCase{ColorMode::sixteen, 8, 3, "\x1b[0;90;46m"},
                    ColourCase{ColorMode::eight, 14, 4, "\x1b[0;1;33;41m"},
                    ColourCase{ColorMode::eight, 6, 1, "\x1b[0;33;44m"},
                    ColourCase{ColorMode::eight, 9, 0, "\x1b[0;1;34;40m"},
                    ColourCase{ColorMode::trueColor, 14, 4, "\x1b[0;38;2;255;255;85;48;2;170;0;0m"},
                    ColourCase{ColorMode::trueColor, 6, 15, "\x1b[0;38;2;170;85;0;48;2;170;170;170m"},
                    ColourCase{ColorMode::trueColor, 8, 1, "\x1b[0;38;2;85;85;85;48;2;0;0;170m"},
                    ColourCase{ColorMode::monochrome, 12, 0, "\x1b[0;1m"},
                    ColourCase{ColorMode::monochrome, 7, 1, "\x1b[0m"}));

TEST(TerminalRendererTest, BlinkingCellsAloneTurnToTheirBackgroundAndBack)
{
    const TerminalCapabilities capabilities = capabilitiesWith(ColorMode::sixteen);
    Frame visible;
    write(visible.page, 6, 12, "Printing!", attributeFor(21, 0)); // magenta + 16: blinking
    write(visible.page, 6, 30, "still", attributeFor(14, 0));
    Frame hidden = visible;
    hidden.blinkVisible = false;

    EXPECT_EQ(renderFrame(visible, hidden, capabilities), "\x1b[6;12H\x1b[0;30;40mPrinting!");
    EXPECT_EQ(renderFrame(hidden, visible, capabilities), "\x1b[6;12H\x1b[0;35;40mPrinting!");
    EXPECT_TRUE(hasBlinkingCells(visible.page));
    EXPECT_FALSE(hasBlinkingCells(Console::Page{}));
}

TEST(TerminalRendererTest, BlinkingWithoutColoursBlanksTheText)
{
    Frame visible;
    write(visible.page, 1, 1, "Hi", attributeFor(21, 0));
    Frame hidden = visible;
    hidden.blinkVisible = false;

    EXPECT_EQ(renderFrame(visible, hidden, capabilitiesWith(ColorMode::monochrome)), "\x1b[1;1H\x1b[0m  ");
}

TEST(TerminalRendererTest, CursorShowsOnlyWhileALineIsReadInTheShapeOfTheMode)
{
    const TerminalCapabilities capabilities = capabilitiesWith(ColorMode::sixteen);
    Frame hidden;
    hidden.page.cursorRow = 6;
    hidden.page.cursorColumn = 29;
    Frame underline = hidden;
    underline.cursor = CursorShape::underline;
    Frame block = underline;
    block.cursor = CursorShape::block;
    Frame pending = block;
    pending.page.cursorColumn = Console::pendingColumn;

    EXPECT_EQ(renderFrame(hidden, underline, capabilities), "\x1b[6;29H" + capabilities.normalCursor + "\x1b[4 q");
    EXPECT_EQ(renderFrame(underline, block, capabilities), "\x1b[6;29H\x1b[2 q");
    EXPECT_EQ(renderFrame(block, pending, capabilities), "\x1b[6;80H");
    EXPECT_EQ(renderFrame(block, hidden, capabilities), capabilities.hideCursor);

    TerminalCapabilities linux = capabilities;
    linux.cursorStyle = CursorStyle::linuxConsole;
    EXPECT_EQ(renderFrame(hidden, block, linux), "\x1b[6;29H" + linux.normalCursor + "\x1b[?4c");
    TerminalCapabilities fixed = capabilities;
    fixed.cursorStyle = CursorStyle::fixed;
    EXPECT_EQ(renderFrame(hidden, block, fixed), "\x1b[6;29H" + fixed.normalCursor);
}

TEST(TerminalRendererTest, CursorGoesBackAfterCellsAreWritten)
{
    const TerminalCapabilities capabilities = capabilitiesWith(ColorMode::sixteen);
    Frame before;
    before.cursor = CursorShape::underline;
    before.page.cursorRow = 6;
    before.page.cursorColumn = 30;
    Frame after = before;
    after.page.cell(6, 29) = Console::Cell{'7', attributeFor(14, 0)};

    EXPECT_EQ(renderFrame(before, after, capabilities), "\x1b[6;29H\x1b[0;93;40m7\x1b[6;30H");
}

TEST(TerminalRendererTest, GlyphsOutsideAsciiAreFollowedByACursorMove)
{
    // Until the width probe answers a glyph may take two columns: the next cell is
    // placed rather than assumed.
    const TerminalCapabilities capabilities = capabilitiesWith(ColorMode::sixteen);
    const Frame before;
    Frame after = before;
    write(after.page, 1, 14, "\xF1T", attributeFor(14, 0));

    EXPECT_EQ(renderFrame(before, after, capabilities), "\x1b[1;14H\x1b[0;93;40m\xC2\xB1\x1b[1;15HT");
}

TEST(TerminalRendererTest, StandInsKeepEveryColumnWhereGlyphsWouldBeWide)
{
    TerminalCapabilities wide = capabilitiesWith(ColorMode::sixteen);
    wide.wideAmbiguous = true;
    TerminalCapabilities ascii = capabilitiesWith(ColorMode::sixteen);
    ascii.utf8 = false;
    const Frame before;
    Frame after = before;
    write(after.page, 1, 1, "\xF1 Tallyrex \xF1 \xAF\xC4\xC4\x80", attributeFor(14, 0));

    // "»" and "Ç" are not ambiguous: they keep their glyphs.
    EXPECT_EQ(renderFrame(before, after, wide), "\x1b[1;1H\x1b[0;93;40m+ Tallyrex + \xC2\xBB\x1b[1;15H--\xC3\x87");
    EXPECT_EQ(renderFrame(before, after, ascii), "\x1b[1;1H\x1b[0;93;40m+ Tallyrex + >--C");
}

TEST(TerminalRendererTest, SizeNoticeFitsTheWindow)
{
    const TerminalCapabilities capabilities = capabilitiesWith(ColorMode::sixteen);
    const std::string clear = capabilities.hideCursor + "\x1b[0m\x1b[H\x1b[2J";

    EXPECT_EQ(renderSizeNotice(60, 20, capabilities), clear + "Please enlarge the window to 80x25 or more (now 60x20).");
    EXPECT_EQ(renderSizeNotice(20, 5, capabilities), clear + "Please enlarge the w");
}

} // namespace
