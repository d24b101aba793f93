/*
 * Keeps a tone player that counts virtual steps in pace with real time. The first tone of a run
 * ties a step to a clock time, and the later waits and due times are worked out from that pair.
 * Tones are rendered and queued as they start, while advance moves the virtual clock on by the
 * steps that real time has brought.
 */
#include "WebTones.h"

#include "Tone.h"
#include "ToneClock.h"
#include "ToneQueue.h"
#include "ToneService.h"
#include "WebGlue.h"

#include <algorithm>

namespace {

using Clock = WebTones::Clock;

constexpr double samplesPerAmplitude = 32768.0;

Clock::duration durationOfSteps(std::uint64_t steps)
{
    // Ten seconds are 10,000,000 microseconds. Multiplying before dividing keeps the loss under a
    // microsecond.
    return std::chrono::duration_cast<Clock::duration>(std::chrono::microseconds(
        static_cast<std::int64_t>(steps) * 10'000'000 / Tone::stepsPerTenSeconds));
}

} // namespace

// The step must not lie before originStep_: the subtraction is unsigned and would wrap.
Clock::time_point WebTones::timeOfStep(std::uint64_t step) const { return origin_ + durationOfSteps(step - originStep_); }

void WebTones::sleepUntil(Clock::time_point moment)
{
    // The page can end a sleep early, so the clock is read again until the moment has come.
    // Rounding up keeps a remaining fraction of a millisecond from becoming a sleep of 0.
    for (Clock::time_point now = Clock::now(); now < moment; now = Clock::now()) {
        tallyrex_sleep(static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(moment - now).count()));
    }
}

void WebTones::sound(std::uint16_t divisor, std::uint64_t fromStep)
{
    // The player has just taken the tone from its queue, its length with it.
    const std::uint32_t lengthSteps = Tone::toneService().queue.stepsLeft;
    if (!sounding_) {
        sounding_ = true;
        originStep_ = fromStep;
        origin_ = Clock::now() + leadTime;
        sampleRateHz_ = tallyrex_audio_rate();
        clock_.reset();
        if (sampleRateHz_ > 0) {
            clock_.emplace(sampleRateHz_);
            const double leadSamples =
                static_cast<double>(sampleRateHz_) * std::chrono::duration<double>(leadTime).count();
            // An earlier run's samples may still be playing, so the new run starts after them if
            // they reach past the lead. At 48000 Hz the lead is 2880 samples.
            nextSample_ = std::max(nextSample_, tallyrex_audio_now() + leadSamples);
        }
    } else {
        // As on the real clock, a tone that follows another is only reached shortly
        // before the earlier one ends.
        sleepUntil(timeOfStep(fromStep) - leadTime);
    }
    endStep_ = fromStep + lengthSteps;
    // The rate is read only at a run's start, so a run that began unheard stays so to its end. A
    // pause does not flash.
    if (sampleRateHz_ > 0) {
        render(divisor, lengthSteps);
    } else if (divisor != Tone::pauseDivisor && flash_) {
        flash_();
    }
}

void WebTones::render(std::uint16_t divisor, std::uint32_t lengthSteps)
{
    // The wave starts afresh for each tone, while clock_ carries on through the run.
    SquareWave wave(sampleRateHz_);
    wave.start(true, divisor);
    samples_.clear();
    for (std::uint32_t step = 0; step < lengthSteps; ++step) {
        const std::size_t count = clock_->samplesToNextStep();
        for (std::size_t i = 0; i < count; ++i) {
            samples_.push_back(static_cast<float>(wave.nextSample() / samplesPerAmplitude));
        }
        clock_->count(count);
    }
    tallyrex_audio_queue(samples_.data(), static_cast<int>(samples_.size()), nextSample_);
    nextSample_ += static_cast<double>(samples_.size());
}

void WebTones::silence(std::uint64_t fromStep)
{
    if (!sounding_) {
        return;
    }
    sounding_ = false;
    if (fromStep < endStep_) {
        // Stopped: what was queued is cut off now.
        if (sampleRateHz_ > 0) {
            tallyrex_audio_cut();
            // The cut samples no longer hold a place, so the next run starts from the audio's
            // present time plus the lead.
            nextSample_ = 0;
        }
        return;
    }
    // The last tone's natural end: whoever waited for it waits till it is heard.
    if (!advancing_) {
        sleepUntil(timeOfStep(fromStep));
    }
}

std::optional<Clock::time_point> WebTones::due() const
{
    if (!sounding_) {
        return std::nullopt;
    }
    return timeOfStep(endStep_) - leadTime;
}

void WebTones::advance()
{
    if (!sounding_) {
        return;
    }
    const Clock::time_point ahead = Clock::now() + leadTime;
    if (ahead < origin_) {
        return;
    }
    const auto elapsedUs = std::chrono::duration_cast<std::chrono::microseconds>(ahead - origin_).count();
    const std::uint64_t dueStep =
        originStep_ + static_cast<std::uint64_t>(elapsedUs * Tone::stepsPerTenSeconds / 10'000'000);
    const std::uint64_t current = Tone::currentStep();
    if (dueStep > current) {
        advancing_ = true;
        Tone::advanceSteps(static_cast<std::uint32_t>(std::min<std::uint64_t>(dueStep - current, UINT32_MAX)));
        advancing_ = false;
    }
}
