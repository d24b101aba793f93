/*
 * Plays tones with the renderer as the player's sink and as what drives its clock, so steps pass
 * as samples are rendered and neither a device nor real time is needed. Each test installs its own
 * renderer before it plays, renders until the player is quiet or has reached a step, and checks
 * the collected samples, the step count or the number of tones started. The player is shared by
 * the whole process, which is why its clock and sink are put back after each test.
 */
#include "SampleAnalysis.h"
#include "Tone.h"
#include "ToneClock.h"
#include "ToneRenderer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace {

using SampleAnalysis::frequencyHz;
using SampleAnalysis::soundingSpans;

// The samples that end a number of steps, counted from a tone's start.
std::size_t samplesOf(std::uint64_t steps, int rateHz)
{
    // Adding 5825 rounds the division up, since a step ends with the first sample at or past its
    // time: 231 steps at 48000 Hz take 19031.93 samples, so 19032.
    return static_cast<std::size_t>((steps * static_cast<std::uint64_t>(rateHz) * 10 + 5825) / 5826);
}

// The pitch the timer's whole divisor gives.
double pitchOf(int frequencyHz)
{
    // The whole division drops the fraction, which shifts the pitch a little: 800 Hz gives divisor
    // 1491 and so about 800.25 Hz.
    const int divisor = 1193180 / frequencyHz;
    return 1193180.0 / divisor;
}

class ToneRendererTest : public testing::Test {
protected:
    // The player outlives the renderer, a local of the test body, so it is given a sink that lasts
    // as long as the program.
    void TearDown() override { Tone::useVirtualClock(Tone::silentSink()); }

    // Renders buffers, as a device's callback would, until the player is quiet.
    static void renderUntilQuiet(ToneRenderer& renderer, std::vector<std::int16_t>& samples,
                                 std::size_t bufferSamples = 512)
    {
        // The limit on buffers turns a tone that never ends into a failed assertion instead of a
        // test that hangs. That assertion leaves only this helper; the calling test goes on.
        for (int buffers = 0; renderer.sounding() && buffers < 100'000; ++buffers) {
            std::vector<std::int16_t> buffer(bufferSamples);
            renderer.render(buffer);
            samples.insert(samples.end(), buffer.begin(), buffer.end());
        }
        ASSERT_FALSE(renderer.sounding());
    }

    // One sample at a time, until the player's clock has reached the step.
    static void renderUntilStep(ToneRenderer& renderer, std::vector<std::int16_t>& samples, std::uint64_t step)
    {
        // Larger buffers could run past the wanted step, and a tone played afterwards would then
        // come too late to follow without a gap.
        while (Tone::currentStep() < step) {
            std::int16_t sample = 0;
            renderer.render({&sample, 1});
            samples.push_back(sample);
        }
    }
};

struct ToneCase {
    std::int16_t frequencyHz;
    float durationTicks;
    int sampleRateHz;
    // The cases hold 33 steps to a tick with the fraction dropped: 7 ticks are 231 steps, half a
    // tick is 16.
    std::uint64_t lengthSteps;
};

// Takes its parameter through WithParamInterface because the fixture already derives from
// testing::Test; TestWithParam would bring in that base a second time.
class EachTone : public ToneRendererTest, public testing::WithParamInterface<ToneCase> {};

TEST_P(EachTone, IsItsSquareWaveFromTheFirstSampleForExactlyItsSteps)
{
    const ToneCase tone = GetParam();
    ToneRenderer renderer(tone.sampleRateHz);
    Tone::useDrivenClock(renderer);
    Tone::play(tone.frequencyHz, tone.durationTicks);
    std::vector<std::int16_t> samples;
    // The tone ends inside a buffer: 19032 samples stop within the 44th buffer of 441, whose rest
    // must be exact zero for the length below to hold.
    renderUntilQuiet(renderer, samples, 441);

    const auto spans = soundingSpans(samples);
    ASSERT_EQ(spans.size(), 1u);
    EXPECT_EQ(spans[0].begin, 0u);
    EXPECT_EQ(spans[0].length(), samplesOf(tone.lengthSteps, tone.sampleRateHz));
    // The silent rest of the last buffer adds no steps.
    EXPECT_EQ(Tone::currentStep(), tone.lengthSteps);
    const std::span<const std::int16_t> wave(samples.data(), spans[0].end);
    EXPECT_NEAR(frequencyHz(wave, tone.sampleRateHz), pitchOf(tone.frequencyHz), pitchOf(tone.frequencyHz) * 0.001);
    // A moderate level, a long way from clipping.
    const auto [lowest, highest] = std::minmax_element(wave.begin(), wave.end());
    // The wave swings equally far above and below zero.
    EXPECT_EQ(*highest, -*lowest);
    EXPECT_GE(*highest, 32767 / 10);
    EXPECT_LE(*highest, 32767 / 4);
}

