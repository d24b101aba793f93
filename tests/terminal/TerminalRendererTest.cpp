#include "ScreenText.h"
#include "TerminalRenderer.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace {

using Console::attributeFor;
using Console::CursorShape;

// Other capabilities keep their defaults; tests that need more set them on the returned copy.
TerminalCapabilities capabilitiesWith(ColorMode mode)
{
    TerminalCapabilities capabilities;
    capabilities.colorMode = mode;
    capabilities.cursorStyle = CursorStyle::decscusr;
    return capabilities;
}

using ScreenSupport::writeCells;

std::size_t count(const std::string& text, std::string_view part)
{
    std::size_t found = 0;
    // The search goes on one character later, so overlapping matches count too; for the single
    // blank counted below it makes no difference.
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
        ++found;
    }
    return found;
}

TEST(TerminalRendererTest, FirstFrameClearsAndWritesEveryCellThenNothingIsLeftToWrite)
{
    const TerminalCapabilities capabilities = capabilitiesWith(ColorMode::sixteen);
    Frame frame;
    writeCells(frame.page, 1, 14, "Tallyrex", attributeFor(14, 0));

    // No previous frame means that nothing on the terminal can be taken as known: pen, cursor and
    // content are all set afresh.
    const std::string first = renderFrame(std::nullopt, frame, capabilities);

    // The erase paints in the terminal's own background, not black: every blank is
    // written, in black, in the pen of the first text.
    EXPECT_EQ(first.rfind("\x1b[0;93;40m\x1b[H\x1b[J             Tallyrex ", 0), 0u);
    // The page has 2000 cells and the name takes 8, which leaves 1992 blanks. The escape sequences
    // contain none, so a skipped blank would show in the count.
    EXPECT_EQ(count(first, " "), 80u * 25u - 8u);
    EXPECT_TRUE(first.ends_with(capabilities.hideCursor));
    // Equal frames give no bytes at all, not even the code that hides the cursor.
    EXPECT_EQ(renderFrame(frame, frame, capabilities), "");
}

TEST(TerminalRendererTest, WhereTheEraseIsBlackTheFirstFrameWritesOnlyWhatIsNot)
{
    TerminalCapabilities capabilities = capabilitiesWith(ColorMode::sixteen);
    capabilities.backColorErase = true;
    Frame frame;
    writeCells(frame.page, 1, 14, "Tallyrex", attributeFor(14, 0));
    // Blanks on blue differ from the erased black, so these two have to be written although they
    // show no character.
    writeCells(frame.page, 3, 1, "  ", attributeFor(7, 1));

    // The pen goes out before the erase, as the erase takes its background. The move of 13 leads
    // from column 1 to 14, and for the blue blanks the background alone changes, to 44.
    EXPECT_EQ(renderFrame(std::nullopt, frame, capabilities),
              "\x1b[0;93;40m\x1b[H\x1b[J\x1b[13CTallyrex\x1b[3H\x1b[44m  " + capabilities.hideCursor);
    // Without colours the terminal's own background is the black.
    const TerminalCapabilities monochrome = capabilitiesWith(ColorMode::monochrome);
    EXPECT_EQ(renderFrame(std::nullopt, frame, monochrome),
              "\x1b[0m\x1b[H\x1b[J\x1b[13C\x1b[1mTallyrex\x1b[3H  " + monochrome.hideCursor); // a bold blank is a blank
}

TEST(TerminalRendererTest, OneChangedCellWritesAHandfulOfBytes)
{
    const TerminalCapabilities capabilities = capabilitiesWith(ColorMode::sixteen);
    const Frame before;
    Frame after = before;
    // No TerminalState is given, hence the absolute move and an SGR that starts with the reset 0.
    after.page.cell(5, 17) = Console::Cell{'X', attributeFor(14, 0)};

    // CUP to the cell, one SGR, the character.
    EXPECT_EQ(renderFrame(before, after, capabilities), "\x1b[5;17H\x1b[0;93;40mX");
}

