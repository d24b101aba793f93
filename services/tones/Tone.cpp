#include "Tone.h"

#include "ErrorTrap.h"
#include "ToneClock.h"
#include "ToneService.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace Tone {

namespace {

constexpr std::int32_t timerClockHz = 1193180;
constexpr std::int16_t lowestFrequencyHz = 37;
constexpr double durationLimitTicks = 65536.0;
constexpr double unitsPerTick = 22.0;
constexpr double mostUnits = 65535.0;
constexpr std::uint32_t longestSteps = 65535;

// std::nearbyint rounds ties to even in the default rounding mode, which the
// program never changes.
double roundTiesToEven(double x) { return std::nearbyint(x); }

// The tone a play queues, or none when its frequency is refused.
std::optional<QueuedTone> toneFor(std::int16_t frequencyHz, std::uint32_t units)
{
    // 37 to 32767 Hz sound, 0 is a pause; 1 to 36 and negative values are refused.
    if (frequencyHz != 0 && frequencyHz < lowestFrequencyHz) {
        return std::nullopt;
    }
    const std::uint16_t divisor =
        frequencyHz == 0 ? pauseDivisor : static_cast<std::uint16_t>(timerClockHz / frequencyHz);
    // n = u + floor(u / 2) steps, at most 65535: one tick is 33 steps.
    return QueuedTone{divisor, std::min(units + units / 2, longestSteps)};
}

// Waits with mutex held through lock. On the virtual clock the waiting itself
// counts the steps until done holds, the uneventful ones at once: a tone-heavy run
// with -q would otherwise count every step of every tone.
template <class Done>
void waitUntil(ToneService& service, std::unique_lock<std::mutex>& lock, Done done)
{
    if (service.source == StepSource::virtualClock) {
        while (!done()) {
            skipUneventfulSteps(service.queue);
            playerStep(service.queue, *service.sink);
        }
        return;
    }
    service.stepped.wait(lock, done);
}

void choose(StepSource source, ToneSink& sink)
{
    ToneService& service = toneService();
    endClockThread(service);
    const std::lock_guard lock(service.mutex);
    silence(service.queue, *service.sink);
    service.queue = ToneQueue{};
    service.sink = &sink;
    service.source = source;
}

} // namespace

ToneService& toneService()
{
    static ToneService service;
    return service;
}

void play(std::int16_t frequencyHz, float durationTicks)
{
    const double ticks = durationTicks;
    // A negative length is refused.
    if (ticks < 0.0) {
        ErrorTrap::raise(FaultKind::illegalFunctionCall);
    }
    // A zero length stops every tone.
    if (ticks == 0.0) {
        stop();
        return;
    }
    // The length must round below 65536 ticks (65535.4 does, 65535.5 does not); a NaN is refused too.
    if (!(roundTiesToEven(ticks) < durationLimitTicks)) {
        ErrorTrap::raise(FaultKind::illegalFunctionCall);
    }
    // u in 1/22 of a tick, at most 65535; a length too short for one unit does nothing.
    const double units = std::min(roundTiesToEven(ticks * unitsPerTick), mostUnits);
    if (units == 0.0) {
        return;
    }
    // The frequency and the steps are judged before the wait so that the player can
    // queue the tone itself at the step the wait ends; a refused frequency still
    // faults only after it.
    const std::optional<QueuedTone> tone = toneFor(frequencyHz, static_cast<std::uint32_t>(units));

    ToneService& service = toneService();
    std::unique_lock lock(service.mutex);
    // Plays from several threads take turns.
    waitUntil(service, lock, [&] { return !service.queue.playWaiting; });
    const bool wasIdle = !service.queue.sounding;
    // Wait until at most one tone waits and the sounding one has at most one step
    // left; then the tone joins the tail, an idle player starting on it at once.
    offer(service.queue, tone, *service.sink);
    if (service.source == StepSource::realClock) {
        realClockPlayOffered(service, wasIdle);
    }
    waitUntil(service, lock, [&] { return !service.queue.playWaiting; });
    // A refused frequency faults now, after the wait, with nothing queued.
    if (!tone) {
        ErrorTrap::raise(FaultKind::illegalFunctionCall);
    }
}

bool busy()
{
    ToneService& service = toneService();
    const std::lock_guard lock(service.mutex);
    return service.queue.sounding || service.queue.toneOfWaitingPlay.has_value();
}

void waitUntilIdle()
{
    ToneService& service = toneService();
    std::unique_lock lock(service.mutex);
    waitUntil(service, lock, [&] { return !service.queue.sounding && !service.queue.playWaiting; });
}

void stop()
{
    ToneService& service = toneService();
    const std::lock_guard lock(service.mutex);
    silence(service.queue, *service.sink);
    service.stepped.notify_all();
    service.clockWake.notify_all();
}

void useVirtualClock(ToneSink& sink) { choose(StepSource::virtualClock, sink); }

void useRealClock(ToneSink& sink) { choose(StepSource::realClock, sink); }

void useDrivenClock(ToneSink& sink) { choose(StepSource::drivenClock, sink); }

void advanceSteps(std::uint32_t count)
{
    ToneService& service = toneService();
    const std::lock_guard lock(service.mutex);
    for (std::uint32_t step = 0; step < count; ++step) {
        playerStep(service.queue, *service.sink);
    }
    service.stepped.notify_all();
}

std::uint64_t currentStep()
{
    ToneService& service = toneService();
    const std::lock_guard lock(service.mutex);
    return service.queue.stepCount;
}

void shutdown()
{
    stop();
    endClockThread(toneService());
}

} // namespace Tone
