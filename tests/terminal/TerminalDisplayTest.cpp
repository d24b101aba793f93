// The display on a pseudo-terminal: what it writes as the window changes size, after
// a stop, and while the screen does not fit.
#include "PseudoTerminal.h"
#include "TerminalDisplay.h"
#include "TerminalKeyboard.h"

#include <gtest/gtest.h>

#include <csignal>
#include <string>

namespace {

using Wake = TerminalDisplay::Wake;

constexpr std::string_view notice = "Please enlarge the window";
constexpr std::string_view erase = "\x1b[2J";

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
    EXPECT_NE(redrawn.find("\x1b[3;11H             \x1b[93mTallyrex"), std::string::npos)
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

TEST_F(DisplayOnTerminal, TwentyFourRowsShowTheScreenWhileRow25IsBlank)
{
    const std::string atStart = start(80, 24);
    EXPECT_EQ(atStart.find(notice), std::string::npos);
    EXPECT_NE(atStart.find("Tallyrex"), std::string::npos);

    screen_.pages[0].cell(25, 1) = Console::Cell{'x', 0x07};
    const std::string withRow25 = show();
    EXPECT_NE(withRow25.find(std::string(notice) + " to 80x25 or more (now 80x24)."), std::string::npos);

    screen_.pages[0].cell(25, 1) = Console::Cell{' ', 0x07};
    const std::string blankAgain = show();
    EXPECT_EQ(blankAgain.find(notice), std::string::npos);
    EXPECT_NE(blankAgain.find("Tallyrex"), std::string::npos);
    EXPECT_EQ(blankAgain.find("\x1b[25;"), std::string::npos) << "nothing below the terminal's last row";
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