TEST(TerminalRendererTest, ChangedLineIsWrittenWithoutTouchingOtherRows)
{
    const TerminalCapabilities capabilities = capabilitiesWith(ColorMode::sixteen);
    const Frame before;
    Frame after = before;
    // The 17 visible characters fill columns 12 to 28 and leave the cursor at 29, so the second
    // run at 46 is 17 columns further on.
    writeCells(after.page, 6, 12, "Next Calculation: ", attributeFor(6, 0));
    writeCells(after.page, 6, 46, "36.00000", attributeFor(4, 0));

    const std::string bytes = renderFrame(before, after, capabilities);

    // The trailing blank looks as before, and so do the cells up to the second run,
    // which changes the foreground alone.
    EXPECT_EQ(bytes, "\x1b[6;12H\x1b[0;33;40mNext Calculation:\x1b[17C\x1b[31m36.00000");
}

// Row 6 of a tape on a terminal that erases in the current background: the prompt
// moved down a row, a rule and a total beside it.
struct EraseCase {
    const char* what;
    // The window, which may be larger than the 80x25 page; the page is then centred in it.
    TerminalSize size;
    ColorMode mode;
    bool backColorErase;
    bool eraseCharacters;
    const char* bytes;
};

// Lets a failure name the case; without it the test library would dump the struct's bytes.
void PrintTo(const EraseCase& erase, std::ostream* out) { *out << erase.what; }

class TerminalRendererEraseTest : public testing::TestWithParam<EraseCase> {};

TEST_P(TerminalRendererEraseTest, RunsOfBlanksAreErasedWhereTheEraseTakesTheirBackground)
{
    const EraseCase& erase = GetParam();
    TerminalCapabilities capabilities = capabilitiesWith(erase.mode);
    capabilities.backColorErase = erase.backColorErase;
    capabilities.eraseCharacters = erase.eraseCharacters;
    Frame before;
    before.size = erase.size;
    // Row 6 has text in columns 12 to 28, a rule in 49 to 64 and a number from 74 on.
    writeCells(before.page, 6, 12, "Next Calculation:", attributeFor(6, 0));
    writeCells(before.page, 6, 49, std::string(16, '\xC4'), attributeFor(6, 0));
    writeCells(before.page, 6, 74, "0.000", attributeFor(8, 0));
    writeCells(before.page, 8, 1, std::string(80, ' '), attributeFor(7, 1));
    Frame after = before;
    // Blanks over columns 12 to 64 leave the row empty up to the number. One erase of 73 cells
    // from column 1 covers both runs, and the move to the row's start is shorter than one to
    // column 12.
    writeCells(after.page, 6, 12, std::string(53, ' '), attributeFor(7, 0));
    writeCells(after.page, 8, 1, std::string(80, ' '), attributeFor(7, 0));
    // The cursor is far from both changed rows, and the pen already has the background of the new
    // blanks, so no SGR is expected.
    TerminalState terminal{{30, 30}, Pen{7, 0}, true};

    EXPECT_EQ(renderFrame(before, after, capabilities, terminal), erase.bytes);
}

INSTANTIATE_TEST_SUITE_P(
    Terminals, TerminalRendererEraseTest,
    testing::Values(
        // ECH over the run, from the row's start where that is the shorter move; for
        // the rows below, blank already but row 8, ED from the row under the cursor.
        EraseCase{"bce", {80, 25}, ColorMode::sixteen, true, true, "\x1b[6H\x1b[73X\x1b[B\x1b[J"},
        EraseCase{"bce, 256 colours", {80, 25}, ColorMode::indexed256, true, true, "\x1b[6H\x1b[73X\x1b[B\x1b[J"},
        EraseCase{"bce, a larger window", {100, 30}, ColorMode::sixteen, true, true,
                  "\x1b[8;11H\x1b[73X\x1b[B\x1b[J"},
        // Without bce an erase would paint the terminal's own background; vt220 has no
        // ECH; without colours an erase would drop the reverse video of light blanks.
        EraseCase{"no bce", {80, 25}, ColorMode::sixteen, false, true,
                  "\x1b[6;12H                 \x1b[20C                \x1b[8H"
                  "                                                                                "},
        EraseCase{"no ECH", {80, 25}, ColorMode::sixteen, true, false,
                  "\x1b[6;12H                 \x1b[20C                \x1b[8H"
                  "                                                                                "},
        EraseCase{"no colours", {80, 25}, ColorMode::monochrome, true, true,
                  "\x1b[6;12H                 \x1b[20C                \x1b[8H"
                  "                                                                                "}));

