#pragma once

#include <chrono>
#include <cstdint>
#include <optional>

// The VGA's frame count at 70 Hz, which times both blinks: blinking cells change
// every 16 frames (about 229 ms), the cursor every 8, all from one origin so that
// they stay in step. The origin moves to each key typed, so that the cursor shows
// at once where the typing goes on.
class PhaseClock {
public:
    using Clock = std::chrono::steady_clock;

    static constexpr int framesPerSecond = 70;
    static constexpr int framesPerBlinkPhase = 16;
    static constexpr int framesPerCursorPhase = 8;

    explicit PhaseClock(Clock::time_point origin) : origin_(origin) {}

    void restart(Clock::time_point now) { origin_ = now; }

    bool blinkPhaseOn(Clock::time_point now) const { return phase(now, framesPerBlinkPhase) % 2 == 0; }
    bool cursorPhaseOn(Clock::time_point now) const { return phase(now, framesPerCursorPhase) % 2 == 0; }

    // When the next phase of that length begins.
    Clock::time_point nextBlinkChange(Clock::time_point now) const { return nextChange(now, framesPerBlinkPhase); }
    Clock::time_point nextCursorChange(Clock::time_point now) const { return nextChange(now, framesPerCursorPhase); }
    // When the screen's look next changes by itself: at the cursor's next phase where
    // it blinks, at the cells' next where any of them blink; never where nothing does.
    std::optional<Clock::time_point> nextLookChange(Clock::time_point now, bool cursorBlinks, bool cellsBlink) const;

    // The milliseconds to sleep from one time to another, rounded up, so that waking
    // then finds the time come; none below 0.
    static int millisecondsUntil(Clock::time_point from, Clock::time_point to);

private:
    std::int64_t phase(Clock::time_point now, int framesPerPhase) const;
    Clock::time_point nextChange(Clock::time_point now, int framesPerPhase) const;

    Clock::time_point origin_;
};
