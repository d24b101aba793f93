/*
 * Checks that turning samples into steps of 10/5826 s loses nothing to rounding, however the
 * samples are divided into buffers. The totals are compared over long stretches first, then the
 * clock is walked from one step to the next by asking how many samples are missing and counting
 * just those.
 */
#include "SampleClock.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

namespace {

struct Rate {
    int sampleRateHz;
    std::size_t bufferSamples;
};

class SampleClockCounts : public testing::TestWithParam<Rate> {};

TEST_P(SampleClockCounts, TenSecondsOfSamplesInAnyBuffersAreExactly5826Steps)
{
    const auto [rateHz, bufferSamples] = GetParam();
    SampleClock clock(rateHz);
    // Ten seconds hold a whole number of steps at any rate, so the totals can be compared exactly.
    const auto tenSeconds = static_cast<std::size_t>(rateHz) * 10;
    std::uint64_t steps = 0;
    // The rounds share one clock, so a remainder wrongly kept or lost in one shows in the next.
    for (int round = 1; round <= 3; ++round) {
        for (std::size_t counted = 0; counted < tenSeconds;) {
            // The last buffer is cut to end on the ten seconds: 441000 samples are 107 buffers of
            // 4099 and one of 2407.
            const std::size_t samples = std::min(bufferSamples, tenSeconds - counted);
            steps += clock.count(samples);
            counted += samples;
        }
        EXPECT_EQ(steps, 5826u * static_cast<unsigned>(round)) << "after " << round * 10 << " s";
    }
}

INSTANTIATE_TEST_SUITE_P(RatesAndBuffers, SampleClockCounts,
                         testing::Values(Rate{48000, 1}, Rate{48000, 1024}, Rate{44100, 7}, Rate{44100, 4099},
                                         Rate{22050, 512}, Rate{8000, 333}, Rate{96000, 1000}),
                         [](const testing::TestParamInfo<Rate>& run) {
                             return std::to_string(run.param.sampleRateHz) + "Hz_by_" +
                                    std::to_string(run.param.bufferSamples);
                         });

TEST(SampleClock, EachStepEndsWithTheSampleThatCompletesIt)
{
    SampleClock clock(48000);
    std::uint64_t samples = 0;
    for (int step = 1; step <= 5826; ++step) {
        const std::size_t toNext = clock.samplesToNextStep();
        // A step is 480000 / 5826, about 82.39 samples, so whole samples give 82 or 83.
        ASSERT_GE(toNext, 82u);
        ASSERT_LE(toNext, 83u);
        ASSERT_EQ(clock.count(toNext - 1), 0u) << "step " << step;
        ASSERT_EQ(clock.count(1), 1u) << "step " << step;
        // The expected sum is rounded up: 83 samples after step 1 and 165 after step 2, which
        // leaves 82 for the second step.
        samples += toNext;
        // Step k ends with the first sample at or past k steps of time.
        ASSERT_EQ(samples, (static_cast<std::uint64_t>(step) * 480000 + 5825) / 5826) << "step " << step;
    }
}

TEST(SampleClock, ARestartedStepIsWhole)
{
    SampleClock clock(48000);
    const std::size_t wholeStep = clock.samplesToNextStep();
    // Forty samples stay within the first step, so they shorten the way to its end without
    // completing it.
    EXPECT_EQ(clock.count(40), 0u);
    EXPECT_EQ(clock.samplesToNextStep(), wholeStep - 40);
    clock.restartStep();
    EXPECT_EQ(clock.samplesToNextStep(), wholeStep);
}

} // namespace
