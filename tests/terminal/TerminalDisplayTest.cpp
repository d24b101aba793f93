// The display on a pseudo-terminal: what it writes as the window changes size, after
// a stop, and while the screen does not fit.
#include "PseudoTerminal.h"
#include "TerminalDisplay.h"
#include "TerminalKeyboard.h"
#include "TerminalModel.h"

#include <gtest/gtest.h>

#include <csignal>
#include <string>

namespace {

using Wake = TerminalDisplay::Wake;

constexpr std::string_view notice = "Please enlarge the window";
constexpr std::string_view erase = "\x1b[H\x1b[J";

// A display on a pseudo-terminal of the given size, showing a screen with the title.
class DisplayOnTerminal : public testing::Test {
protected:
    // What the display wrote at start.
    std::string start(int columns, int rows)
    {
        EXPECT_TRUE(terminal_.opened());
        terminal_.resize(columns, rows);
        capabilities_.colorMode = ColorMode::sixteen;
        capabilities_.utf8 = false; // no probes to answer
        display_.emplace(capabilities_, terminal_.fd(), terminal_.fd());
        display_->enterTextMode();
        const char title[] = "Tallyrex";
        for (int i = 0; title[i] != 0; ++i) {
            screen_.pages[0].cell(1, 14 + i) = Console::Cell{static_cast<std::uint8_t>(title[i]), 0x0E};
        }
        return show();
    }

    // The screen as it is now, written as the program waits.
    std::string show()
    {
        display_->refresh(screen_);
        display_->wait(false, 0);
        return terminal_.readWritten();
    }