INSTANTIATE_TEST_SUITE_P(CalculatorTonesAndRates, EachTone,
                         testing::Values(ToneCase{100, 7, 48000, 231}, ToneCase{50, 7, 48000, 231},
                                         ToneCase{800, 3, 48000, 99}, ToneCase{800, 3, 44100, 99},
                                         ToneCase{50, 7, 22050, 231}, ToneCase{37, 7, 8000, 231},
                                         ToneCase{4000, 0.5f, 96000, 16}),
                         [](const testing::TestParamInfo<ToneCase>& run) {
                             return std::to_string(run.param.frequencyHz) + "Hz_" +
                                    std::to_string(run.param.lengthSteps) + "steps_at_" +
                                    std::to_string(run.param.sampleRateHz);
                         });

TEST_F(ToneRendererTest, AToneQueuedWhileAnotherSoundsStartsOnTheSampleAfterIt)
{
    constexpr int rateHz = 48000;
    ToneRenderer renderer(rateHz);
    Tone::useDrivenClock(renderer);
    std::vector<std::int16_t> samples;
    Tone::play(100, 7);
    // With one step of the alert left there is room: the fault tone is queued at once.
    renderUntilStep(renderer, samples, 230);
    Tone::play(50, 7);
    // The first tone has 82 samples left here, so a single call to render must pass from one tone
    // to the next inside its buffer.
    renderUntilQuiet(renderer, samples, 1000);

    const auto spans = soundingSpans(samples);
    ASSERT_EQ(spans.size(), 1u);
    EXPECT_EQ(spans[0].length(), samplesOf(462, rateHz));
    const std::span<const std::int16_t> both(samples.data(), spans[0].end);
    const std::size_t join = SampleAnalysis::joinOf(both, rateHz / (2 * pitchOf(100)), rateHz / (2 * pitchOf(50)));
    // Both the length of the whole run and the place of the join are needed: a first tone cut
    // short and a second one stretched would leave the total right.
    EXPECT_EQ(join, samplesOf(231, rateHz));
    EXPECT_NEAR(frequencyHz(both.first(join), rateHz), pitchOf(100), 0.1);
    EXPECT_NEAR(frequencyHz(both.subspan(join), rateHz), pitchOf(50), 0.05);
}

TEST_F(ToneRendererTest, APauseIsSilenceWhoseStepsAreCountedInSamples)
{
    constexpr int rateHz = 48000;
    ToneRenderer renderer(rateHz);
    Tone::useDrivenClock(renderer);
    std::vector<std::int16_t> samples;
    Tone::play(0, 3);
    EXPECT_TRUE(renderer.sounding()); // the device must run through the pause
    // One of the pause's 99 steps is left, so the tone is queued behind it and must start exactly
    // where the pause ends.
    renderUntilStep(renderer, samples, 98);
    Tone::play(800, 3);
    renderUntilQuiet(renderer, samples);

    const auto spans = soundingSpans(samples);
    ASSERT_EQ(spans.size(), 1u);
    EXPECT_EQ(spans[0].begin, samplesOf(99, rateHz));
    EXPECT_EQ(spans[0].end, samplesOf(198, rateHz));
    // The pause is not counted as a started tone.
    EXPECT_EQ(renderer.takeTonesStarted(), 1);
}

TEST_F(ToneRendererTest, AStopSilencesTheNextSamplesAndCountsNoMoreSteps)
{
    ToneRenderer renderer(48000);
    Tone::useDrivenClock(renderer);
    Tone::play(800, 3);
    // At 48000 Hz 300 samples are three whole steps and part of a fourth, so the stop comes in the
    // middle of a step and long before the tone's own end.
    std::vector<std::int16_t> samples(300);
    renderer.render(samples);
    Tone::stop();
    EXPECT_FALSE(renderer.sounding());
    const std::uint64_t stepAtStop = Tone::currentStep();
    // Filled with ones, so a renderer that left the buffer untouched would fail the count of
    // zeros. Its 1024 samples would be about 12 steps if the clock still ran.
    std::vector<std::int16_t> after(1024, 1);
    renderer.render(after);
    EXPECT_EQ(std::count(after.begin(), after.end(), 0), 1024);
    EXPECT_EQ(Tone::currentStep(), stepAtStop);
}

TEST_F(ToneRendererTest, CountsEachStartedToneOnceForTheBell)
{
    ToneRenderer renderer(48000);
    Tone::useDrivenClock(renderer);
    std::vector<std::int16_t> samples;
    for (const int frequencyHz : {800, 0, 100}) {
        Tone::play(static_cast<std::int16_t>(frequencyHz), 0.1f);
        // Each tone is finished before the next is played, so the count below covers three
        // separate starts from quiet.
        renderUntilQuiet(renderer, samples);
    }
    EXPECT_EQ(renderer.takeTonesStarted(), 2);
    // Taking the count also clears it, so no tone is reported twice.
    EXPECT_EQ(renderer.takeTonesStarted(), 0);
}

} // namespace
