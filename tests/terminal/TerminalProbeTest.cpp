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

TEST(TerminalProbeTest, TheFirstFrameWaitsForTheWidthsAndAWideReplyDrawsItWithStandIns)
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
    // The entering codes hide the cursor, then the probes go out, the device
    // attributes request last; the first frame waits for the widths.
    const std::string start = terminal.readUntil(deviceAttributesRequest);
    EXPECT_NE(start.find(std::string(widthProbes) + std::string(deviceAttributesRequest)), std::string::npos);
    EXPECT_EQ(start.find("\x1b[J"), std::string::npos) << "a frame before the widths are known";

    // One reply says "±" took two columns; it is no key, and the frame comes at once,
    // with stand-ins, and only once.
    terminal.send("\x1b[2;3R5");
    EXPECT_EQ(keyboard.nextKey(), Console::characterKey('5'));
    const std::string drawn = terminal.readUntil(capabilities.hideCursor);
    EXPECT_NE(drawn.find("\x1b[J+"), std::string::npos);
    EXPECT_EQ(drawn.find("\xC2\xB1"), std::string::npos);
    EXPECT_EQ(drawn.find("\x1b[J", drawn.find("\x1b[J") + 1), std::string::npos);

    // The other reply and the device attributes are still out: the end reads up to
    // the last, so that nothing reaches the shell, and asks nothing more.
    terminal.send("\x1b[3;2R" + std::string(deviceAttributesReply));
    display.restore();
    EXPECT_EQ(terminal.readUntil(restoreEnd).find(deviceAttributesRequest), std::string::npos);
    EXPECT_FALSE(terminal.inputWaiting());
}

TEST(TerminalProbeTest, WithoutRepliesTheFirstFrameComesAMomentLaterPlacingEachGlyphOutsideAscii)
{
    PseudoTerminal terminal;
    ASSERT_TRUE(terminal.opened());
    TerminalCapabilities capabilities;
    capabilities.colorMode = ColorMode::sixteen;
    TerminalDisplay display(capabilities, terminal.fd(), terminal.fd());
    TerminalKeyboard keyboard(display, terminal.fd());
    Console::Screen screen;
    screen.pages[0].cell(1, 1) = Console::Cell{0xF1, Console::attributeFor(14, 0)}; // ±
    screen.pages[0].cell(1, 2) = Console::Cell{0xC4, Console::attributeFor(14, 0)}; // ─
    display.enterTextMode();
    terminal.readWritten();

    display.refresh(screen);
    EXPECT_EQ(display.wait(false, 500), TerminalDisplay::Wake::timeout);

    // Each glyph may have taken two columns: the next is placed by its column.
    EXPECT_NE(terminal.readWritten().find("\x1b[J\xC2\xB1\x1b[2G\xE2\x94\x80"), std::string::npos);
    terminal.send("\x1b[2;2R\x1b[3;2R" + std::string(deviceAttributesReply));
    display.restore();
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

namespace {

// xterm with TERM=xterm: its entry says 8 colours, and it confirms 24-bit colour when
// asked; the screen from then on is in the exact colours.
TEST(TerminalProbeTest, ATerminalThatConfirmsMoreColoursGetsThem)
{
    PseudoTerminal terminal;
    ASSERT_TRUE(terminal.opened());
    TerminalCapabilities capabilities;
    capabilities.colorMode = ColorMode::eight;
    capabilities.askColors = true;
    capabilities.cursorStyle = CursorStyle::decscusr;
    capabilities.utf8 = false;
    TerminalDisplay display(capabilities, terminal.fd(), terminal.fd());
    TerminalKeyboard keyboard(display, terminal.fd());
    Console::Screen screen;
    screen.pages[0].cell(1, 1) = Console::Cell{'A', Console::attributeFor(14, 1)};

    display.enterTextMode();
    const std::string probes = terminal.readUntil(deviceAttributesRequest);
    const auto colorProbe = probes.find("\x1bP$qm\x1b\\");
    ASSERT_NE(colorProbe, std::string::npos);
    EXPECT_LT(colorProbe, probes.find(cursorStyleRequest)) << "the colour probe goes first";
    EXPECT_NE(probes.find("\x1bP+q636F6C6F7273\x1b\\"), std::string::npos);

    // xterm's answers, the colour's split by a pause; the keys around them are keys.
    terminal.send("5\x1bP1$r0;38:2");
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    terminal.send("::1:2:3m\x1b\\\x1bP1$r2 q\x1b\\" + std::string(deviceAttributesReply) + "6");
    EXPECT_EQ(keyboard.nextKey(), Console::characterKey('5'));
    EXPECT_EQ(keyboard.nextKey(), Console::characterKey('6'));
    display.refresh(screen);
    EXPECT_EQ(display.wait(false, 0), TerminalDisplay::Wake::timeout);
    const std::string drawn = terminal.readUntil("A");
    EXPECT_NE(drawn.find("38;2;255;255;85"), std::string::npos) << testing::PrintToString(drawn);
    display.restore();
    EXPECT_NE(terminal.readUntil(restoreEnd).find("\x1b[2 q"), std::string::npos) << "the cursor style still counts";
}

} // namespace
