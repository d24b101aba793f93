#pragma once

#include <cstdint>

// The speaker's square wave at 1193180 Hz / divisor, sample by sample at a sample
// rate, each tone from the top of its wave. Shared by the audio device's renderer
// and the web page's, so that both sound alike to the sample.
class SquareWave {
public:
    // A moderate level, far from clipping even after the device's own conversions.
    static constexpr std::int16_t amplitude = 6000;

    explicit SquareWave(int sampleRateHz) : sampleRateHz_(static_cast<std::uint64_t>(sampleRateHz)) {}

    // The tone of `divisor` from its start; Tone::pauseDivisor, or sounding false: silence.
    void start(bool sounding, std::uint16_t divisor);

    std::int16_t nextSample();

private:
    std::uint64_t sampleRateHz_;
    std::uint64_t periodUnits_ = 0; // a period of the wave in 1/(rate * 1193180) s; 0: silent
    std::uint64_t phaseUnits_ = 0;
};