TEST(TerminalRendererTest, EraseToTheRowsEndBesideAMarginOnlyOnBlack)
{
    TerminalCapabilities capabilities = capabilitiesWith(ColorMode::sixteen);
    capabilities.backColorErase = true;
    capabilities.eraseCharacters = true;
    Frame before;
    before.size = {100, 25};
    Frame after = before;
    // Page columns 41 to 80 are 51 to 90 in a window of 100, so the cursor moves 50 columns from
    // the first.
    writeCells(after.page, 1, 41, std::string(40, ' '), attributeFor(7, 1)); // a blue bar to the screen's edge
    TerminalState terminal{{1, 1}, Pen{7, 0}, true};

    // ECH, however long: EL would paint the black margin right of the screen blue.
    EXPECT_EQ(renderFrame(before, after, capabilities, terminal), "\x1b[50C\x1b[44m\x1b[40X");
    // Both frames get the new size, so that the pages stay the only difference between them.
    after.size = before.size = {80, 25};
    // The call above has moved the cursor and turned the pen blue; the second case needs the same
    // start as the first.
    terminal = {{1, 1}, Pen{7, 0}, true};
    EXPECT_EQ(renderFrame(before, after, capabilities, terminal), "\x1b[40C\x1b[44m\x1b[K");
}

// Leaving a full page for one that is blank below its first rows: ED clears the rest
// of the screen in one go where every row below is the plan's and the margins it
// reaches stay as they were: black, or none.
TEST(TerminalRendererTest, EraseToTheScreensEndWhereWhatItClearsIsBlankBelow)
{
    TerminalCapabilities capabilities = capabilitiesWith(ColorMode::sixteen);
    capabilities.backColorErase = true;
    capabilities.eraseCharacters = true;
    const auto leaving = [&](TerminalSize size, int background) {
        Frame before;
        before.size = size;
        for (int row = 1; row <= Console::rowCount; ++row) {
            writeCells(before.page, row, 1, "COMMAND EXAMPLES: 12*3 7/8 1.5+2", attributeFor(15, 0));
        }
        Frame after = before;
        for (int row = 2; row <= Console::rowCount; ++row) {
            writeCells(after.page, row, 1, std::string(80, ' '), attributeFor(7, background));
        }
        TerminalState terminal{{1, 1}, Pen{7, 0}, true};
        return renderFrame(before, after, capabilities, terminal);
    };
    EXPECT_EQ(leaving({80, 25}, 0), "\x1b[B\x1b[J");
    EXPECT_EQ(leaving({100, 30}, 0), "\x1b[4;11H\x1b[J");
    EXPECT_EQ(leaving({80, 25}, 1), "\x1b[B\x1b[44m\x1b[J");
    // Blue would reach the margins: each row is erased on its own.
    const std::string inAWindow = leaving({100, 30}, 1);
    EXPECT_EQ(count(inAWindow, "\x1b[J"), 0u) << inAWindow;
    EXPECT_EQ(count(inAWindow, "\x1b[80X"), 24u) << inAWindow;
}

// A line written to the last column: where the screen ends at the terminal's edge the
// cursor waits to wrap, and only CR or an absolute move is the same everywhere then.
TEST(TerminalRendererTest, AfterTheLastColumnTheCursorIsPlacedAbsolutely)
{
    TerminalCapabilities capabilities = capabilitiesWith(ColorMode::sixteen);
    capabilities.outputUnprocessed = true;
    Frame before;
    Frame after = before;
    // The last cell of one row and the first of the next: the move between them is what this test
    // is about.
    after.page.cell(3, 80) = Console::Cell{'X', attributeFor(7, 0)};
    after.page.cell(4, 1) = Console::Cell{'Y', attributeFor(7, 0)};
    TerminalState terminal{{3, 80}, Pen{7, 0}, true};

    // The cursor is already on the cell of the X. CR then brings it to column 1 from the waiting
    // state, and LF moves it down a row.
    EXPECT_EQ(renderFrame(before, after, capabilities, terminal), "X\r\nY");
    EXPECT_EQ(terminal.cursor, (CursorPosition{4, 2}));

    TerminalCapabilities postProcessed = capabilities; // CR and LF may not arrive as such
    postProcessed.outputUnprocessed = false;
    // The state is set back before each case, as the render before it left the cursor behind the
    // Y.
    terminal = {{3, 80}, Pen{7, 0}, true};
    EXPECT_EQ(renderFrame(before, after, postProcessed, terminal), "X\x1b[4HY");

    // Beside a margin the cursor moves on into it, and relative moves go on.
    before.size = after.size = {82, 25};
    // A window of 82 has a margin of one column, so page column 80 is column 81 and the X leaves
    // the cursor at 82 without a wrap. Page column 1 is column 2, and the LF keeps that column.
    terminal = {{3, 81}, Pen{7, 0}, true};
    EXPECT_EQ(renderFrame(before, after, capabilities, terminal), "X\x1b[2G\nY");
}

