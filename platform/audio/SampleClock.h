#pragma once

#include <cstddef>
#include <cstdint>

// The tone player's steps of 1/582.6 s counted from audio samples: a step ends
// with the sample that brings the count past it, and the part of a step that
// a sample does not fill is carried to the next, so no time is lost or gained
// however the samples are split into buffers.
class SampleClock {
public:
    explicit SampleClock(int sampleRateHz);

    // Samples up to and including the one that ends the step now running.
    std::size_t samplesToNextStep() const;

    // Counts samples; returns the steps they ended.
    std::uint32_t count(std::size_t samples);

    // The next sample starts a fresh step (a tone that starts from silence gets
    // its first step whole).
    void restartStep() { carried_ = 0; }

private:
    std::uint64_t unitsPerStep_; // a step in units of 1/5826 of a sample
    std::uint64_t carried_ = 0;  // of the step now running, in the same units
};
