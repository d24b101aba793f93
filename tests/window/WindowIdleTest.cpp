#include "WindowFixture.h"

#include "Console.h"

#include <algorithm>
#include <functional>
#include <unistd.h>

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
        // Draws the prompt now, so that later counts start from a finished screen. The 18
        // characters from column 1 leave the cursor in column 19.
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
    // The phase lasts 114.29 ms. Rounded down, the sleep would end just before the change and cost
    // a second wake-up.
    EXPECT_EQ(display->sleepLimitMs(), 115) << "8 frames of 70 Hz, rounded up";
    phaseTime = keyTime + 120ms;
    // The next change is at 228.57 ms, so 108.57 ms are left at 120 ms.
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
    // Focus comes back first, so that the missing limit below is due to the minimising alone.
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
    // Foreground 21 is colour 5 plus 16, and the 16 makes the cells blink.
    Console::setColor(21, 0);
    Console::moveTo(7, 12);
    Console::write("Printing!");
    Console::pause(0);
    EXPECT_EQ(display->sleepLimitMs(), 229) << "16 frames of 70 Hz, rounded up";
    show(CursorShape::underline);
    // Cells change every 16 frames and the cursor every 8, so the nearer change, the cursor's,
    // sets the limit.
    EXPECT_EQ(display->sleepLimitMs(), 115) << "the cursor's phases fall on the cells' and between";
}

TEST_F(WindowIdleTest, DrawsNothingWhileNothingChanges)
{
    show(CursorShape::underline);
    // Taken after the cursor has been drawn, so its first appearance is not counted.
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
    // The cursor returns to where it was, so its own row does not change and only rows 2 and 20
    // are uploaded.
    Console::moveTo(5, 19);
    Console::pause(0);
    EXPECT_EQ(display->drawCounts().presents, before.presents + 1) << "one frame for all of a change";
    EXPECT_EQ(display->drawCounts().rowsUploaded, before.rowsUploaded + 2);
}

// At the same prompt, the window's waits on the fixture's clock, which moves only
// as they do: a wait that times out moves it on by its timeout and is a wake-up;
// the key the test waits for is an Enter that comes when the clock reaches keyDue.
class WindowWakeUpTest : public WindowIdleTest {
protected:
    WindowWakeUpTest()
    {
        // SDL's wait functions are plain function pointers, so the lambdas below cannot capture
        // the fixture and reach it through this static pointer. All this belongs in the
        // constructor because SetUp opens the window with video and options.
        current = this;
        options.now = [this] { return phaseTime; };
        video.WaitEventTimeout = [](SDL_Event* event, int timeoutMs) {
            return current->waitFor(*event, std::chrono::milliseconds(timeoutMs));
        };
        video.WaitEvent = [](SDL_Event* event) { return current->waitFor(*event, std::nullopt); };
    }
    ~WindowWakeUpTest() override { current = nullptr; }

    void writeBlinking()
    {
        Console::setColor(21, 0);
        Console::moveTo(7, 12);
        Console::write("Printing!");
        // Back to a steady colour and to the prompt's column, so that the cursor and any later
        // text are not part of the blinking cells.
        Console::setColor(7, 0);
        Console::moveTo(5, 19);
    }

    // What waiting that long for a key costs.
    struct Cost {
        int wakeUps = 0;
        int presents = 0;
    };
    // Makes the Enter due after the given wait, runs the reader that waits for it, and returns the
    // wake-ups and frames in between. The clock must still stand at keyTime when this is called,
    // since the check after the reader counts from there.
    Cost waitForKey(std::chrono::milliseconds wait, const std::function<void()>& reader)
    {
        keyDue = phaseTime + wait;
        const int wakeUpsBefore = wakeUps;
        const int presentsBefore = display->drawCounts().presents;
        reader();
        EXPECT_EQ(phaseTime, keyTime + wait) << "the key came when it was due";
        return {wakeUps - wakeUpsBefore, display->drawCounts().presents - presentsBefore};
    }

    int wakeUps = 0;
    std::optional<Clock::time_point> keyDue;
    // A byte written to newsFd when the clock reaches newsDue.
    std::optional<Clock::time_point> newsDue;
    int newsFd = -1;

private:
    int waitFor(SDL_Event& event, std::optional<std::chrono::milliseconds> timeout)
    {
        if (newsDue && timeout && *newsDue <= phaseTime + *timeout) {
            phaseTime = std::max(phaseTime, *newsDue);
            newsDue.reset();
            EXPECT_EQ(write(newsFd, "!", 1), 1);
            ++wakeUps;
            return 0;
        }
        // A wait for ever with no key to come, or a window that polls, would hold
        // the test for ever: a key ends it at once.
        const bool stuck = (!timeout && !keyDue) || wakeUps > runawayWakeUps;
        if (stuck) {
            if (timeout) {
                ADD_FAILURE() << "more than " << runawayWakeUps << " wake-ups";
            } else {
                ADD_FAILURE() << "a wait for ever, and no key to end it";
            }
        }
        if (stuck || (keyDue && (!timeout || *keyDue <= phaseTime + *timeout))) {
            phaseTime = std::max(phaseTime, keyDue.value_or(phaseTime));
            keyDue.reset();
            event = SDL_Event{};
            event.type = SDL_KEYDOWN;
            event.key.state = SDL_PRESSED;
            event.key.keysym.sym = SDLK_RETURN;
            return 1;
        }
        if (timeout) {
            phaseTime += *timeout;
        }
        ++wakeUps;
        return 0;
    }

