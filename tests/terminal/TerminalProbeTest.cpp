#include "TerminalDisplay.h"
#include "TerminalKeyboard.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <string>
#include <unistd.h>

namespace {

// A pseudo-terminal stands in for the terminal: the test reads what the front end
// writes and answers as a terminal would.
class PseudoTerminal {
public:
    PseudoTerminal()
    {
        master_ = posix_openpt(O_RDWR | O_NOCTTY);
        if (master_ >= 0 && grantpt(master_) == 0 && unlockpt(master_) == 0) {
            slave_ = ::open(ptsname(master_), O_RDWR | O_NOCTTY);
        }
    }
    ~PseudoTerminal()
    {
        close(slave_);
        close(master_);
    }
    PseudoTerminal(const PseudoTerminal&) = delete;
    PseudoTerminal& operator=(const PseudoTerminal&) = delete;

    int fd() const { return slave_; }
    bool opened() const { return slave_ >= 0; }

    void send(std::string_view bytes) const { ASSERT_EQ(write(master_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size())); }

    // What the front end wrote, read until `marker` has come `times` times (or nothing more comes).
    std::string readUntil(std::string_view marker, int times = 1)
    {
        constexpr int patienceMs = 5000;
        while (count(marker) < times) {
            pollfd output{master_, POLLIN, 0};
            char buffer[4096];
            if (poll(&output, 1, patienceMs) <= 0) {
                break;
            }
            const ssize_t got = read(master_, buffer, sizeof buffer);
            if (got <= 0) {
                break;
            }
            written_.append(buffer, static_cast<std::size_t>(got));
        }
        return std::exchange(written_, {});
    }

    bool inputWaiting() const
    {
        pollfd input{slave_, POLLIN, 0};
        return poll(&input, 1, 0) > 0;
    }

private:
    int count(std::string_view marker) const
    {
        int found = 0;
        for (auto at = written_.find(marker); at != std::string::npos; at = written_.find(marker, at + 1)) {
            ++found;
        }
        return found;
    }

    int master_ = -1;
    int slave_ = -1;
    std::string written_;
};

TEST(TerminalProbeTest, WideAmbiguousReplyRedrawsWithStandInsAndTheEndDrainsTheRest)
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
    // probes go out between the two, before the first frame.
    const std::string start = terminal.readUntil(capabilities.hideCursor, 2);
    const auto probes = start.find("\x1b[2;1H\xC2\xB1\x1b[6n\x1b[3;1H\xE2\x94\x80\x1b[6n");
    const auto firstFrame = start.find("\x1b[2J\x1b[0;93;40m\xC2\xB1");
    ASSERT_NE(probes, std::string::npos);
    ASSERT_NE(firstFrame, std::string::npos);
    EXPECT_LT(probes, firstFrame);

    // One reply says "±" took two columns; it is no key, and the screen is drawn again.
    terminal.send("\x1b[2;3R5");
    EXPECT_EQ(keyboard.nextKey(), Console::characterKey('5'));
    const std::string redrawn = terminal.readUntil(capabilities.hideCursor);
    EXPECT_NE(redrawn.find("\x1b[2J\x1b[0;93;40m+"), std::string::npos);

    // The other reply is still out: the end asks for the device attributes, whose
    // reply comes behind it, and reads up to there, so that nothing reaches the shell.
    terminal.send("\x1b[3;2R\x1b[?62;22c");
    display.restore();
    EXPECT_NE(terminal.readUntil("\x1b[?2004l").find("\x1b[c"), std::string::npos);
    EXPECT_FALSE(terminal.inputWaiting());
}

} // namespace