struct ColourCase {
    ColorMode mode;
    int foreground;
    int background;
    const char* sgr;
};

void PrintTo(const ColourCase& colour, std::ostream* out)
{
    // Indexed by the enumerator's value, so the names must stand in the order of ColorMode.
    constexpr const char* modes[] = {"monochrome", "eight", "sixteen", "indexed256", "trueColor"};
    *out << modes[static_cast<int>(colour.mode)] << " " << colour.foreground << " on " << colour.background;
}

class TerminalRendererColourTest : public testing::TestWithParam<ColourCase> {};

TEST_P(TerminalRendererColourTest, WritesThePensSgr)
{
    const ColourCase& colour = GetParam();
    const Frame before;
    Frame after = before;
    // Bright colours have their own codes with sixteen colours and are bold with eight: 14 is 93
    // in the one and 1;33 in the other. Background 12 shows as 4, which is red, 41. Without
    // colours, bright text is bold and dark text on a light background is reversed.
    after.page.cell(1, 1) = Console::Cell{'A', attributeFor(colour.foreground, colour.background)};

    // With cursor and pen unknown, the sequence starts with the move home and a complete SGR, so
    // each case shows the whole pen.
    EXPECT_EQ(renderFrame(before, after, capabilitiesWith(colour.mode)), std::string("\x1b[H") + colour.sgr + "A");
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
    writeCells(visible.page, 6, 12, "Printing!", attributeFor(21, 0)); // magenta + 16: blinking
    writeCells(visible.page, 6, 30, "still", attributeFor(14, 0));
    Frame hidden = visible;
    // The one difference between the frames; the pages stay equal, blinking attribute included.
    hidden.blinkVisible = false;

    // The letters are written again in black on black rather than replaced by blanks. The steady
    // text at column 30 is left alone in both directions.
    EXPECT_EQ(renderFrame(visible, hidden, capabilities), "\x1b[6;12H\x1b[0;30;40mPrinting!");
    EXPECT_EQ(renderFrame(hidden, visible, capabilities), "\x1b[6;12H\x1b[0;35;40mPrinting!");
    EXPECT_TRUE(hasBlinkingCells(visible.page));
    EXPECT_FALSE(hasBlinkingCells(Console::Page{}));
}

