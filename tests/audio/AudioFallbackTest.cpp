#include "AudioOutput.h"
#include "HeadlessDevices.h"
#include "Tone.h"
#include "ToneClock.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

// SDL reads its driver's name when it starts; a name it has no driver for leaves
// the output without a device, as on a server.
class AudioFallbackTest : public testing::Test {
protected:
    void SetUp() override { setenv("SDL_AUDIODRIVER", "no-such-driver", 1); }
    void TearDown() override
    {
        Tone::shutdown();
        AudioOutput::stop();
        Tone::useVirtualClock(Tone::silentSink());
        unsetenv("SDL_AUDIODRIVER");
    }
};

TEST_F(AudioFallbackTest, WithoutADeviceEachToneRingsTheBellOnceAndAllItsStepsPass)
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

} // namespace
