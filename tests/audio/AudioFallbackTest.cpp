#include "AudioOutput.h"
#include "HeadlessDevices.h"
#include "Tone.h"
#include "ToneClock.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

struct NoDevice {
    const char* what;
    const char* variable;
    const char* value;
};

// SDL reads its driver's name when it starts: a name it has no driver for leaves
// the output without a device, as on a server. A library that is not there leaves
// it without SDL at all, as on a system without SDL2.
class AudioFallbackTest : public testing::TestWithParam<NoDevice> {
protected:
    void SetUp() override { setenv(GetParam().variable, GetParam().value, 1); }
    void TearDown() override
    {
        Tone::shutdown();
        AudioOutput::stop();
        Tone::useVirtualClock(Tone::silentSink());
        unsetenv(GetParam().variable);
    }
};

TEST_P(AudioFallbackTest, EachToneRingsTheBellOnceAndAllItsStepsPass)
{
    Console::HeadlessDisplay display;
    Console::Display& shared = AudioOutput::start(display);
    // Three calculator tones and a pause, each following the one before.
    Tone::play(100, 1);
    Tone::play(0, 1);
    Tone::play(50, 1);
    Tone::play(800, 1);
    Tone::waitUntilIdle();
    EXPECT_EQ(display.bellCount, 3);
    EXPECT_EQ(Tone::currentStep(), 4u * 33u);
    // The console's own bell goes through the same display.
    shared.ringBell();
    EXPECT_EQ(display.bellCount, 4);
}

INSTANTIATE_TEST_SUITE_P(Without, AudioFallbackTest,
                         testing::Values(NoDevice{"aDevice", "SDL_AUDIODRIVER", "no-such-driver"},
                                         NoDevice{"theLibrary", "TALLYREX_SDL2_LIBRARY", "libSDL2-missing.so.0"}),
                         [](const testing::TestParamInfo<NoDevice>& run) { return std::string(run.param.what); });

} // namespace
