#include "ToneService.h"

#include <algorithm>
#include <functional>

namespace Tone {

namespace {

using Clock = std::chrono::steady_clock;
using Microseconds = std::chrono::microseconds;

constexpr std::int64_t microsecondsPerTenSeconds = 10'000'000;

// The steps due at a moment, counted as whole steps from the origin: a late wake
// catches up in full instead of losing time the way a sum of sleeps would.
std::uint64_t stepsDueAt(const ToneService& service, Clock::time_point now)
{
    const std::int64_t elapsed =
        std::max<std::int64_t>(0, std::chrono::duration_cast<Microseconds>(now - service.origin).count());
    return service.originStep + static_cast<std::uint64_t>(elapsed * stepsPerTenSeconds / microsecondsPerTenSeconds);
}

// The first moment at which the step is due.
Clock::time_point timeOfStep(const ToneService& service, std::uint64_t step)
{
    const auto steps = static_cast<std::int64_t>(step - service.originStep);
    const std::int64_t elapsed = (steps * microsecondsPerTenSeconds + stepsPerTenSeconds - 1) / stepsPerTenSeconds;
    return service.origin + Microseconds(elapsed);
}

// The next step at which the player has work: the end of the sounding tone, or
// earlier, while a play waits, the step at which room appears and the play returns.
std::uint64_t nextStepWithWork(const ToneQueue& queue)
{
    if (queue.playWaiting && queue.stepsLeft > 1) {
        return queue.stepCount + queue.stepsLeft - 1;
    }
    return queue.stepCount + queue.stepsLeft;
}

void catchUp(ToneService& service)
{
    const std::uint64_t due = stepsDueAt(service, Clock::now());
    while (service.queue.sounding && service.queue.stepCount < due) {
        playerStep(service.queue, *service.sink);
    }
    service.stepped.notify_all();
}

void runClock(ToneService& service)
{
    std::unique_lock lock(service.mutex);
    while (!service.clockEnding) {
        if (!service.queue.sounding) {
            service.clockWake.wait(lock);
            continue;
        }
        service.clockWake.wait_until(lock, timeOfStep(service, nextStepWithWork(service.queue)));
        if (!service.clockEnding) {
            catchUp(service);
        }
    }
}

} // namespace

void realClockPlayOffered(ToneService& service, bool wasIdle)
{
    if (!service.queue.sounding) {
        return;
    }
    if (wasIdle) {
        service.origin = Clock::now();
        service.originStep = service.queue.stepCount;
    }
    if (!service.clockThread.joinable()) {
        service.clockThread = std::thread(runClock, std::ref(service));
    }
    if (wasIdle || service.queue.playWaiting) {
        service.clockWake.notify_one();
    }
}

void endClockThread(ToneService& service)
{
    {
        const std::lock_guard lock(service.mutex);
        service.clockEnding = true;
    }
    service.clockWake.notify_all();
    if (service.clockThread.joinable()) {
        service.clockThread.join();
    }
    const std::lock_guard lock(service.mutex);
    service.clockEnding = false;
}

ToneService::~ToneService() { endClockThread(*this); }

} // namespace Tone
