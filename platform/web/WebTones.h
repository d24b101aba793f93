#pragma once

#include "SampleClock.h"
#include "SquareWave.h"
#include "ToneSink.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

// The tones on the page's Web Audio. The player runs on the virtual clock, and
// this sink keeps it in step with real time: a tone that follows another waits
// (the program sleeps) until a moment before the earlier one ends, as a play on
// the real clock would, and the display's waits count the steps that real time
// has brought (advance). Each tone is rendered whole as it starts, by the same
// square wave and sample clock as the audio device's, and queued on the audio
// clock right after the one before it, so tones follow each other without a gap.
// Where the page may not sound yet (no key or touch so far) each tone flashes
// the screen instead, and keeps its length all the same.
class WebTones final : public Tone::ToneSink {
public:
    using Clock = std::chrono::steady_clock;

    explicit WebTones(std::function<void()> flash) : flash_(std::move(flash)) {}

    void sound(std::uint16_t divisor, std::uint64_t fromStep) override;
    void silence(std::uint64_t fromStep) override;

    // Counts the steps that real time has brought, a little ahead, so that the next
    // tone is queued before the sounding one runs out.
    void advance();
    // When advance must run next; none while nothing sounds.
    std::optional<Clock::time_point> due() const;

    // How far ahead of the audio's clock tones are queued and counted.
    static constexpr auto leadTime = std::chrono::milliseconds(60);

private:
    Clock::time_point timeOfStep(std::uint64_t step) const;
    void render(std::uint16_t divisor, std::uint32_t lengthSteps);
    void sleepUntil(Clock::time_point moment);

    std::function<void()> flash_;
    bool sounding_ = false;
    bool advancing_ = false;          // the steps come from advance, which is never ahead of time
    std::uint64_t originStep_ = 0;    // the step at which the run of tones began
    Clock::time_point origin_{};      // and when it is heard
    std::uint64_t endStep_ = 0;       // of the tone sounding now

    int sampleRateHz_ = 0;            // of the run; 0: it is not heard
    std::optional<SampleClock> clock_;
    double nextSample_ = 0;           // on the audio's clock, where the next tone goes
    std::vector<float> samples_;
};
