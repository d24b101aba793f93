/*
 * Checks the clock that tells whether the cursor and the blinking cells are in their visible
 * phase, and when that next changes. Moments are passed in as values, so no test waits and each
 * boundary can be tried to the nanosecond. Phases are counted in 70 Hz frames from the origin,
 * which restart moves, and both kinds begin visible.
 */
#include "PhaseClock.h"

#include <gtest/gtest.h>

namespace {

using Clock = PhaseClock::Clock;
using std::chrono::milliseconds;
using std::chrono::nanoseconds;

const Clock::time_point origin = Clock::time_point{} + std::chrono::hours(5);

// Frame n of 70 Hz begins n / 70 s after the origin, in whole nanoseconds rounded up.
Clock::time_point frame(int n) { return origin + nanoseconds((n * 1'000'000'000LL + 69) / 70); }

TEST(PhaseClock, CursorChangesEvery8FramesAndCellsEvery16)
{
    const PhaseClock clock(origin);
    struct Moment {
        Clock::time_point at;
        bool cursorOn;
        bool blinkOn;
    };
    // Each boundary is tried at its first nanosecond and some also one before it: frame(8) is
    // 114,285,715 ns, and at 114,285,714 the cursor is still on. After 32 frames both phases are
    // back where they began. A moment before the origin counts as the first phase.
    for (const Moment moment : {Moment{origin, true, true}, Moment{frame(8) - nanoseconds(1), true, true},
                                Moment{frame(8), false, true}, Moment{frame(16) - nanoseconds(1), false, true},
                                Moment{frame(16), true, false}, Moment{frame(24), false, false},
                                Moment{frame(32), true, true}, Moment{origin - milliseconds(5), true, true}}) {
        const auto since = std::chrono::duration_cast<nanoseconds>(moment.at - origin).count();
        EXPECT_EQ(clock.cursorPhaseOn(moment.at), moment.cursorOn) << since << " ns";
        EXPECT_EQ(clock.blinkPhaseOn(moment.at), moment.blinkOn) << since << " ns";
    }
}

TEST(PhaseClock, NextChangeIsTheFirstMomentOfTheNextPhase)
{
    const PhaseClock clock(origin);
    EXPECT_EQ(clock.nextCursorChange(origin), frame(8));
    // Asked exactly at a change, the answer is the following one; returning the same moment would
    // leave a waiting caller with no time to wait.
    EXPECT_EQ(clock.nextCursorChange(frame(8)), frame(16));
    EXPECT_EQ(clock.nextBlinkChange(origin + milliseconds(1)), frame(16));
    EXPECT_EQ(clock.nextBlinkChange(frame(16)), frame(32));
    // In the clock's own answers: about 114 ms for a cursor phase, 229 ms for a blink
    // phase, 457 ms for a whole blink, and waking then finds the new phase begun.
    const auto msSinceOrigin = [](Clock::time_point moment) {
        return std::chrono::duration_cast<milliseconds>(moment - origin).count();
    };
    const Clock::time_point blinkOff = clock.nextBlinkChange(origin);
    EXPECT_EQ(msSinceOrigin(clock.nextCursorChange(origin)), 114);
    // 16 / 70 s is 228.57 ms, and duration_cast drops the fraction.
    EXPECT_EQ(msSinceOrigin(blinkOff), 228);
    EXPECT_EQ(msSinceOrigin(clock.nextBlinkChange(blinkOff)), 457);
    EXPECT_FALSE(clock.blinkPhaseOn(blinkOff));
    EXPECT_TRUE(clock.blinkPhaseOn(blinkOff - nanoseconds(1)));
    EXPECT_TRUE(clock.blinkPhaseOn(clock.nextBlinkChange(blinkOff)));
}

TEST(PhaseClock, RestartShowsTheCursorAtOnce)
{
    PhaseClock clock(origin);
    // Frame 9 lies in the cursor's dark phase, frames 8 to 15, so only the restart can make it
    // visible. The next change is then a full 8 frames after the key, not at frame(16).
    const Clock::time_point key = frame(9);
    EXPECT_FALSE(clock.cursorPhaseOn(key));
    clock.restart(key);
    EXPECT_TRUE(clock.cursorPhaseOn(key));
    EXPECT_EQ(clock.nextCursorChange(key), key + (frame(8) - origin));
}

// What wakes a display: the sooner of the phases that show; nothing when none blinks.
TEST(PhaseClock, TheLookChangesAtTheSoonerPhaseThatShows)
{
    const PhaseClock clock(origin);
    const Clock::time_point now = frame(10);
    EXPECT_EQ(clock.nextLookChange(now, false, false), std::nullopt);
    // From frame 10 the cursor and the cells both change next at frame 16. The calls from frame 17
    // tell them apart: 24 for the cursor, 32 for the cells, and the sooner when both show.
    EXPECT_EQ(clock.nextLookChange(now, true, false), frame(16));
    EXPECT_EQ(clock.nextLookChange(frame(17), true, false), frame(24));
    EXPECT_EQ(clock.nextLookChange(frame(17), false, true), frame(32));
    EXPECT_EQ(clock.nextLookChange(frame(17), true, true), frame(24));
    // Rounded down, the wait would be 0 ms and end before the phase has changed.
    EXPECT_EQ(PhaseClock::millisecondsUntil(origin, origin + nanoseconds(1)), 1) << "rounded up";
    EXPECT_EQ(PhaseClock::millisecondsUntil(origin + milliseconds(5), origin), 0) << "none below 0";
}

} // namespace
