#pragma once

#include "SampleClock.h"
#include "SquareWave.h"
#include "ToneSink.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <span>

// The tone queue's sink for an audio device. It keeps what the player wants heard
// and renders it, in the device's callback, as a square wave sample by sample; the
// samples it renders are the player's clock (Tone::useDrivenClock): every step they
// complete goes to Tone::advanceSteps, so each tone lasts exactly its steps and the
// next one starts on the sample after it.
class ToneRenderer final : public Tone::ToneSink {
public:
    static constexpr std::int16_t amplitude = SquareWave::amplitude;

    // Told of every change of what is wanted, with the tone queue locked: it may
    // only take note (lock its own mutex, wake a thread), never call into Tone.
    using Listener = std::function<void()>;

    explicit ToneRenderer(int sampleRateHz, Listener listener = {});

    void sound(std::uint16_t divisor, std::uint64_t fromStep) override;
    void silence(std::uint64_t fromStep) override;

    // The device's rate, when it differs from the one given at construction;
    // before the first render.
    void setSampleRate(int sampleRateHz);

    // Fills samples with what sounds, counting the steps they take. Only ever
    // from one thread at a time (the device's callback).
    void render(std::span<std::int16_t> samples);

    // From a tone's start until the player goes quiet: the device must run, pauses
    // (tones of pauseDivisor) included, since their steps are counted in samples too.
    bool sounding() const;

    // How many tones, pauses not counted, have started since the last call.
    int takeTonesStarted();

private:
    struct Wanted {
        bool sounding = false;
        std::uint16_t divisor = Tone::pauseDivisor;
    };

    void change(Wanted wanted, bool toneStarts);
    void takeChange();

    Listener listener_;

    mutable std::mutex mutex_;
    Wanted wanted_;                       // with mutex_
    int tonesStarted_ = 0;                // with mutex_
    std::atomic<std::uint32_t> changes_{0}; // changed with mutex_ held, read without

    // The rendering thread's own.
    std::uint32_t changesTaken_ = 0;
    Wanted playing_;
    SampleClock clock_;
    SquareWave wave_;
};
