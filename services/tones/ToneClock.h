#pragma once

#include "ToneSink.h"

#include <cstdint>

// Where the player's steps come from and where its tones go, chosen at start-up
// before any tone plays. Until one is chosen the real clock drives a silent sink.
namespace Tone {

// Steps pass only through advanceSteps and through the waits of play and
// waitUntilIdle, which count steps until what they wait for holds: time becomes
// a plain sequence of steps, with no thread.
void useVirtualClock(ToneSink& sink);

// A clock thread counts the steps from the monotonic clock. It sleeps while no
// tone sounds and, while one does, wakes only when the player has work: at the
// end of the sounding tone, or at the step a waiting play finds room.
void useRealClock(ToneSink& sink);

// Whoever renders the sound counts the steps by calling advanceSteps (an audio
// callback, from the number of samples it has rendered), so the tones follow
// each other exactly as rendered. A wait in play blocks until the steps come.
void useDrivenClock(ToneSink& sink);

// Counts steps on the virtual or the driven clock.
void advanceSteps(std::uint32_t count);

// Steps counted since the clock was chosen.
std::uint64_t currentStep();

// Cuts any tone off and ends the clock thread; for the end of the program.
void shutdown();

} // namespace Tone
