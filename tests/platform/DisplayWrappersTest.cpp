#include "LockingDisplay.h"
#include "QuietDisplay.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// Notes each call it answers, with its arguments; a pause watching a descriptor
// says the descriptor ended it.
class NotingDisplay final : public Console::Display {
public:
    explicit NotingDisplay(std::vector<std::string>& calls) : calls_(calls) {}

    int pageCount() const override
    {
        calls_.emplace_back("pageCount");
        return 1;
    }
    void enterTextMode() override { calls_.emplace_back("enterTextMode"); }
    void refresh(const Console::Screen& screen) override
    {
        calls_.push_back("refresh " + std::to_string(screen.shownPage));
    }
    void showCursor(Console::CursorShape shape) override
    {
        calls_.push_back("showCursor " + std::to_string(static_cast<int>(shape)));
    }
    void ringBell() override { calls_.emplace_back("ringBell"); }
    void pause(int durationMs) override { calls_.push_back("pause " + std::to_string(durationMs)); }
    bool pauseUntilReadable(int fd, int durationMs) override
    {
        calls_.push_back("pauseUntilReadable " + std::to_string(fd) + " " + std::to_string(durationMs));
        return true;
    }
    void restore() override { calls_.emplace_back("restore"); }

private:
    std::vector<std::string>& calls_;
};

// Every call of the interface, once, as the console would make them.
void callEverything(Console::Display& display)
{
    Console::Screen screen;
    screen.shownPage = 1;
    EXPECT_EQ(display.pageCount(), 1);
    display.enterTextMode();
    display.refresh(screen);
    display.showCursor(Console::CursorShape::block);
    display.ringBell();
    display.pause(250);
    EXPECT_TRUE(display.pauseUntilReadable(7, 4000)) << "the answer of the display inside";
    display.restore();
}

const std::vector<std::string> everyCall{
    "pageCount", "enterTextMode", "refresh 1", "showCursor 2", "ringBell", "pause 250", "pauseUntilReadable 7 4000",
    "restore"};

// A wrapper that answered a call itself (a pause in full where the display inside
// would have watched the print job's descriptor) would hold the calculator up.
TEST(DisplayWrappers, TheLockingDisplayPassesEveryCallOn)
{
    std::vector<std::string> calls;
    NotingDisplay inner(calls);
    LockingDisplay display(inner);
    callEverything(display);
    EXPECT_EQ(calls, everyCall);
}

TEST(DisplayWrappers, TheQuietDisplayPassesEveryCallOnButTheBell)
{
    std::vector<std::string> calls;
    QuietDisplay display(std::make_unique<NotingDisplay>(calls));
    callEverything(display);
    std::vector<std::string> expected = everyCall;
    std::erase(expected, "ringBell");
    EXPECT_EQ(calls, expected);
}

} // namespace
