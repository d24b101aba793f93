#pragma once

#include "ToneSink.h"

#include <cstdint>
#include <deque>
#include <optional>

namespace Tone {

// The player counts time in steps of 1/582.6 s: 32 to a clock tick of 1/18.2 s.
constexpr std::int64_t stepsPerTenSeconds = 5826;

// A tone as the player holds it: the divisor of the 1.19318 MHz timer clock that
// gives its pitch (pauseDivisor for a pause) and its length, 1 to 65535 steps.
struct QueuedTone {
    std::uint16_t divisor = pauseDivisor;
    std::uint32_t lengthSteps = 0;

    friend bool operator==(const QueuedTone&, const QueuedTone&) = default;
};

// The tones requested and not yet started, in request order, beside the tone now
// sounding. A play that must wait for room hands its tone over with the wait, so
// the player itself adds it at the very step the room appears, however late the
// waiting thread runs: the tone then follows the sounding one with no gap.
struct ToneQueue {
    std::deque<QueuedTone> waiting;
    bool sounding = false;              // false: the player is idle
    std::uint32_t stepsLeft = 0;        // of the sounding tone
    std::uint64_t stepCount = 0;        // steps counted since the clock was chosen

    bool playWaiting = false;           // a play waits for room
    std::optional<QueuedTone> toneOfWaitingPlay; // none: its frequency is refused, it only waits
};

// Room for one more tone: at most one tone waits and the sounding one has at most
// one step left.
bool hasRoom(const ToneQueue& queue);

// A play's wait for room begins; tone, if any, joins the tail when the room appears
// (at once if it is there now), and an idle player starts on it at once.
void offer(ToneQueue& queue, std::optional<QueuedTone> tone, ToneSink& sink);

// One step of the player's clock.
void playerStep(ToneQueue& queue, ToneSink& sink);

// Counts at once the steps in which nothing but the counts can change: all but the
// last two of the sounding tone's, before which no tone ends and no room appears.
void skipUneventfulSteps(ToneQueue& queue);

// Ends the sounding tone at once and drops the waiting ones.
void silence(ToneQueue& queue, ToneSink& sink);

} // namespace Tone
