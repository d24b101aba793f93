// The keyboard on a pseudo-terminal in raw mode, read while the program waits for
// a key and while it pauses: the bytes are timed from their arrival.
#include "TerminalDisplay.h"
#include "TerminalKeyboard.h"

#include <gtest/gtest.h>

#include <pty.h>
#include <string_view>
#include <termios.h>
#include <unistd.h>

namespace {

using Console::characterKey;
using Console::Key;
using Console::KeyName;
using Console::namedKey;

class KeyboardOnTerminal : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(openpty(&master_, &slave_, nullptr, nullptr, nullptr), 0);
        termios mode{};
        ASSERT_EQ(tcgetattr(slave_, &mode), 0);
        cfmakeraw(&mode);
        ASSERT_EQ(tcsetattr(slave_, TCSANOW, &mode), 0);
    }
    void TearDown() override
    {
        keyboard_.reset();
        display_.reset();
        closeTerminal();
        close(slave_);
    }

    TerminalKeyboard& keyboard(int escapeDelayMs = defaultEscapeDelayMs)
    {
        display_ = std::make_unique<TerminalDisplay>(TerminalCapabilities{}, slave_, slave_);
        keyboard_ = std::make_unique<TerminalKeyboard>(*display_, slave_, std::vector<KeyString>{}, escapeDelayMs);
        return *keyboard_;
    }
    TerminalDisplay& display() { return *display_; }

    void type(std::string_view bytes) const
    {
        ASSERT_EQ(write(master_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    }
    void closeTerminal()
    {
        if (master_ >= 0) {
            close(master_);
            master_ = -1;
        }
    }

private:
    int master_ = -1;
    int slave_ = -1;
    std::unique_ptr<TerminalDisplay> display_;
    std::unique_ptr<TerminalKeyboard> keyboard_;
};

TEST_F(KeyboardOnTerminal, EscTypedDuringAPauseStaysEscBesideTheKeyAfterIt)
{
    TerminalKeyboard& keys = keyboard();
    // The ESC comes while the program pauses, the digit well after; both are read only later.
    type("\x1b");
    display().pause(200);
    type("5");
    EXPECT_EQ(keys.nextKey(), namedKey(KeyName::esc));
    EXPECT_EQ(keys.nextKey(), characterKey('5'));
}

TEST_F(KeyboardOnTerminal, BytesThatComeTogetherStayOneKey)
{
    TerminalKeyboard& keys = keyboard();
    type("\x1b[D");
    display().pause(100);
    type("\x1b[1;5D");
    EXPECT_EQ(keys.nextKey(), namedKey(KeyName::left));
    EXPECT_EQ(keys.nextKey(), namedKey(KeyName::left, Console::Modifiers{false, true, false}));
}

TEST_F(KeyboardOnTerminal, TheEscDelayIsTheOneGiven)
{
    // Within a delay of a whole second the rest still makes one key with the ESC.
    TerminalKeyboard& keys = keyboard(1000);
    type("\x1b");
    display().pause(100);
    type("[D");
    EXPECT_EQ(keys.nextKey(), namedKey(KeyName::left));
}

// What was read before the hang-up still counts.
TEST_F(KeyboardOnTerminal, AHangUpDuringAPauseEndsTheInput)
{
    TerminalKeyboard& keys = keyboard();
    type("7");
    display().pause(50);
    closeTerminal();
    display().pause(50);
    EXPECT_EQ(keys.nextKey(), characterKey('7'));
    EXPECT_EQ(keys.nextKey(), namedKey(KeyName::endOfInput));
}

} // namespace
