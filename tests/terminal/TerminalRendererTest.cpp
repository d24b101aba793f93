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

    // The erase paints in black; the cursor stands at home after it, and the text
    // changes only the pen's foreground.
    EXPECT_EQ(first.rfind("\x1b[0;37;40m\x1b[H\x1b[2J ", 0), 0u);
    EXPECT_NE(first.find(" \x1b[93mTallyrex"), std::string::npos);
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

    // The trailing blank looks as before; the second run changes the foreground alone.
    EXPECT_EQ(bytes, "\x1b[6;12H\x1b[0;33;40mNext Calculation:\x1b[6;46H\x1b[31m36.00000");
}

struct ColourCase {
    ColorMode mode;
    int foreground;
    int background;
    const char* sgr;
};

void PrintTo(const ColourCase& colour, std::ostream* out)
{
    constexpr const char* modes[] = {"monochrome", "eight", "sixteen", "indexed256", "trueColor"};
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
                    ColourCase{ColorMode::indexed256, 14, 4, "\x1b[0;38;5;227;48;5;124m"},
                    ColourCase{ColorMode::indexed256, 6, 7, "\x1b[0;38;5;130;48;5;248m"},
                    ColourCase{ColorMode::indexed256, 8, 0, "\x1b[0;38;5;240;48;5;16m"},
                    ColourCase{ColorMode::trueColor, 14, 4, "\x1b[0;38;2;255;255;85;48;2;170;0;0m"},
                    ColourCase{ColorMode::trueColor, 6, 15, "\x1b[0;38;2;170;85;0;48;2;170;170;170m"},
                    ColourCase{ColorMode::trueColor, 8, 1, "\x1b[0;38;2;85;85;85;48;2;0;0;170m"},
                    ColourCase{ColorMode::monochrome, 12, 0, "\x1b[0;1m"},
                    ColourCase{ColorMode::monochrome, 7, 1, "\x1b[0m"},
                    ColourCase{ColorMode::monochrome, 1, 7, "\x1b[0;7m"},
                    ColourCase{ColorMode::monochrome, 8, 7, "\x1b[0;7m"}));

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

TEST(TerminalRendererTest, CursorLeftAfterTheWrittenCellIsNotMovedAgain)
{
    const TerminalCapabilities capabilities = capabilitiesWith(ColorMode::sixteen);
    Frame before;
    before.cursor = CursorShape::underline;
    before.page.cursorRow = 6;
    before.page.cursorColumn = 30;
    Frame after = before;
    after.page.cell(6, 29) = Console::Cell{'7', attributeFor(14, 0)};

    EXPECT_EQ(renderFrame(before, after, capabilities), "\x1b[6;29H\x1b[0;93;40m7");
}

// A prompt waiting for its input at row 6, column 29, drawn by an earlier frame.
struct Prompt {
    Frame frame;
    TerminalState terminal;
};

Prompt promptAt(int row, int column, const TerminalCapabilities& capabilities)
{
    Prompt prompt;
    prompt.frame.cursor = CursorShape::underline;
    write(prompt.frame.page, row, 1, "Next Calculation:", attributeFor(14, 0));
    prompt.frame.page.cursorRow = row;
    prompt.frame.page.cursorColumn = column;
    renderFrame(std::nullopt, prompt.frame, capabilities, prompt.terminal);
    return prompt;
}

TEST(TerminalRendererTest, CarriedStateLetsAnEchoedCharacterAndABackspaceStandAlone)
{
    const TerminalCapabilities capabilities = capabilitiesWith(ColorMode::sixteen);
    Prompt prompt = promptAt(6, 29, capabilities);
    Frame typed = prompt.frame;
    typed.page.cell(6, 29) = Console::Cell{'1', attributeFor(14, 0)};
    typed.page.cursorColumn = 30;

    EXPECT_EQ(renderFrame(prompt.frame, typed, capabilities, prompt.terminal), "1");
    // BS back over the digit, a blank in the pen at hand, BS again.
    EXPECT_EQ(renderFrame(typed, prompt.frame, capabilities, prompt.terminal), "\b \b");
    EXPECT_EQ(prompt.terminal.cursorRow, 6);
    EXPECT_EQ(prompt.terminal.cursorColumn, 29);
}

