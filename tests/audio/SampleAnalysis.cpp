/*
 * Measures rendered tones by scanning the samples from front to back, with exact zero as the mark
 * of silence. Samples read from a recording are cut into spans, whose pitch and length are then
 * taken one by one. Two tones with no silence between them come out as a single span, which joinOf
 * has to split before either can be measured.
 */
#include "SampleAnalysis.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>

namespace SampleAnalysis {

std::vector<Span> soundingSpans(std::span<const std::int16_t> samples)
{
    std::vector<Span> spans;
    for (std::size_t i = 0; i < samples.size();) {
        if (samples[i] == 0) {
            ++i;
            continue;
        }
        Span span{i, i};
        while (span.end < samples.size() && samples[span.end] != 0) {
            ++span.end;
        }
        spans.push_back(span);
        i = span.end;
    }
    return spans;
}

double frequencyHz(std::span<const std::int16_t> samples, int sampleRateHz)
{
    std::vector<std::size_t> risingEdges;
    for (std::size_t i = 0; i < samples.size(); ++i) {
        // The sample before the first counts as zero, so a tone that starts high has its first
        // edge at index 0.
        const std::int16_t before = i == 0 ? 0 : samples[i - 1];
        if (before <= 0 && samples[i] > 0) {
            risingEdges.push_back(i);
        }
    }
    if (risingEdges.size() < 2) {
        return 0.0;
    }
    const auto periods = static_cast<double>(risingEdges.size() - 1);
    // Edges at 0, 480 and 960 enclose two periods: at 48000 Hz that is 2 * 48000 / 960 = 100 Hz.
    return periods * sampleRateHz / static_cast<double>(risingEdges.back() - risingEdges.front());
}

std::size_t joinOf(std::span<const std::int16_t> samples, double firstHalfPeriod, double secondHalfPeriod)
{
    // Halfway between the two: half periods of 240 and 480 samples give a limit of 360, far from
    // the rounding of either.
    const double longRun = (firstHalfPeriod + secondHalfPeriod) / 2;
    std::size_t runStart = 0;
    // Goes one past the last sample, so that a run reaching the end is measured too.
    for (std::size_t i = 1; i <= samples.size(); ++i) {
        if (i < samples.size() && (samples[i] > 0) == (samples[i - 1] > 0)) {
            continue;
        }
        // The first run too long for the first wave is the second wave's first high half.
        if (static_cast<double>(i - runStart) > longRun) {
            // Counted back from the run's end, because the first wave may stop while high and so
            // lengthen this run.
            return i - static_cast<std::size_t>(std::lround(secondHalfPeriod));
        }
        runStart = i;
    }
    return samples.size();
}

double steps(std::size_t samples, int sampleRateHz)
{
    return static_cast<double>(samples) * 5826.0 / (sampleRateHz * 10.0);
}

std::vector<std::int16_t> readSamples(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    const std::vector<char> bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    // A file that cannot be opened gives an empty vector; an odd last byte is dropped.
    std::vector<std::int16_t> samples(bytes.size() / sizeof(std::int16_t));
    std::copy_n(bytes.begin(), samples.size() * sizeof(std::int16_t), reinterpret_cast<char*>(samples.data()));
    return samples;
}

} // namespace SampleAnalysis
