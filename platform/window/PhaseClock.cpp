/*
 * Counts whole 70 Hz frames since the origin and groups them into phases.
 */
#include "PhaseClock.h"

namespace {

using Nanoseconds = std::chrono::nanoseconds;
constexpr std::int64_t nanosecondsPerSecond = 1'000'000'000;

} // namespace

std::int64_t PhaseClock::phase(Clock::time_point now, int framesPerPhase) const
{
    const std::int64_t elapsed = std::chrono::duration_cast<Nanoseconds>(now - origin_).count();
    // A time before the origin belongs to phase 0.
    if (elapsed < 0) {
        return 0;
    }
    const std::int64_t frames = elapsed * framesPerSecond / nanosecondsPerSecond;
    return frames / framesPerPhase;
}

PhaseClock::Clock::time_point PhaseClock::nextChange(Clock::time_point now, int framesPerPhase) const
{
    const std::int64_t frame = (phase(now, framesPerPhase) + 1) * framesPerPhase;
    // Rounded up: waking at this time finds the new phase begun.
    const std::int64_t at = (frame * nanosecondsPerSecond + framesPerSecond - 1) / framesPerSecond;
    // The end of phase 0 at 16 frames is 228,571,429 ns; one nanosecond less would still count as
    // frame 15.
    return origin_ + std::chrono::duration_cast<Clock::duration>(Nanoseconds(at));
}
