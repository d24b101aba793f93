#include "RecordingSink.h"
#include "Tone.h"
#include "ToneClock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <future>
#include <thread>
#include <vector>

namespace {

// Waits for the player to become idle, giving up after a generous bound so that a
// lost wake fails the test instead of hanging it. The bound is no timing check.
bool becomesIdle()
{
    std::promise<void> idle;
    std::future<void> idleSeen = idle.get_future();
    std::thread waiter([&idle] {
        Tone::waitUntilIdle();
        idle.set_value();
    });
    const bool seen = idleSeen.wait_for(std::chrono::seconds(60)) == std::future_status::ready;
    if (!seen) {
        Tone::stop(); // releases the waiter
    }
    waiter.join();
    return seen;
}

// Two tones of 3 steps each (0.1 tick: u = 2): the second play waits on the
// other thread's steps, and its tone must follow the first without a gap.
const std::vector<Change> twoShortTones{{0, 1491}, {3, 11931}, {6, quiet}};

void playTwoShortTones()
{
    Tone::play(800, 0.1f);
    Tone::play(100, 0.1f);
}

// The steps counted from the first change on: a driver may count steps before the first tone.
std::vector<Change> fromFirstChange(std::vector<Change> changes)
{
    const std::uint64_t first = changes.empty() ? 0 : changes.front().step;
    for (Change& change : changes) {
        change.step -= first;
    }
    return changes;
}

class ToneClockTest : public testing::Test {
protected:
    RecordingSink sink;

    void TearDown() override { Tone::useVirtualClock(Tone::silentSink()); }
};

TEST_F(ToneClockTest, RealClockThreadPlaysQueuedTonesToTheEnd)
{
    Tone::useRealClock(sink);
    playTwoShortTones();
    ASSERT_TRUE(becomesIdle());
    EXPECT_EQ(sink.changes, twoShortTones);
}

TEST_F(ToneClockTest, ShutdownCutsALongToneOffAndEndsTheClockThread)
{
    Tone::useRealClock(sink);
    Tone::play(800, 5000);
    Tone::shutdown();
    EXPECT_FALSE(Tone::busy());
    ASSERT_EQ(sink.changes.size(), 2u);
    EXPECT_EQ(sink.changes.back().divisor, quiet);
}

TEST_F(ToneClockTest, DrivenClockFollowsTheStepsOfItsDriver)
{
    Tone::useDrivenClock(sink);
    std::atomic<bool> driving = true;
    std::thread driver([&driving] {
        while (driving) {
            Tone::advanceSteps(1);
            std::this_thread::yield();
        }
    });
    playTwoShortTones();
    Tone::waitUntilIdle();
    driving = false;
    driver.join();
    EXPECT_EQ(fromFirstChange(sink.changes), twoShortTones);
}

} // namespace
