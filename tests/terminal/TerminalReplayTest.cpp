// The calculator's own screens, frame after frame as a user goes through them, drawn
// by the renderer into a modelled terminal: after every frame the terminal shows the
// page cell for cell, in every colour mode, with and without an erase in the current
// background, with each set of cursor moves, at 80x25, 80x24 and in a larger window,
// as a band in a terminal a few rows short (80x23, 80x12), and across a resize.
#include "Calculator.h"
#include "CalculatorState.h"
#include "Console.h"
#include "ErrorTrap.h"
#include "HeadlessDevices.h"
#include "KeyScript.h"
#include "TerminalBand.h"
#include "TerminalGlyphs.h"
#include "TerminalModel.h"
#include "TerminalRenderer.h"
#include "ToneClock.h"
#include "ToneSink.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <ostream>
#include <string>
#include <vector>

namespace {

using Console::CursorShape;
using Color = TerminalModel::Color;

// Keeps each picture the console hands over: the page in view and the cursor's shape.
class RecordingDisplay final : public Console::Display {
public:
    int pageCount() const override { return 2; }
    void enterTextMode() override {}
    void refresh(const Console::Screen& screen) override { record(screen.shown(), shape_); }
    void showCursor(CursorShape shape) override
    {
        shape_ = shape;
        if (!frames.empty()) {
            record(frames.back().page, shape);
        }
    }
    void ringBell() override {}
    void pause(int /*durationMs*/) override {}
    bool pauseUntilReadable(int /*fd*/, int /*durationMs*/) override { return false; }
    void restore() override {}

    std::vector<Frame> frames;

private:
    void record(const Console::Page& page, CursorShape shape)
    {
        if (frames.empty() || frames.back().page != page || frames.back().cursor != shape) {
            frames.push_back(Frame{page, shape, true, {}});
        }
    }

