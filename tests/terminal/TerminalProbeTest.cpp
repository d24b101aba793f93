#include "PseudoTerminal.h"
#include "TerminalDisplay.h"
#include "TerminalKeyboard.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

namespace {

constexpr std::string_view widthProbes = "\x1b[2;1H\xC2\xB1\x1b[6n\x1b[3;1H\xE2\x94\x80\x1b[6n";
constexpr std::string_view cursorStyleRequest = "\x1bP$q q\x1b\\";
constexpr std::string_view deviceAttributesRequest = "\x1b[c";
constexpr std::string_view deviceAttributesReply = "\x1b[?62;22c";
constexpr std::string_view restoreEnd = "\x1b[?2004l"; // the last of the restoring codes

TEST(TerminalProbeTest, WideAmbiguousReplyRedrawsWithStandInsAndTheEndWaitsForTheRest)
{
    PseudoTerminal terminal;
    ASSERT_TRUE(terminal.opened());
    TerminalCapabilities capabilities;
    capabilities.colorMode = ColorMode::sixteen;
    TerminalDisplay display(capabilities, terminal.fd(), terminal.fd());
    TerminalKeyboard keyboard(display, terminal.fd());
    Console::Screen screen;
    screen.pages[0].cell(1, 1) = Console::Cell{0xF1, Console::attributeFor(14, 0)}; // ±

    display.enterTextMode();
    display.refresh(screen);
    EXPECT_EQ(display.wait(false, 0), TerminalDisplay::Wake::timeout); // a refresh goes out when the program waits
    // The entering codes hide the cursor, the first frame ends by hiding it; the
    // probes go out between the two, before the first frame, and the device
    // attributes request last.
    const std::string start = terminal.readUntil(capabilities.hideCursor, 2);
    const auto probes = start.find(std::string(widthProbes) + std::string(deviceAttributesRequest));
    const auto firstFrame = start.find("\x1b[2J\x1b[93m\xC2\xB1");
    ASSERT_NE(probes, std::string::npos);
    ASSERT_NE(firstFrame, std::string::npos);
    EXPECT_LT(probes, firstFrame);

    // One reply says "±" took two columns; it is no key, and the screen is drawn again.
    terminal.send("\x1b[2;3R5");
    EXPECT_EQ(keyboard.nextKey(), Console::characterKey('5'));
    const std::string redrawn = terminal.readUntil(capabilities.hideCursor);
    EXPECT_NE(redrawn.find("\x1b[2J\x1b[93m+"), std::string::npos);

    // The other reply and the device attributes are still out: the end reads up to
    // the last, so that nothing reaches the shell, and asks nothing more.
    terminal.send("\x1b[3;2R" + std::string(deviceAttributesReply));
    display.restore();
    EXPECT_EQ(terminal.readUntil(restoreEnd).find(deviceAttributesRequest), std::string::npos);
    EXPECT_FALSE(terminal.inputWaiting());
}

struct CursorStyleCase {
    const char* what;
    std::string_view reply; // none: the terminal ignores the request
    std::string_view restored;
};

class TerminalCursorStyleTest : public testing::TestWithParam<CursorStyleCase> {};

TEST_P(TerminalCursorStyleTest, TheStyleFoundAtStartIsPutBack)
{
    const CursorStyleCase& style = GetParam();
    PseudoTerminal terminal;
    ASSERT_TRUE(terminal.opened());
    TerminalCapabilities capabilities;
    capabilities.cursorStyle = CursorStyle::decscusr;
    capabilities.utf8 = false; // no width probes
    TerminalDisplay display(capabilities, terminal.fd(), terminal.fd());
    TerminalKeyboard keyboard(display, terminal.fd());

    display.enterTextMode();
    EXPECT_NE(terminal.readWritten().find(std::string(cursorStyleRequest) + std::string(deviceAttributesRequest)),
              std::string::npos);
    // The reply comes while the program runs; it is no key.
    terminal.send(std::string(style.reply) + std::string(deviceAttributesReply) + "7");
    EXPECT_EQ(keyboard.nextKey(), Console::characterKey('7'));
    display.restore();

    const std::string end = terminal.readUntil(restoreEnd);
    EXPECT_NE(end.find(style.restored), std::string::npos) << style.what << ": " << testing::PrintToString(end);
    if (style.restored != "\x1b[0 q") {
        EXPECT_EQ(end.find("\x1b[0 q"), std::string::npos) << "the terminal's default style instead of the user's";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Replies, TerminalCursorStyleTest,
    testing::Values(CursorStyleCase{"a bar", "\x1bP1$r5 q\x1b\\", "\x1b[5 q"},
                    CursorStyleCase{"xterm before patch 312", "\x1bP0$r2 q\x1b\\", "\x1b[2 q"},
                    CursorStyleCase{"a request the terminal did not know", "\x1bP0$r\x1b\\", "\x1b[0 q"},
                    CursorStyleCase{"no reply", "", "\x1b[0 q"}));

TEST(TerminalProbeTest, RepliesComingLateAreReadBeforeTheEndWithoutAskingAgain)
{
    PseudoTerminal terminal;
    ASSERT_TRUE(terminal.opened());
    TerminalCapabilities capabilities;
    capabilities.cursorStyle = CursorStyle::decscusr;
    TerminalDisplay display(capabilities, terminal.fd(), terminal.fd());
    display.enterTextMode();
    terminal.readWritten();

    // A terminal over a slow link: its replies come while the program ends.
    std::thread slowTerminal([&terminal] {
        std::this_thread::sleep_for(std::chrono::milliseconds(400));
        terminal.send("\x1b[2;2R\x1b[3;2R\x1bP1$r3 q\x1b\\" + std::string(deviceAttributesReply));
    });
    display.restore();
    slowTerminal.join();

    const std::string end = terminal.readUntil(restoreEnd);
    EXPECT_EQ(end.find(deviceAttributesRequest), std::string::npos);
    EXPECT_NE(end.find("\x1b[3 q"), std::string::npos) << "the late cursor style counts";
    EXPECT_FALSE(terminal.inputWaiting()) << "nothing left for the shell";
}

TEST(TerminalProbeTest, WithoutTheKeysNothingIsAskedAndNothingWaitedFor)
{
    PseudoTerminal terminal;
    ASSERT_TRUE(terminal.opened());
    TerminalCapabilities capabilities;
    capabilities.cursorStyle = CursorStyle::decscusr;
    TerminalDisplay display(capabilities, terminal.fd(), -1);
    display.enterTextMode();
    display.restore();

    const std::string written = terminal.readWritten();
    EXPECT_EQ(written.find("\x1b[6n"), std::string::npos);
    EXPECT_EQ(written.find(cursorStyleRequest), std::string::npos);
    EXPECT_EQ(written.find(deviceAttributesRequest), std::string::npos);
}

} // namespace