TEST(TerminalRendererTest, BlinkingWithoutColoursBlanksTheText)
{
    Frame visible;
    writeCells(visible.page, 1, 1, "Hi", attributeFor(21, 0));
    Frame hidden = visible;
    hidden.blinkVisible = false;

    // There is no colour to hide the letters in, so blanks take their place.
    EXPECT_EQ(renderFrame(visible, hidden, capabilitiesWith(ColorMode::monochrome)), "\x1b[H\x1b[0m  ");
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
    // The pending column is no real one; the cursor is expected in column 80 for it.
    pending.page.cursorColumn = Console::pendingColumn;

    // The cursor is moved before it is shown, so it does not appear at its old place. Style 4 is
    // the steady underline, 2 below the steady block.
    EXPECT_EQ(renderFrame(hidden, underline, capabilities), "\x1b[6;29H" + capabilities.normalCursor + "\x1b[4 q");
    EXPECT_EQ(renderFrame(underline, block, capabilities), "\x1b[6;29H\x1b[2 q");
    EXPECT_EQ(renderFrame(block, pending, capabilities), "\x1b[6;80H");
    // A cursor that is about to be hidden needs no move.
    EXPECT_EQ(renderFrame(block, hidden, capabilities), capabilities.hideCursor);

    TerminalCapabilities linux = capabilities;
    linux.cursorStyle = CursorStyle::linuxConsole;
    // The Linux console takes its shape from a private sequence ending in c instead of DECSCUSR.
    EXPECT_EQ(renderFrame(hidden, block, linux), "\x1b[6;29H" + linux.normalCursor + "\x1b[?4c");
    TerminalCapabilities fixed = capabilities;
    fixed.cursorStyle = CursorStyle::fixed;
    // With a fixed style the cursor is placed and shown, but its shape is left as it is.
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
    // Writing column 29 leaves the cursor at 30, where both frames want it, so nothing follows the
    // digit.
    after.page.cell(6, 29) = Console::Cell{'7', attributeFor(14, 0)};

    EXPECT_EQ(renderFrame(before, after, capabilities), "\x1b[6;29H\x1b[0;93;40m7");
}

// A prompt waiting for its input at row 6, column 29, drawn by an earlier frame.
struct Prompt {
    // The two belong together: the state describes the terminal after exactly this frame was
    // written to it.
    Frame frame;
    TerminalState terminal;
};

Prompt promptAt(int row, int column, const TerminalCapabilities& capabilities)
{
    Prompt prompt;
    prompt.frame.cursor = CursorShape::underline;
    writeCells(prompt.frame.page, row, 1, "Next Calculation:", attributeFor(14, 0));
    prompt.frame.page.cursorRow = row;
    prompt.frame.page.cursorColumn = column;
    // The bytes are dropped; the call is made to bring the state to the cursor at the prompt and
    // the pen to yellow on black.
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

    // Cursor and pen are already right for the digit. The call also moves the carried cursor to
    // column 30, from which the next expectation starts.
    EXPECT_EQ(renderFrame(prompt.frame, typed, capabilities, prompt.terminal), "1");
    // BS back over the digit, a blank in the pen at hand, BS again.
    EXPECT_EQ(renderFrame(typed, prompt.frame, capabilities, prompt.terminal), "\b \b");
    EXPECT_EQ(prompt.terminal.cursor, (CursorPosition{6, 29}));
}

TEST(TerminalRendererTest, StateMadeUnknownWritesTheFullFormAgain)
{
    const TerminalCapabilities capabilities = capabilitiesWith(ColorMode::sixteen);
    Prompt prompt = promptAt(6, 29, capabilities);
    Frame typed = prompt.frame;
    typed.page.cell(6, 29) = Console::Cell{'1', attributeFor(14, 0)};
    typed.page.cursorColumn = 30;

    // Same frames as in the test before, but now with the absolute move and the full SGR in front
    // of the digit.
    prompt.terminal.forget();
    EXPECT_EQ(renderFrame(prompt.frame, typed, capabilities, prompt.terminal), "\x1b[6;29H\x1b[0;93;40m1");
    // With no previous frame the state is forgotten however it came.
    TerminalState stale{{6, 29}, Pen{14, 0}, false};
    // The stale state claims the very pen the text needs; were it believed, the SGR at the start
    // would be missing.
    EXPECT_EQ(renderFrame(std::nullopt, typed, capabilities, stale).rfind("\x1b[0;93;40m\x1b[H\x1b[J", 0), 0u);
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
    // The prompt leaves yellow on black as the pen from which each case changes.
    Prompt prompt = promptAt(6, 29, capabilities);
    Frame typed = prompt.frame;
    typed.page.cell(6, 29) = Console::Cell{'1', attributeFor(change.foreground, change.background)};
    typed.page.cursorColumn = 30;

    // With eight colours, going from 14 to 6 drops bold, so the reset forces both colours out
    // again as 0;33;40, while 14 to 9 stays bold and needs 34 alone. Without colours, 12 on 3 is
    // bold like the prompt and needs nothing.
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
    writeCells(before.page, 3, 1, "   ", attributeFor(14, 0));
    Frame after;
    writeCells(after.page, 3, 1, " ", attributeFor(2, 0));
    // Character 0 counts as a blank too, and its foreground does not matter either.
    after.page.cell(3, 2) = Console::Cell{0, attributeFor(5, 0)};
    writeCells(after.page, 3, 3, " ", attributeFor(21, 0)); // blinking
    after.blinkVisible = false;
    // Foreground and blinking differ in all three cells, yet each is still empty black.
    EXPECT_EQ(renderFrame(before, after, capabilities), "");

    writeCells(after.page, 3, 2, " ", attributeFor(14, 1));
    // A new background does count. The foreground cannot be seen on a blank, and the full SGR
    // names light grey, 37, instead of the cell's yellow.
    EXPECT_EQ(renderFrame(before, after, capabilities), "\x1b[3;2H\x1b[0;37;44m ");
}

