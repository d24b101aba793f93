#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

// Tones found in rendered samples: silence is exact zero, a tone a square wave.
namespace SampleAnalysis {

// The samples [begin, end) of a run of sound between silences.
struct Span {
    std::size_t begin = 0;
    std::size_t end = 0;

    std::size_t length() const { return end - begin; }
};

std::vector<Span> soundingSpans(std::span<const std::int16_t> samples);

// The pitch from the rising edges (the wave going from below or at zero to above
// it), counted over whole periods.
double frequencyHz(std::span<const std::int16_t> samples, int sampleRateHz);

// Where, in a run of two square waves joined without a gap, the first ends: each
// wave starts at the top of its period, so the second one's first high half ends
// one half period after its start. `firstHalfPeriod` and `secondHalfPeriod` are the
// two half periods in samples; the second must be the longer one.
std::size_t joinOf(std::span<const std::int16_t> samples, double firstHalfPeriod, double secondHalfPeriod);

// The player's steps of 10/5826 s in a number of samples.
double steps(std::size_t samples, int sampleRateHz);

// Native 16-bit samples as SDL's disk driver writes them.
std::vector<std::int16_t> readSamples(const std::string& path);

} // namespace SampleAnalysis
