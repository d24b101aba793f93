// The renderer's frames as a terminal shows them, cell by cell: what the bytes leave
// in a modelled terminal of each size, with and without back colour erase.
#include "ScreenText.h"
#include "TerminalGlyphs.h"
#include "TerminalModel.h"
#include "TerminalRenderer.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ostream>
#include <random>
#include <string>
#include <tuple>

namespace {

using Console::attributeFor;
using Console::CursorShape;
using Color = TerminalModel::Color;

// Only the colour mode and back colour erase vary between tests; the rest is fixed. Callers hand
// the same capabilities to the renderer and to the model, so the bytes are written and read under
// one set of assumptions.
TerminalCapabilities capabilitiesFor(ColorMode mode, bool backColorErase)
{
    TerminalCapabilities capabilities;
    capabilities.colorMode = mode;
    capabilities.cursorStyle = CursorStyle::decscusr;
    capabilities.backColorErase = backColorErase;
    capabilities.eraseCharacters = true;
    capabilities.outputUnprocessed = true; // as in the program's raw mode
    return capabilities;
}

using ScreenSupport::writeCells;

// Something of everything: the title with its glyphs, every foreground on every
// background, a blinking word, a bar on light grey, the last column; row 25 blank.
Frame sampleFrame(TerminalSize size)
{
    Frame frame;
    frame.size = size;
    writeCells(frame.page, 1, 14, "\xF1 Tallyrex \xF1  VER. 1.23  ", attributeFor(14, 0));
    for (int background = 0; background < 8; ++background) {
        for (int foreground = 0; foreground < 16; ++foreground) {
            // Rows 3 to 10 hold one background each, and the foregrounds start three columns
            // apart, so foreground 15 starts at column 46. The remainder by 10 keeps each sample
            // two cells wide: foreground 15 is written as "A5".
            writeCells(frame.page, 3 + background, 1 + 3 * foreground, "A" + std::to_string(foreground % 10),
                  attributeFor(foreground, background));
        }
    }
    // 21 is 16 + 5: colour 5 with blinking added.
    writeCells(frame.page, 12, 12, "Printing!", attributeFor(21, 0));
    // The blanks go first, to lay the bar across all 80 columns; written after the title, they
    // would wipe it out.
    writeCells(frame.page, 14, 1, std::string(80, ' '), attributeFor(1, 7));
    writeCells(frame.page, 14, 1, "\xF1 Tallyrex \xF1  VER. 1.23 ", attributeFor(1, 7));
    // Six characters from column 75 end exactly in column 80, where a terminal may wrap. Row 24 is
    // also the bottom line on a terminal of 24 rows.
    writeCells(frame.page, 24, 75, "edge\xC4\xC4", attributeFor(6, 0));
    // The cursor stands on the "9" of the sample for foreground 9 on background 3. Row 6 also lies
    // in the shortest band tested, page rows 2 to 13.
    frame.page.cursorRow = 6;
    frame.page.cursorColumn = 29;
    frame.cursor = CursorShape::underline;
    return frame;
}

// The result is a signed int so that callers can subtract two channels and take the absolute
// value; an unsigned difference would wrap. For 0xAA5500 and shift 8 it gives 0x55.
int channel(std::uint32_t rgb, int shift) { return static_cast<int>((rgb >> shift) & 0xFF); }

// The colour as the mode promises to show it: VGA's exactly, within 10 a channel,
// or the ANSI colour of the same name.
testing::AssertionResult showsColor(Color shown, int vgaColor, ColorMode mode, bool foreground)
{
    // VGA has blue in bit 0 and red in bit 2, ANSI the other way round, so the table swaps those
    // two bits. VGA 12, bright red, becomes 1 from the table plus the kept brightness bit 8, which
    // is ANSI 9.
    constexpr int ansiOrder[8] = {0, 4, 2, 6, 1, 5, 3, 7};
    if (mode == ColorMode::sixteen) {
        const Color expected{Color::Kind::ansi, static_cast<std::uint32_t>(ansiOrder[vgaColor % 8] + (vgaColor & 8))};
        if (shown == expected) {
            return testing::AssertionSuccess();
        }
        return testing::AssertionFailure() << "ANSI " << shown.value << " for VGA " << vgaColor;
    }
    // Sixteen colours have returned above. The tolerance is for the 256-colour palette, which can
    // only come near most VGA colours.
    const int limit = mode == ColorMode::trueColor ? 0 : 10;
    const std::uint32_t rgb = TerminalModel::rgbOf(shown, foreground);
    for (const int shift : {16, 8, 0}) {
        if (std::abs(channel(rgb, shift) - channel(vgaPalette[vgaColor], shift)) > limit) {
            return testing::AssertionFailure() << std::hex << rgb << " for VGA " << std::dec << vgaColor;
        }
    }
    return testing::AssertionSuccess();
}

// The expected glyph comes from the program's own table, so a change to that table moves the
// expectation with it. What is tested here is which character stands in which cell.
std::string glyphOf(std::uint8_t character)
{
    std::string glyph;
    TerminalGlyphs::appendGlyph(glyph, character, true, false);
    return glyph;
}

// Every cell of the terminal: the screen's in the middle, black blanks around it.
void expectShows(const TerminalModel& terminal, const Frame& frame, ColorMode mode)
{
    const Placement placement = placementOn(frame.size);
    for (int row = 1; row <= terminal.rows(); ++row) {
        for (int column = 1; column <= terminal.columns(); ++column) {
            const TerminalModel::Cell& shown = terminal.cell(row, column);
            // Terminal positions become screen positions counted from 1. If firstColumn is 11,
            // terminal column 11 gives 1 and column 90 gives 80; the margins give values below 1
            // or past the end.
            const int screenRow = row - placement.firstRow + 1;
            const int screenColumn = column - placement.firstColumn + 1;
            const bool onScreen = screenRow >= 1 && screenRow <= placement.rowsShown && screenColumn >= 1 &&
                                  screenColumn <= Console::columnCount;
            Console::Cell expected{' ', attributeFor(7, 0)};
            if (onScreen) {
                // The band shifts the page row: with bandTop 2, the first screen row shows page
                // row 2.
                expected = frame.page.cell(frame.bandTop + screenRow - 1, screenColumn);
            }
            SCOPED_TRACE(testing::Message() << "terminal row " << row << ", column " << column
                                            << (onScreen ? " (screen)" : " (margin)"));
            EXPECT_EQ(shown.glyph, glyphOf(expected.character));
            EXPECT_TRUE(showsColor(shown.background, Console::backgroundOf(expected.attribute), mode, false));
            // A space shows no foreground, so the renderer may leave any colour there; its
            // background is still checked above.
            if (expected.character != ' ') {
                EXPECT_TRUE(showsColor(shown.foreground, Console::foregroundOf(expected.attribute), mode, true));
            }
        }
    }
    // With firstRow 1 and the cursor on page row 6, a band from row 1 puts it on terminal row 6, a
    // band from row 2 on row 5. This holds only while the cursor is inside the band.
    EXPECT_EQ(terminal.cursorRow(), placement.firstRow + frame.page.cursorRow - frame.bandTop);
    EXPECT_EQ(terminal.cursorColumn(), placement.firstColumn + frame.page.cursorColumn - 1);
}

using ScreenCase = std::tuple<TerminalSize, bool, ColorMode>;

// GoogleTest needs these names to be unique and free of spaces and punctuation, as in
// "80x25_bce_sixteen". The array is indexed by the enum's value, so it must keep the order of
// ColorMode.
std::string nameOf(const testing::TestParamInfo<ScreenCase>& info)
{
    constexpr const char* modes[] = {"monochrome", "eight", "sixteen", "indexed256", "trueColor"};
    const auto& [size, backColorErase, mode] = info.param;
    return std::to_string(size.columns) + "x" + std::to_string(size.rows) + (backColorErase ? "_bce_" : "_") +
           modes[static_cast<int>(mode)];
}

class TerminalScreenTest : public testing::TestWithParam<ScreenCase> {};

TEST_P(TerminalScreenTest, TheScreenStandsInTheMiddleOnBlack)
{
    const auto& [size, backColorErase, mode] = GetParam();
    const TerminalCapabilities capabilities = capabilitiesFor(mode, backColorErase);
    TerminalModel terminal(size.columns, size.rows, capabilities);
    // Whatever the terminal showed before, in whatever colours.
    terminal.feed("\x1b[0;44mold text\x1b[2J\x1b[3;3Hmore");

    // The pen is still on a blue background here, and "more" stands in blue cells. The frame must
    // therefore set its own colours and cover the margins too, or the blue would show.
    Frame frame = sampleFrame(size);
    // A terminal a few rows short: a band from the page's second row, holding the cursor.
    frame.bandTop = size.rows < 24 ? 2 : 1;
    TerminalState state;
    terminal.feed(renderFrame(std::nullopt, frame, capabilities, state));

    expectShows(terminal, frame, mode);
}

// 24 rows: the screen's first 24 alone, never a byte below them; fewer: the band's.
INSTANTIATE_TEST_SUITE_P(Sizes, TerminalScreenTest,
                         testing::Combine(testing::Values(TerminalSize{80, 25}, TerminalSize{80, 24},
                                                          TerminalSize{100, 30}, TerminalSize{81, 26},
                                                          TerminalSize{132, 24}, TerminalSize{80, 23},
                                                          TerminalSize{90, 12}),
                                          testing::Bool(),
                                          testing::Values(ColorMode::sixteen, ColorMode::indexed256,
                                                          ColorMode::trueColor)),
                         nameOf);

// A cell as a user tells it apart: a blank by its background (and reverse video)
// alone, since its foreground shows nowhere.
std::string lookOf(const TerminalModel::Cell& cell)
{
    // Colours are compared as RGB, so two ways of setting the same colour count as equal. The
    // string form makes a failed comparison readable.
    std::string look = cell.glyph + "/" + std::to_string(TerminalModel::rgbOf(cell.background, false)) +
                       (cell.reverse ? "/reverse" : "");
    if (!cell.blank()) {
        look += "/" + std::to_string(TerminalModel::rgbOf(cell.foreground, true)) + (cell.bold ? "/bold" : "");
    }
    return look;
}

// The ASSERT leaves only this helper, at the first differing cell, so the caller must ask
// HasFatalFailure itself. A hidden cursor may be parked anywhere, hence its position and style
// count only when it is visible.
void expectSameLooks(const TerminalModel& drawnInSteps, const TerminalModel& drawnAtOnce)
{
    for (int row = 1; row <= drawnAtOnce.rows(); ++row) {
        for (int column = 1; column <= drawnAtOnce.columns(); ++column) {
            ASSERT_EQ(lookOf(drawnInSteps.cell(row, column)), lookOf(drawnAtOnce.cell(row, column)))
                << "row " << row << ", column " << column;
        }
    }
    EXPECT_EQ(drawnInSteps.cursorVisible(), drawnAtOnce.cursorVisible());
    if (drawnAtOnce.cursorVisible()) {
        EXPECT_EQ(drawnInSteps.cursorRow(), drawnAtOnce.cursorRow());
        EXPECT_EQ(drawnInSteps.cursorColumn(), drawnAtOnce.cursorColumn());
        EXPECT_EQ(drawnInSteps.cursorStyle(), drawnAtOnce.cursorStyle());
    }
}

struct StepsCase {
    TerminalSize size;
    bool backColorErase;
    ColorMode mode;
};

// GoogleTest finds this by argument-dependent lookup and prints the case with it instead of raw
// bytes. The names must follow the order of ColorMode.
void PrintTo(const StepsCase& steps, std::ostream* out)
{
    constexpr const char* modes[] = {"monochrome", "eight", "sixteen", "indexed256", "trueColor"};
    *out << steps.size.columns << "x" << steps.size.rows << (steps.backColorErase ? " bce " : " ")
         << modes[static_cast<int>(steps.mode)];
}

class TerminalStepsTest : public testing::TestWithParam<StepsCase> {};

// Frame after frame of small changes leave the terminal as one frame drawn afresh
// would: the carried cursor, pen and margin never show through.
TEST_P(TerminalStepsTest, ChangesDrawnOneByOneLookLikeTheWholeFrame)
{
    const StepsCase& steps = GetParam();
    const TerminalCapabilities capabilities = capabilitiesFor(steps.mode, steps.backColorErase);
    // The fixed seed repeats the same steps on every run with the same standard library, so a
    // failing step number can be reproduced.
    std::mt19937 random(20240611);
    const auto pick = [&random](int from, int to) { return std::uniform_int_distribution<int>(from, to)(random); };
    constexpr std::uint8_t characters[] = {' ', ' ', 'A', '7', '.', 0xF1, 0xC4, 0xAF, 0};

    // This terminal and the state live through all steps, because each drawing builds on what the
    // last one left.
    TerminalModel inSteps(steps.size.columns, steps.size.rows, capabilities);
    TerminalState state;
    state.glyphWidthsKnown = true;
    // Empty at first, so step 0 draws the whole frame and the later steps draw against the frame
    // before.
    std::optional<Frame> previous;
    Frame frame = sampleFrame(steps.size);
    const int rowsShown = placementOn(steps.size).rowsShown;
    for (int step = 0; step < 300; ++step) {
        // A band of a short terminal moves now and then, a row or many.
        if (pick(0, 9) == 0) {
            // The upper bound keeps the band within the page: 12 rows shown of 25 allow tops 1 to
            // 14, and 14 shows rows 14 to 25.
            frame.bandTop = pick(1, Console::rowCount - rowsShown + 1);
        }
        // A burst of cells near one another, as an echo, a tape line or a blink phase,
        // in the band or out of it.
        const int row = pick(1, Console::rowCount);
        const int column = pick(1, Console::columnCount);
        for (int i = pick(1, 6); i > 0; --i) {
            // Cells past the right edge are pulled back to it: column 78 plus 5 lands on 80. The
            // last column, where wrapping matters, is thus hit more often.
            const int at = std::min(Console::columnCount, column + pick(0, 8));
            frame.page.cell(row, at) = Console::Cell{characters[pick(0, std::size(characters) - 1)],
                                                     attributeFor(pick(0, 31), pick(0, 7))};
        }
        // A new phase can change how blinking cells look even where the page itself is unchanged.
        frame.blinkVisible = pick(0, 3) != 0;
        frame.cursor = static_cast<CursorShape>(pick(0, 2));
        // The cursor is kept inside the band: with bandTop 5 and 12 rows shown it falls on page
        // rows 5 to 16.
        frame.page.cursorRow = frame.bandTop - 1 + pick(1, rowsShown);
        frame.page.cursorColumn = pick(1, Console::pendingColumn);
        // The previous frame must be exactly the one last fed to this terminal, so it is replaced
        // only after rendering.
        inSteps.feed(renderFrame(previous, frame, capabilities, state));
        previous = frame;

        // The reference is a new terminal given the full frame, with nothing carried over from
        // earlier steps.
        TerminalModel atOnce(steps.size.columns, steps.size.rows, capabilities);
        atOnce.feed(renderFrame(std::nullopt, frame, capabilities));
        SCOPED_TRACE(testing::Message() << "step " << step);
        expectSameLooks(inSteps, atOnce);
        // Once a cell differs, later steps would mostly repeat the same difference, so the run
        // ends at the first one.
        if (HasFatalFailure()) {
            return;
        }
    }
}

// Eight colours and monochrome can be covered here because two drawings are compared with each
// other, not with the VGA palette.
INSTANTIATE_TEST_SUITE_P(Sizes, TerminalStepsTest,
                         testing::Values(StepsCase{{80, 25}, true, ColorMode::sixteen},
                                         StepsCase{{100, 30}, false, ColorMode::sixteen},
                                         StepsCase{{80, 24}, false, ColorMode::indexed256},
                                         StepsCase{{80, 23}, true, ColorMode::indexed256},
                                         StepsCase{{100, 12}, false, ColorMode::sixteen},
                                         StepsCase{{90, 27}, true, ColorMode::trueColor},
                                         StepsCase{{100, 30}, false, ColorMode::eight},
                                         StepsCase{{100, 30}, false, ColorMode::monochrome}));

// A plain TEST may share the name: the parameterised tests run under "Sizes/TerminalScreenTest".
TEST(TerminalScreenTest, WithoutColoursALightBackgroundIsReverseVideo)
{
    const TerminalCapabilities capabilities = capabilitiesFor(ColorMode::monochrome, false);
    Frame frame;
    writeCells(frame.page, 1, 1, std::string(80, ' '), attributeFor(1, 7)); // the help page's title bar
    writeCells(frame.page, 1, 1, "\xF1 Tallyrex \xF1", attributeFor(1, 7));
    writeCells(frame.page, 1, 40, "COMMAND", attributeFor(4, 7));
    writeCells(frame.page, 3, 1, "Operators", attributeFor(15, 0));
    writeCells(frame.page, 3, 20, "red", attributeFor(0, 4));
    writeCells(frame.page, 3, 30, "on red", attributeFor(15, 4));
    TerminalModel terminal(80, 25, capabilities);
    terminal.feed(renderFrame(std::nullopt, frame, capabilities));

    struct Expected {
        int row;
        int column;
        bool reverse;
        bool bold;
    };
    // The bar, its text and its blanks alike; text on darker backgrounds as it was,
    // bright text bold; black text on red lighter than it.
    for (const Expected& expected : {Expected{1, 1, true, false}, Expected{1, 40, true, false},
                                     Expected{1, 20, true, false}, Expected{1, 80, true, false},
                                     Expected{3, 1, false, true}, Expected{3, 20, true, false},
                                     Expected{3, 30, false, true}, Expected{3, 29, false, false},
                                     Expected{2, 1, false, false}}) {
        // Row 1, column 20 is a blank of the bar, past the title's 12 cells. Row 3, column 29 is
        // the gap before "on red", and row 2 was never written.
        const TerminalModel::Cell& shown = terminal.cell(expected.row, expected.column);
        EXPECT_EQ(shown.reverse, expected.reverse) << "row " << expected.row << ", column " << expected.column;
        if (!shown.blank()) { // a blank's boldness shows nowhere
            EXPECT_EQ(shown.bold, expected.bold) << "row " << expected.row << ", column " << expected.column;
        }
        // A default Color means none was set: even the red cells must be told apart by reverse
        // video and boldness alone.
        EXPECT_EQ(shown.foreground, Color{}) << "no colours at all";
        EXPECT_EQ(shown.background, Color{});
    }
    // Makes sure the reversed cell checked at column 40 holds text and is not just part of the
    // bar.
    EXPECT_EQ(terminal.cell(1, 40).glyph, "C");
}

struct FitCase {
    const char* what;
    TerminalSize size;
    bool fits;
};

void PrintTo(const FitCase& fit, std::ostream* out) { *out << fit.what; }

class TerminalFitTest : public testing::TestWithParam<FitCase> {};

TEST_P(TerminalFitTest, TheScreenOrABandOfItFromEightyColumnsAndTwelveRows)
{
    const FitCase& fit = GetParam();
    EXPECT_EQ(fitsTerminal(fit.size), fit.fits) << fit.what;
}

// The failing sizes 80x11 and 79x25 each miss one limit by one, so both limits are pinned
// separately; 71x22 has rows enough and fails on its columns.
INSTANTIATE_TEST_SUITE_P(Sizes, TerminalFitTest,
                         testing::Values(FitCase{"80x25", {80, 25}, true}, FitCase{"larger", {200, 60}, true},
                                         FitCase{"80x24", {80, 24}, true},
                                         FitCase{"tmux's pane, 80x23", {80, 23}, true},
                                         FitCase{"wider, 12 rows", {132, 12}, true},
                                         FitCase{"11 rows", {80, 11}, false}, FitCase{"79 columns", {79, 25}, false},
                                         FitCase{"kitty's 71x22", {71, 22}, false}));

} // namespace
