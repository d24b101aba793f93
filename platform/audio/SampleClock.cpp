#include "SampleClock.h"

#include "ToneQueue.h"

namespace {

// One sample is stepsPerTenSeconds units; one step is ten seconds' worth of
// samples in units: sampleRateHz * 10.
constexpr auto unitsPerSample = static_cast<std::uint64_t>(Tone::stepsPerTenSeconds);

} // namespace

SampleClock::SampleClock(int sampleRateHz) : unitsPerStep_(static_cast<std::uint64_t>(sampleRateHz) * 10) {}

std::size_t SampleClock::samplesToNextStep() const
{
    return static_cast<std::size_t>((unitsPerStep_ - carried_ + unitsPerSample - 1) / unitsPerSample);
}

std::uint32_t SampleClock::count(std::size_t samples)
{
    const std::uint64_t units = carried_ + static_cast<std::uint64_t>(samples) * unitsPerSample;
    carried_ = units % unitsPerStep_;
    return static_cast<std::uint32_t>(units / unitsPerStep_);
}