TEST(TerminalRendererTest, GlyphsOutsideAsciiFollowOneAnotherOnceTheirWidthIsKnown)
{
    const TerminalCapabilities capabilities = capabilitiesWith(ColorMode::sixteen);
    const Frame before;
    Frame after = before;
    writeCells(after.page, 1, 14, "\xC4\xC4T", attributeFor(14, 0));
    TerminalState terminal;
    // Once the widths are known, each glyph is taken to move the cursor one column, and the T can
    // follow without a move.
    terminal.glyphWidthsKnown = true;

    EXPECT_EQ(renderFrame(before, after, capabilities, terminal), "\x1b[1;14H\x1b[0;93;40m\xE2\x94\x80\xE2\x94\x80T");
}

TEST(TerminalRendererTest, GlyphsOutsideAsciiAreFollowedByACursorMove)
{
    // Until the width probe answers a glyph may take two columns: the next cell is
    // placed by its column rather than assumed.
    const TerminalCapabilities capabilities = capabilitiesWith(ColorMode::sixteen);
    const Frame before;
    Frame after = before;
    writeCells(after.page, 1, 14, "\xF1T", attributeFor(14, 0));

    // The move goes to column 15, right after the "±" in 14; if the glyph took two columns, the T
    // would otherwise land in 16.
    EXPECT_EQ(renderFrame(before, after, capabilities), "\x1b[1;14H\x1b[0;93;40m\xC2\xB1\x1b[15GT");
    TerminalCapabilities withoutColumnAddress = capabilities;
    withoutColumnAddress.columnAddress = false;
    // Without column addressing the same place is reached with the row included.
    EXPECT_EQ(renderFrame(before, after, withoutColumnAddress), "\x1b[1;14H\x1b[0;93;40m\xC2\xB1\x1b[1;15HT");
}

TEST(TerminalRendererTest, StandInsKeepEveryColumnWhereGlyphsWouldBeWide)
{
    TerminalCapabilities wide = capabilitiesWith(ColorMode::sixteen);
    wide.wideAmbiguous = true;
    TerminalCapabilities ascii = capabilitiesWith(ColorMode::sixteen);
    ascii.utf8 = false;
    const Frame before;
    Frame after = before;
    writeCells(after.page, 1, 1, "\xF1 Tallyrex \xF1 \xAF\xC4\xC4\x80", attributeFor(14, 0));

    // "»" and "Ç" are not ambiguous: they keep their glyphs.
    EXPECT_EQ(renderFrame(before, after, wide), "\x1b[H\x1b[0;93;40m+ Tallyrex + \xC2\xBB\x1b[15G--\xC3\x87");
    EXPECT_EQ(renderFrame(before, after, ascii), "\x1b[H\x1b[0;93;40m+ Tallyrex + >--C");
}

TEST(TerminalRendererTest, SizeNoticeFitsTheWindow)
{
    const TerminalCapabilities capabilities = capabilitiesWith(ColorMode::sixteen);
    const std::string clear = capabilities.hideCursor + "\x1b[0m\x1b[H\x1b[2J";

    EXPECT_EQ(renderSizeNotice(60, 20, capabilities), clear + "Please enlarge the window to 80x12 or more (now 60x20).");
    EXPECT_EQ(renderSizeNotice(20, 5, capabilities), clear + "Please enlarge the w");
}

} // namespace
