#include "AudioOutput.h"
#include "HeadlessDevices.h"
#include "ProgramSession.h"
#include "SampleAnalysis.h"
#include "SdlLibrary.h"
#include "Tone.h"
#include "ToneClock.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <dlfcn.h>
#include <string>

namespace {

using ProgramSession::TemporaryDirectory;

bool sdlMapped()
{
    void* const library = dlopen(SdlLibrary::runtimeName, RTLD_NOW | RTLD_NOLOAD);
    if (library != nullptr) {
        dlclose(library);
    }
    return library != nullptr;
}

class AudioLoadingTest : public testing::Test {
protected:
    void SetUp() override
    {
        setenv("SDL_AUDIODRIVER", "disk", 1);
        setenv("SDL_DISKAUDIOFILE", recording.c_str(), 1);
    }
    void TearDown() override
    {
        Tone::shutdown();
        AudioOutput::stop();
        Tone::useVirtualClock(Tone::silentSink());
        unsetenv("SDL_AUDIODRIVER");
        unsetenv("SDL_DISKAUDIOFILE");
    }

    const TemporaryDirectory directory;
    const std::string recording = directory.path() + "/tones.raw";
};

// In this process, as in the program: SDL2 comes in with the first tone, which
// then sounds through it at its pitch for its length.
TEST_F(AudioLoadingTest, TheFirstToneLoadsSdlAndSoundsThroughIt)
{
    // Once an earlier test in this process has loaded it, it stays.
    const bool mappedBefore = sdlMapped();
    Console::HeadlessDisplay display;
    AudioOutput::start(display);
    if (!mappedBefore) {
        EXPECT_FALSE(sdlMapped()) << "SDL2 loaded before any tone";
    }
    Tone::play(800, 3);
    Tone::waitUntilIdle();
    EXPECT_TRUE(sdlMapped());
    Tone::shutdown();
    AudioOutput::stop();

    const auto samples = SampleAnalysis::readSamples(recording);
    const auto spans = SampleAnalysis::soundingSpans(samples);
    ASSERT_EQ(spans.size(), 1u);
    const auto tone = std::span<const std::int16_t>(samples).subspan(spans[0].begin, spans[0].length());
    // The pitch the timer's whole divisor gives.
    const int divisor = 1193180 / 800;
    const double pitchHz = 1193180.0 / divisor;
    EXPECT_NEAR(SampleAnalysis::frequencyHz(tone, AudioOutput::preferredSampleRateHz), pitchHz, pitchHz * 0.01);
    EXPECT_NEAR(SampleAnalysis::steps(tone.size(), AudioOutput::preferredSampleRateHz), 99, 1.0);
    EXPECT_EQ(display.bellCount, 0);
}

} // namespace