    CursorShape shape_ = CursorShape::hidden;
};

// Start-up, a tape, a line edited, the help page and back, the blinking print notice,
// the exit notice.
const std::vector<Frame>& calculatorFrames()
{
    static const std::vector<Frame> frames = [] {
        RecordingDisplay display;
        Console::ScriptedKeyboard keyboard;
        for (const Console::Key& key : ScreenSupport::keysFrom("12*3{Enter}5+{Enter}77{Backspace}{Left}{Ins}9{Enter}"
                                                              ".{Enter}{Enter}/{Enter}44/{Enter}{Enter}{Enter}")) {
            keyboard.press(key);
        }
        ErrorTrap::reset();
        Console::reset();
        Console::attach(display, keyboard, false);
        Tone::useVirtualClock(Tone::silentSink());
        usePrintScreen([] { Console::pause(500); }); // the notice shows while the print is made
        Console::setCommandLine("");
        CalculatorState state;
        try {
            runCalculator(state);
        } catch (const Console::ProgramEnd&) {
        }
        usePrintScreen(nullptr);
        Console::reset();
        ErrorTrap::reset();
        return display.frames;
    }();
    return frames;
}

enum class Moves : std::uint8_t {
    raw,           // the program's raw mode: CR and LF as they are, CHA and VPA
    postProcessed, // OPOST and ONLCR left on: no CR, no LF
    vt220,         // no CHA, no VPA
};

struct ReplayCase {
    TerminalSize size;
    ColorMode mode;
    bool backColorErase;
    Moves moves;
};

void PrintTo(const ReplayCase& replay, std::ostream* out)
{
    constexpr const char* modes[] = {"monochrome", "eight", "sixteen", "indexed256", "trueColor"};
    constexpr const char* moves[] = {"raw", "post-processed", "vt220"};
    *out << replay.size.columns << "x" << replay.size.rows << " " << modes[static_cast<int>(replay.mode)]
         << (replay.backColorErase ? " bce " : " ") << moves[static_cast<int>(replay.moves)];
}

TerminalCapabilities capabilitiesFor(const ReplayCase& replay)
{
    TerminalCapabilities capabilities;
    capabilities.colorMode = replay.mode;
    capabilities.cursorStyle = CursorStyle::decscusr;
    capabilities.backColorErase = replay.backColorErase;
    capabilities.eraseCharacters = replay.backColorErase; // as every entry with bce has ECH
    capabilities.outputUnprocessed = replay.moves != Moves::postProcessed;
    capabilities.columnAddress = capabilities.rowAddress = replay.moves != Moves::vt220;
    return capabilities;
}

// Rec. 601 luma of a VGA colour, as the renderer weighs them without colours.
int lumaOf(int color)
{
    const std::uint32_t rgb = vgaPalette[color];
    return static_cast<int>(299 * ((rgb >> 16) & 0xFF) + 587 * ((rgb >> 8) & 0xFF) + 114 * (rgb & 0xFF));
}

// The colour as the mode promises to show it: VGA's exactly, within 10 a channel, or
// the ANSI colour of the same name (bright ones as bold with eight colours).
bool showsColor(Color shown, int vgaColor, ColorMode mode)
{
    constexpr std::uint32_t ansiOrder[8] = {0, 4, 2, 6, 1, 5, 3, 7};
    switch (mode) {
    case ColorMode::monochrome: return shown == Color{};
    case ColorMode::eight: return shown == Color{Color::Kind::ansi, ansiOrder[vgaColor % 8]};
    case ColorMode::sixteen: return shown == Color{Color::Kind::ansi, ansiOrder[vgaColor % 8] + (vgaColor & 8)};
    case ColorMode::indexed256:
    case ColorMode::trueColor: break;
    }
    const int limit = mode == ColorMode::trueColor ? 0 : 10;
    const std::uint32_t rgb = TerminalModel::rgbOf(shown, false);
    for (const int shift : {16, 8, 0}) {
        const int channel = static_cast<int>((rgb >> shift) & 0xFF);
        if (std::abs(channel - static_cast<int>((vgaPalette[vgaColor] >> shift) & 0xFF)) > limit) {
            return false;
        }
    }
    return true;
}

// What a user sees in one cell, as the mode shows the screen's cell: the glyph, and
// the colours, bold and reverse video where they show (a blank's foreground does not).
testing::AssertionResult showsCell(const TerminalModel::Cell& shown, Console::Cell cell, bool blinkVisible,
                                   ColorMode mode)
{
    int foreground = Console::foregroundOf(cell.attribute);
    const int background = Console::backgroundOf(cell.attribute);
    if (Console::blinks(cell.attribute) && !blinkVisible) {
        foreground = background;
    }
    bool blank = cell.character == ' ' || cell.character == 0;
    if (mode == ColorMode::monochrome && foreground == background) {
        blank = true; // without colours, only a blank hides the text
    }
    std::string glyph = " ";
    if (!blank) {
        glyph.clear();
        TerminalGlyphs::appendGlyph(glyph, cell.character, true, false);
    }
    const bool reverse = mode == ColorMode::monochrome &&
                         (blank ? lumaOf(background) >= 128 * 1000 : lumaOf(background) > lumaOf(foreground));
    const bool bold = (mode == ColorMode::monochrome && !reverse) || mode == ColorMode::eight ? foreground >= 8 : false;
    testing::AssertionResult result = testing::AssertionFailure();
    if (shown.glyph != glyph) {
        return result << "glyph " << testing::PrintToString(shown.glyph) << " for " << testing::PrintToString(glyph);
    }
    if (!showsColor(shown.background, background, mode) || shown.reverse != reverse) {
        return result << "background " << shown.background.value << (shown.reverse ? " reversed" : "") << " for VGA "
                      << background;
    }
    if (!blank && (!showsColor(shown.foreground, foreground, mode) || shown.bold != bold)) {
        return result << "foreground " << shown.foreground.value << (shown.bold ? " bold" : "") << " for VGA "
                      << foreground;
    }
    return testing::AssertionSuccess();
}

// Every cell of the terminal: the screen's in the middle, black blanks around it; the
// cursor where the page has it, in its shape.
void expectShows(const TerminalModel& terminal, const Frame& frame, ColorMode mode)
{
    const Placement placement = placementOn(frame.size);
    for (int row = 1; row <= terminal.rows(); ++row) {
        for (int column = 1; column <= terminal.columns(); ++column) {
            const int screenRow = row - placement.firstRow + 1;
            const int screenColumn = column - placement.firstColumn + 1;
            const bool onScreen = screenRow >= 1 && screenRow <= placement.rowsShown && screenColumn >= 1 &&
                                  screenColumn <= Console::columnCount;
            const Console::Cell cell =
                onScreen ? frame.page.cell(frame.bandTop + screenRow - 1, screenColumn) : Console::Cell{};
            ASSERT_TRUE(showsCell(terminal.cell(row, column), cell, frame.blinkVisible, mode))
                << "terminal row " << row << ", column " << column << (onScreen ? "" : " (margin)");
        }
    }
    // A band always holds the cursor.
    const bool cursorShown = frame.cursor != CursorShape::hidden;
    ASSERT_EQ(terminal.cursorVisible(), cursorShown);
    if (cursorShown) {
        EXPECT_EQ(terminal.cursorRow(), placement.firstRow + frame.page.cursorRow - frame.bandTop);
        EXPECT_EQ(terminal.cursorColumn(),
                  placement.firstColumn + std::min(frame.page.cursorColumn, Console::columnCount) - 1);
        EXPECT_EQ(terminal.cursorStyle(), frame.cursor == CursorShape::block ? 2 : 4);
    }
}

class TerminalReplayTest : public testing::TestWithParam<ReplayCase> {};

TEST_P(TerminalReplayTest, EveryFrameShowsThePageCellForCell)
{
    const ReplayCase& replay = GetParam();
    const TerminalCapabilities capabilities = capabilitiesFor(replay);
    const std::vector<Frame>& frames = calculatorFrames();
    ASSERT_GT(frames.size(), 20u);
    const std::size_t resizedFrom = frames.size() / 2;
    const TerminalSize otherSize = replay.size == TerminalSize{} ? TerminalSize{100, 30} : TerminalSize{};

    std::optional<TerminalModel> terminal;
    TerminalState state; // the widths not known until the probe answers, after the first frames
    std::optional<Frame> previous;
    // The band a short terminal shows, placed as the display places it.
    int bandTop = 1;
    std::optional<Console::Page> bandPage;
    int lowestBand = 1;
    for (std::size_t index = 0; index < frames.size(); ++index) {
        Frame frame = frames[index];
        // A few frames in another size, as a window dragged larger and back.
        frame.size = index >= resizedFrom && index < resizedFrom + 3 ? otherSize : replay.size;
        if (!terminal || terminal->columns() != frame.size.columns || terminal->rows() != frame.size.rows) {
            terminal.emplace(frame.size.columns, frame.size.rows, capabilities);
            terminal->feed("\x1b[0;44mwhat the terminal had\x1b[5;9Hshown");
            bandTop = 1;
            bandPage.reset();
        }
        bandTop = TerminalBand::topFor(frame.size.rows, bandTop, bandPage ? &*bandPage : nullptr, frame.page);
        bandPage = frame.page;
        frame.bandTop = bandTop;
        lowestBand = std::max(lowestBand, bandTop);
        state.glyphWidthsKnown = index >= 2;
        // A blinking page is drawn in both phases.
        const bool blinking = hasBlinkingCells(frame.page);
        for (const bool phase : {false, true}) {
            if (!phase && !blinking) {
                continue;
            }
            frame.blinkVisible = phase;
            terminal->feed(renderFrame(previous, frame, capabilities, state));
            previous = frame;
            SCOPED_TRACE(testing::Message() << "frame " << index << (phase ? "" : ", blinking text hidden"));
            expectShows(*terminal, frame, replay.mode);
            if (HasFatalFailure()) {
                return;
            }
        }
    }
    // The help page's prompt on row 24 takes a short terminal's band down.
    EXPECT_EQ(lowestBand > 1, replay.size.rows < 24);
}

std::vector<ReplayCase> everyCase()
{
    std::vector<ReplayCase> cases;
    for (const TerminalSize size : {TerminalSize{80, 25}, TerminalSize{80, 24}, TerminalSize{100, 30},
                                    TerminalSize{80, 23}, TerminalSize{80, 12}}) {
        for (const ColorMode mode : {ColorMode::monochrome, ColorMode::eight, ColorMode::sixteen,
                                     ColorMode::indexed256, ColorMode::trueColor}) {
            for (const bool backColorErase : {false, true}) {
                for (const Moves moves : {Moves::raw, Moves::postProcessed, Moves::vt220}) {
                    cases.push_back({size, mode, backColorErase, moves});
                }
            }
        }
    }
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Terminals, TerminalReplayTest, testing::ValuesIn(everyCase()));

TEST(TerminalReplayTest, TheScreensAreThoseOfAUsersSession)
{
    // The replay is worth what its frames hold.
    const std::vector<Frame>& frames = calculatorFrames();
    const auto anyFrame = [&frames](auto holds) { return std::any_of(frames.begin(), frames.end(), holds); };
    const auto rowStarts = [](const Frame& frame, int row, std::string_view text) {
        for (std::size_t i = 0; i < text.size(); ++i) {
            if (frame.page.cell(row, static_cast<int>(i) + 1).character != static_cast<std::uint8_t>(text[i])) {
                return false;
            }
        }
        return true;
    };
    EXPECT_TRUE(anyFrame([&](const Frame& frame) { return rowStarts(frame, 24, "Press <rtn> to Continue"); }))
        << "the help page";
    EXPECT_TRUE(anyFrame([](const Frame& frame) { return hasBlinkingCells(frame.page); })) << "the print notice";
    EXPECT_TRUE(anyFrame([](const Frame& frame) { return frame.cursor == CursorShape::block; })) << "insert mode";
    EXPECT_TRUE(anyFrame([](const Frame& frame) { return frame.cursor == CursorShape::hidden; }));
}

} // namespace