    PseudoTerminal terminal_;
    TerminalCapabilities capabilities_;
    std::optional<TerminalDisplay> display_;
    Console::Screen screen_;
};

TEST_F(DisplayOnTerminal, AResizeSignalRedrawsOnlyWhenTheSizeChanged)
{
    start(80, 25);

    ASSERT_EQ(raise(SIGWINCH), 0); // as tmux sends on every attach
    EXPECT_EQ(display_->wait(false, 0), Wake::timeout);
    EXPECT_EQ(terminal_.readWritten(), "");

    terminal_.resize(100, 30);
    ASSERT_EQ(raise(SIGWINCH), 0);
    EXPECT_EQ(display_->wait(false, 0), Wake::changed);
    const std::string redrawn = terminal_.readWritten();
    EXPECT_NE(redrawn.find(erase), std::string::npos);
    // Two rows and ten columns of margin before the screen's first cell.
    EXPECT_NE(redrawn.find("\x1b[3;11H             Tallyrex"), std::string::npos)
        << testing::PrintToString(redrawn);
}

TEST_F(DisplayOnTerminal, AfterAStopTheTerminalIsTakenOverAndRedrawnAtOnce)
{
    start(80, 25);

    // SIGCONT alone: the stop itself (SIGTSTP) would stop the test.
    ASSERT_EQ(raise(SIGCONT), 0);
    EXPECT_EQ(display_->wait(false, 0), Wake::changed);
    const std::string redrawn = terminal_.readWritten();
    EXPECT_NE(redrawn.find(capabilities_.hideCursor), std::string::npos) << "the entering codes again";
    EXPECT_NE(redrawn.find(erase), std::string::npos);
    EXPECT_NE(redrawn.find("Tallyrex"), std::string::npos);
}

// As xterm's and st's terminfo have it: smkx after the set-up, rmkx on the way out,
// both again around a stop.
TEST_F(DisplayOnTerminal, TheKeypadTransmitsWhileTheProgramRunsAndNotAfter)
{
    capabilities_.keypadTransmit = "\x1b[?1h\x1b=";
    capabilities_.keypadLocal = "\x1b[?1l\x1b>";
    const std::string atStart = start(80, 25);
    TerminalCapabilities raw = capabilities_;
    raw.outputUnprocessed = true; // as the display finds the pseudo-terminal
    TerminalModel shown(80, 25, raw);
    shown.feed(atStart);
    EXPECT_TRUE(shown.keypadTransmit());
    const std::size_t setUpEnd = atStart.find(capabilities_.hideCursor) + capabilities_.hideCursor.size();
    EXPECT_EQ(atStart.rfind(capabilities_.keypadTransmit), setUpEnd)
        << "after the rest of the set-up: " << testing::PrintToString(atStart);

    ASSERT_EQ(raise(SIGCONT), 0);
    EXPECT_EQ(display_->wait(false, 0), Wake::changed);
    const std::string continued = terminal_.readWritten();
    EXPECT_NE(continued.find(capabilities_.keypadTransmit), std::string::npos) << "the entering codes again";
    shown.feed(continued);

    display_->restore();
    shown.feed(terminal_.readWritten());
    EXPECT_TRUE(shown.keypadLocal());
}

TEST_F(DisplayOnTerminal, TwentyFourRowsShowTheScreensFirst24)
{
    const std::string atStart = start(80, 24);
    EXPECT_EQ(atStart.find(notice), std::string::npos);
    EXPECT_NE(atStart.find("Tallyrex"), std::string::npos);
    EXPECT_EQ(atStart.find("\x1b[25;"), std::string::npos) << "nothing below the terminal's last row";
}

std::string rowText(const TerminalModel& terminal, int row, int column, std::size_t length)
{
    std::string text;
    for (int at = column; at < column + static_cast<int>(length); ++at) {
        text += terminal.cell(row, at).glyph;
    }
    return text;
}

// tmux's pane under its status line: a band of 23 rows, which goes down when the
// cursor does and stays there, and the whole page again once the window has room.
TEST_F(DisplayOnTerminal, ATerminalAFewRowsShortShowsABandThatHoldsTheCursor)
{
    const std::string atStart = start(80, 23);
    TerminalCapabilities raw = capabilities_;
    raw.outputUnprocessed = true; // as the display finds the pseudo-terminal
    TerminalModel shown(80, 23, raw);
    shown.feed(atStart);
    EXPECT_EQ(rowText(shown, 1, 14, 8), "Tallyrex");

    const std::string prompt = "Press <rtn>";
    for (std::size_t i = 0; i < prompt.size(); ++i) {
        screen_.pages[0].cell(24, 1 + static_cast<int>(i)) = Console::Cell{static_cast<std::uint8_t>(prompt[i]), 0x06};
    }
    screen_.pages[0].cursorRow = 24;
    screen_.pages[0].cursorColumn = 25;
    display_->showCursor(Console::CursorShape::underline);
    shown.feed(show());
    // The page's rows 2 to 24: the title's row above the band, row 24 on the last.
    EXPECT_EQ(rowText(shown, 23, 1, prompt.size()), prompt);
    EXPECT_EQ(rowText(shown, 1, 14, 8), "        ");
    EXPECT_TRUE(shown.cursorVisible());
    EXPECT_EQ(shown.cursorRow(), 23);
    EXPECT_EQ(shown.cursorColumn(), 25);

    screen_.pages[0].cell(24, 25) = Console::Cell{'5', 0x0E}; // typing: the band stays
    screen_.pages[0].cursorColumn = 26;
    shown.feed(show());
    EXPECT_EQ(rowText(shown, 23, 1, prompt.size()), prompt);
    EXPECT_EQ(rowText(shown, 23, 25, 1), "5");
    EXPECT_EQ(shown.cursorRow(), 23);

    terminal_.resize(80, 24);
    ASSERT_EQ(raise(SIGWINCH), 0);
    EXPECT_EQ(display_->wait(false, 0), Wake::changed);
    TerminalModel whole(80, 24, raw);
    whole.feed(terminal_.readWritten());
    EXPECT_EQ(rowText(whole, 1, 14, 8), "Tallyrex");
    EXPECT_EQ(rowText(whole, 24, 1, prompt.size()), prompt);
    EXPECT_EQ(whole.cursorRow(), 24);
}

TEST_F(DisplayOnTerminal, KeysAreTakenWhileTheWindowIsTooSmall)
{
    EXPECT_NE(start(60, 20).find(notice), std::string::npos);
    TerminalKeyboard keyboard(*display_, terminal_.fd());

    terminal_.send("5\x03");
    EXPECT_EQ(keyboard.nextKey(), Console::characterKey('5'));
    EXPECT_EQ(keyboard.nextKey(), Console::characterKey(3)); // Ctrl+C: the line editor's break
}

} // namespace