TEST(TerminalRendererTest, StateMadeUnknownWritesTheFullFormAgain)
{
    const TerminalCapabilities capabilities = capabilitiesWith(ColorMode::sixteen);
    Prompt prompt = promptAt(6, 29, capabilities);
    Frame typed = prompt.frame;
    typed.page.cell(6, 29) = Console::Cell{'1', attributeFor(14, 0)};
    typed.page.cursorColumn = 30;

    prompt.terminal.forget();
    EXPECT_EQ(renderFrame(prompt.frame, typed, capabilities, prompt.terminal), "\x1b[6;29H\x1b[0;93;40m1");
    // With no previous frame the state is forgotten however it came.
    TerminalState stale{6, 29, Pen{14, 0}, false};
    EXPECT_EQ(renderFrame(std::nullopt, typed, capabilities, stale).rfind("\x1b[0;37;40m\x1b[H\x1b[2J ", 0), 0u);
}

struct PenCase {
    ColorMode mode;
    int foreground;
    int background;
    const char* sgr; // from yellow on black
};

class TerminalRendererPenChangeTest : public testing::TestWithParam<PenCase> {};

TEST_P(TerminalRendererPenChangeTest, ChangesOnlyWhatDiffers)
{
    const PenCase& change = GetParam();
    const TerminalCapabilities capabilities = capabilitiesWith(change.mode);
    Prompt prompt = promptAt(6, 29, capabilities);
    Frame typed = prompt.frame;
    typed.page.cell(6, 29) = Console::Cell{'1', attributeFor(change.foreground, change.background)};
    typed.page.cursorColumn = 30;

    EXPECT_EQ(renderFrame(prompt.frame, typed, capabilities, prompt.terminal), std::string(change.sgr) + "1");
}

// Bold and reverse video cannot be taken back alone everywhere: turning either off
// resets the pen.
INSTANTIATE_TEST_SUITE_P(
    Modes, TerminalRendererPenChangeTest,
    testing::Values(PenCase{ColorMode::sixteen, 4, 0, "\x1b[31m"}, PenCase{ColorMode::sixteen, 14, 1, "\x1b[44m"},
                    PenCase{ColorMode::sixteen, 15, 2, "\x1b[97;42m"}, PenCase{ColorMode::eight, 6, 0, "\x1b[0;33;40m"},
                    PenCase{ColorMode::eight, 9, 0, "\x1b[34m"}, PenCase{ColorMode::eight, 14, 1, "\x1b[44m"},
                    PenCase{ColorMode::trueColor, 15, 0, "\x1b[38;2;255;255;255m"},
                    PenCase{ColorMode::indexed256, 15, 0, "\x1b[38;5;231m"},
                    PenCase{ColorMode::indexed256, 14, 6, "\x1b[48;5;130m"},
                    PenCase{ColorMode::monochrome, 12, 3, ""}, PenCase{ColorMode::monochrome, 7, 0, "\x1b[0m"},
                    PenCase{ColorMode::monochrome, 1, 7, "\x1b[0;7m"}));

TEST(TerminalRendererTest, BlanksCompareByTheirBackgroundAlone)
{
    const TerminalCapabilities capabilities = capabilitiesWith(ColorMode::sixteen);
    Frame before;
    write(before.page, 3, 1, "   ", attributeFor(14, 0));
    Frame after;
    write(after.page, 3, 1, " ", attributeFor(2, 0));
    after.page.cell(3, 2) = Console::Cell{0, attributeFor(5, 0)};
    write(after.page, 3, 3, " ", attributeFor(21, 0)); // blinking
    after.blinkVisible = false;
    EXPECT_EQ(renderFrame(before, after, capabilities), "");

    write(after.page, 3, 2, " ", attributeFor(14, 1));
    EXPECT_EQ(renderFrame(before, after, capabilities), "\x1b[3;2H\x1b[0;37;44m ");
}

TEST(TerminalRendererTest, GlyphsOutsideAsciiFollowOneAnotherOnceTheirWidthIsKnown)
{
    const TerminalCapabilities capabilities = capabilitiesWith(ColorMode::sixteen);
    const Frame before;
    Frame after = before;
    write(after.page, 1, 14, "\xC4\xC4T", attributeFor(14, 0));
    TerminalState terminal;
    terminal.glyphWidthsKnown = true;

    EXPECT_EQ(renderFrame(before, after, capabilities, terminal), "\x1b[1;14H\x1b[0;93;40m\xE2\x94\x80\xE2\x94\x80T");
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
