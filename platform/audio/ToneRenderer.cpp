#include "ToneRenderer.h"

#include "ToneClock.h"

#include <algorithm>
#include <utility>

ToneRenderer::ToneRenderer(int sampleRateHz, Listener listener)
    : listener_(std::move(listener)), clock_(sampleRateHz), wave_(sampleRateHz)
{
}

void ToneRenderer::setSampleRate(int sampleRateHz)
{
    clock_ = SampleClock(sampleRateHz);
    wave_ = SquareWave(sampleRateHz);
}

void ToneRenderer::sound(std::uint16_t divisor, std::uint64_t /*fromStep*/)
{
    change({true, divisor}, divisor != Tone::pauseDivisor);
}

void ToneRenderer::silence(std::uint64_t /*fromStep*/) { change({}, false); }

void ToneRenderer::change(Wanted wanted, bool toneStarts)
{
    {
        const std::lock_guard lock(mutex_);
        wanted_ = wanted;
        if (toneStarts) {
            ++tonesStarted_;
        }
        changes_.fetch_add(1, std::memory_order_release);
    }
    if (listener_) {
        listener_();
    }
}

bool ToneRenderer::sounding() const
{
    const std::lock_guard lock(mutex_);
    return wanted_.sounding;
}

int ToneRenderer::takeTonesStarted()
{
    const std::lock_guard lock(mutex_);
    return std::exchange(tonesStarted_, 0);
}

// A change made by another thread (a tone from silence, a stop) is taken at the
// next step or buffer, and one made by advanceSteps on the step it was made for.
void ToneRenderer::takeChange()
{
    if (changes_.load(std::memory_order_acquire) == changesTaken_) {
        return;
    }
    Wanted wanted;
    {
        const std::lock_guard lock(mutex_);
        wanted = wanted_;
        changesTaken_ = changes_.load(std::memory_order_relaxed);
    }
    // Steps count only while the player sounds, so a tone from silence starts with
    // a whole step however far the clock was into one.
    if (wanted.sounding && !playing_.sounding) {
        clock_.restartStep();
    }
    playing_ = wanted;
    wave_.start(wanted.sounding, wanted.divisor);
}

void ToneRenderer::render(std::span<std::int16_t> samples)
{
    while (!samples.empty()) {
        takeChange();
        const std::size_t length = std::min(samples.size(), clock_.samplesToNextStep());
        std::generate_n(samples.begin(), length, [this] { return wave_.nextSample(); });
        samples = samples.subspan(length);
        if (!playing_.sounding) {
            continue;
        }
        if (const std::uint32_t steps = clock_.count(length); steps > 0) {
            Tone::advanceSteps(steps);
        }
    }
}
