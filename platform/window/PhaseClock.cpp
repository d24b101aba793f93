/*
 * Derives blink phases from the time since a movable origin, keeping no counter, so asking twice
 * for the same time gives the same answer.
 */
#include "PhaseClock.h"

#include <algorithm>

namespace {

using Nanoseconds = std::chrono::nanoseconds;
constexpr std::int64_t nanosecondsPerSecond = 1'000'000'000;

} // namespace

std::int64_t PhaseClock::phase(Clock::time_point now, int framesPerPhase) const
{
    const std::int64_t elapsed = std::chrono::duration_cast<Nanoseconds>(now - origin_).count();
    // A time before the origin counts as phase 0, which is an "on" phase.
    if (elapsed < 0) {
        return 0;
    }
    const std::int64_t frames = elapsed * framesPerSecond / nanosecondsPerSecond;
    return frames / framesPerPhase;
}

PhaseClock::Clock::time_point PhaseClock::nextChange(Clock::time_point now, int framesPerPhase) const
{
    // From phase 0 of 8 frames the change is at frame 8, 114,285,714.3 ns: rounded down, phase()
    // would still count 7 frames.
    const std::int64_t frame = (phase(now, framesPerPhase) + 1) * framesPerPhase;
    // Rounded up: waking at this time finds the new phase begun.
    const std::int64_t at = (frame * nanosecondsPerSecond + framesPerSecond - 1) / framesPerSecond;
    return origin_ + std::chrono::duration_cast<Clock::duration>(Nanoseconds(at));
}

std::optional<PhaseClock::Clock::time_point> PhaseClock::nextLookChange(Clock::time_point now, bool cursorBlinks,
                                                                        bool cellsBlink) const
{
    std::optional<Clock::time_point> change;
    if (cursorBlinks) {
        change = nextCursorChange(now);
    }
    if (cellsBlink) {
        // max() stands in for a cursor that does not blink, so the cells' change wins.
        change = std::min(change.value_or(Clock::time_point::max()), nextBlinkChange(now));
    }
    return change;
}

int PhaseClock::millisecondsUntil(Clock::time_point from, Clock::time_point to)
{
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(to - from).count();
    return static_cast<int>(std::clamp<std::int64_t>(left, 0, INT32_MAX));
}
