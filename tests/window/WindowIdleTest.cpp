#include "WindowFixture.h"

#include "Console.h"

using namespace std::chrono_literals;
using Console::CursorShape;

namespace {

// While the program waits, the window wakes only for a blink phase, and a wake
// costs only the text rows whose pixels change.
class WindowIdleTest : public WindowFixture {
protected:
    void SetUp() override
    {
        WindowFixture::SetUp();
        Console::attach(*display, *keyboard, false);
        Console::setPages(0);
        Console::moveTo(5, 1);
        Console::write("Next Calculation: ");
        Console::pause(0);
    }

    void show(CursorShape shape)
    {
        display->showCursor(shape);
        Console::pause(0);
    }
};

TEST_F(WindowIdleTest, SleepsUntilAnEventWithNoCursorAndNothingBlinking)
{
    EXPECT_EQ(display->sleepLimitMs(), std::nullopt);
}

TEST_F(WindowIdleTest, WakesForEachCursorPhaseWhileALineIsRead)
{
    show(CursorShape::underline);
    EXPECT_EQ(display->sleepLimitMs(), 115) << "8 frames of 70 Hz, rounded up";
    phaseTime = keyTime + 120ms;
    EXPECT_EQ(display->sleepLimitMs(), 109);
    show(CursorShape::block);
    EXPECT_EQ(display->sleepLimitMs(), 109) << "the shape keeps the phase";
}

TEST_F(WindowIdleTest, OutOfFocusOrMinimisedTheCursorWakesNoOne)
{
    show(CursorShape::underline);
    pushWindowEvent(SDL_WINDOWEVENT_FOCUS_LOST);
    display->takeEvents();
    EXPECT_EQ(display->sleepLimitMs(), std::nullopt);
    pushWindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED);
    pushWindowEvent(SDL_WINDOWEVENT_MINIMIZED);
    display->takeEvents();
    EXPECT_EQ(display->sleepLimitMs(), std::nullopt);
    pushWindowEvent(SDL_WINDOWEVENT_RESTORED);
    display->takeEvents();
    EXPECT_EQ(display->sleepLimitMs(), 115);
}

TEST_F(WindowIdleTest, BlinkingCellsWakeItForTheirPhases)
{
    Console::setColor(21, 0);
    Console::moveTo(7, 12);
    Console::write("Printing!");
    Console::pause(0);
    EXPECT_EQ(display->sleepLimitMs(), 229) << "16 frames of 70 Hz, rounded up";
    show(CursorShape::underline);
    EXPECT_EQ(display->sleepLimitMs(), 115) << "the cursor's phases fall on the cells' and between";
}

TEST_F(WindowIdleTest, DrawsNothingWhileNothingChanges)
{
    show(CursorShape::underline);
    const WindowDisplay::DrawCounts before = display->drawCounts();
    display->pause(0);
    Console::pause(0);
    EXPECT_EQ(display->drawCounts().presents, before.presents);
    EXPECT_EQ(display->drawCounts().rowsUploaded, before.rowsUploaded);
}

TEST_F(WindowIdleTest, APhaseOrAChangeRedrawsOnlyItsRows)
{
    show(CursorShape::underline);
    WindowDisplay::DrawCounts before = display->drawCounts();
    phaseTime = keyTime + 120ms; // the cursor's off phase
    display->pause(0);
    EXPECT_EQ(display->drawCounts().presents, before.presents + 1);
    EXPECT_EQ(display->drawCounts().rowsUploaded, before.rowsUploaded + 1) << "the cursor's row alone";

    before = display->drawCounts();
    Console::moveTo(2, 1);
    Console::write("a");
    Console::moveTo(20, 1);
    Console::write("b");
    Console::moveTo(5, 19);
    Console::pause(0);
    EXPECT_EQ(display->drawCounts().presents, before.presents + 1) << "one frame for all of a change";
    EXPECT_EQ(display->drawCounts().rowsUploaded, before.rowsUploaded + 2);
}

} // namespace
