#pragma once

#include "ToneQueue.h"
#include "ToneSink.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

namespace Tone {

enum class StepSource { virtualClock, realClock, drivenClock };

// The one tone queue of the program, shared by the calculator's thread and
// whatever counts the steps; every field is used with mutex held.
struct ToneService {
    std::mutex mutex;
    std::condition_variable stepped;   // play and waitUntilIdle wait for the player on it
    ToneQueue queue;
    ToneSink* sink = &silentSink();
    StepSource source = StepSource::realClock;

    // The real clock: its thread sleeps on clockWake; steps are counted from the
    // moment the player last left idle.
    std::thread clockThread;
    std::condition_variable clockWake;
    bool clockEnding = false;
    std::chrono::steady_clock::time_point origin;
    std::uint64_t originStep = 0;

    ToneService() = default;
    ToneService(const ToneService&) = delete;
    ToneService& operator=(const ToneService&) = delete;
    ~ToneService();
};

ToneService& toneService();

// The real clock's side of play: called with mutex held after a tone was
// offered; wasIdle tells whether the player was idle before.
void realClockPlayOffered(ToneService& service, bool wasIdle);

// Ends the clock thread, if one runs; called without mutex held.
void endClockThread(ToneService& service);

} // namespace Tone