    // Far above the 90 wake-ups the tests allow. A window polling with a timeout of 0 would not
    // move the clock, so the key would not come due and only this limit ends the loop.
    static constexpr int runawayWakeUps = 100'000;
    static inline WindowWakeUpTest* current = nullptr;
};

constexpr auto tenSeconds = 10s;

struct IdleCase {
    const char* what;
    CursorShape cursor;
    bool blinking;
    bool focused;
    // Bounds around the exact count: ten seconds hold 87 cursor changes (87.5 phases) or 43 cell
    // changes (43.75).
    int leastWakeUps; // in ten seconds
    int mostWakeUps;
};

class WindowIdleCaseTest : public WindowWakeUpTest, public testing::WithParamInterface<IdleCase> {};

// The cursor's phase changes 8.75 times a second, the cells' 4.375 times, on the
// same frames; a wake-up that draws nothing new would be a waste.
TEST_P(WindowIdleCaseTest, AtMostNineWakeUpsASecondAndNoneWithNothingToBlink)
{
    const IdleCase& idle = GetParam();
    if (idle.blinking) {
        writeBlinking();
    }
    if (!idle.focused) {
        pushWindowEvent(SDL_WINDOWEVENT_FOCUS_LOST);
    }
    display->showCursor(idle.cursor);
    // Draws the starting state before the counting begins, so that the cost holds only what the
    // waiting itself causes.
    Console::pause(0);
    const Cost cost = waitForKey(tenSeconds, [this] { keyboard->nextKey(); });
    EXPECT_GE(cost.wakeUps, idle.leastWakeUps);
    EXPECT_LE(cost.wakeUps, idle.mostWakeUps);
    EXPECT_EQ(cost.presents, cost.wakeUps) << "each wake-up draws one new frame, and only a wake-up does";
}

// Blinking cells beside a cursor keep the cursor's range, since every cell change falls on a
// cursor change. The names become parts of test names, which take no spaces.
INSTANTIATE_TEST_SUITE_P(
    Idle, WindowIdleCaseTest,
    testing::Values(IdleCase{"OverwriteCursor", CursorShape::underline, false, true, 80, 90},
                    IdleCase{"InsertCursor", CursorShape::block, false, true, 80, 90},
                    IdleCase{"CursorBesideBlinkingCells", CursorShape::underline, true, true, 80, 90},
                    IdleCase{"BlinkingCellsAlone", CursorShape::hidden, true, true, 40, 45},
                    IdleCase{"NoCursorNothingBlinking", CursorShape::hidden, false, true, 0, 0},
                    IdleCase{"CursorOutOfFocus", CursorShape::underline, false, false, 0, 0}),
    [](const testing::TestParamInfo<IdleCase>& each) { return std::string(each.param.what); });

TEST_F(WindowWakeUpTest, ALineReadWakesForTheCursorAlone)
{
    // The Enter is the only key, so the line read is empty.
    const Cost cost = waitForKey(tenSeconds, [] { EXPECT_EQ(Console::readLine("? "), ""); });
    EXPECT_GE(cost.wakeUps, 80);
    EXPECT_LE(cost.wakeUps, 90);
}

// A print's pause ends as soon as the job's news comes, however far off its deadline:
// SDL's wait cannot watch the job's descriptor, so the window looks at it between
// short waits.
TEST_F(WindowWakeUpTest, APauseWatchingADescriptorEndsWhenItIsReadable)
{
    int ends[2] = {-1, -1};
    ASSERT_EQ(pipe(ends), 0);
    Clock::time_point start = phaseTime;
    EXPECT_FALSE(Console::pauseUntilReadable(ends[0], 500)) << "no news";
    EXPECT_EQ(phaseTime, start + 500ms) << "the whole pause";

    start = phaseTime;
    const int wakeUpsBefore = wakeUps;
    newsFd = ends[1];
    newsDue = start + 1234ms;
    EXPECT_TRUE(Console::pauseUntilReadable(ends[0], 4000)) << "the news ended it";
    EXPECT_GE(phaseTime, start + 1234ms);
    EXPECT_LE(phaseTime, start + 1244ms) << "at the next look, 10 ms after the news at most";
    EXPECT_LE(wakeUps - wakeUpsBefore, 1240 / 10 + 2) << "no more than a look every 10 ms";

    start = phaseTime;
    EXPECT_TRUE(Console::pauseUntilReadable(ends[0], 4000)) << "news already waiting";
    EXPECT_EQ(phaseTime, start) << "at once";
    close(ends[0]);
    close(ends[1]);
}

TEST_F(WindowWakeUpTest, APauseWithNothingToBlinkIsOneWait)
{
    // keyDue is not set here, so the pause has to end by its own timeout; a wait without one would
    // be reported as a failure.
    Console::pause(static_cast<int>(std::chrono::milliseconds(tenSeconds).count()));
    EXPECT_EQ(wakeUps, 1) << "the wait that ends the pause";
    EXPECT_EQ(phaseTime, keyTime + tenSeconds);
}

} // namespace
