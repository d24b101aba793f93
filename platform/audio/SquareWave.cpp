/*
 * Draws a square wave in integer arithmetic, so its pitch does not drift by rounding.
 */
#include "SquareWave.h"

namespace {

// The timer clock whose divisors give the pitches.
constexpr std::uint64_t timerClockHz = 1193180;

} // namespace

void SquareWave::start(bool sounding, std::uint16_t divisor)
{
    periodUnits_ = sounding ? sampleRateHz_ * divisor : 0;
    phaseUnits_ = 0;
}

std::int16_t SquareWave::nextSample()
{
    if (periodUnits_ == 0) {
        return 0;
    }
    const std::int16_t sample = 2 * phaseUnits_ < periodUnits_ ? amplitude : static_cast<std::int16_t>(-amplitude);
    // At 48000 Hz and divisor 1000 a period is 48,000,000 units, about 40.2 samples; the remainder
    // carries over.
    phaseUnits_ = (phaseUnits_ + timerClockHz) % periodUnits_;
    return sample;
}
