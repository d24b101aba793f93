#include "ToneQueue.h"

namespace Tone {

namespace {

void soundNext(ToneQueue& queue, ToneSink& sink)
{
    const QueuedTone next = queue.waiting.front();
    queue.waiting.pop_front();
    queue.sounding = true;
    queue.stepsLeft = next.lengthSteps;
    sink.sound(next.divisor, queue.stepCount);
}

void becomeIdle(ToneQueue& queue, ToneSink& sink)
{
    queue.sounding = false;
    queue.stepsLeft = 0;
    sink.silence(queue.stepCount);
}

// The waiting play is released at the first moment with room, its tone joining the
// tail and an idle player starting on it at once.
void admitWaitingPlay(ToneQueue& queue, ToneSink& sink)
{
    if (!queue.playWaiting || !hasRoom(queue)) {
        return;
    }
    queue.playWaiting = false;
    if (queue.toneOfWaitingPlay) {
        queue.waiting.push_back(*queue.toneOfWaitingPlay);
        queue.toneOfWaitingPlay.reset();
    }
    if (!queue.sounding && !queue.waiting.empty()) {
        soundNext(queue, sink);
    }
}

// The player's work on one step of a sounding tone.
void countDown(ToneQueue& queue, ToneSink& sink)
{
    // Count the sounding tone down; while steps remain, nothing else happens.
    --queue.stepsLeft;
    if (queue.stepsLeft > 0) {
        return;
    }
    // At 0 the next tone sounds at once, with no gap.
    if (!queue.waiting.empty()) {
        soundNext(queue, sink);
        return;
    }
    // Nothing waits: the speaker goes quiet and the player idle.
    becomeIdle(queue, sink);
}

} // namespace

bool hasRoom(const ToneQueue& queue)
{
    return queue.waiting.size() <= 1 && queue.stepsLeft <= 1;
}

void offer(ToneQueue& queue, std::optional<QueuedTone> tone, ToneSink& sink)
{
    queue.playWaiting = true;
    queue.toneOfWaitingPlay = tone;
    admitWaitingPlay(queue, sink);
}

void playerStep(ToneQueue& queue, ToneSink& sink)
{
    ++queue.stepCount;
    if (queue.sounding) {
        countDown(queue, sink);
    }
    admitWaitingPlay(queue, sink);
}

void skipUneventfulSteps(ToneQueue& queue)
{
    if (!queue.sounding || queue.stepsLeft <= 2) {
        return;
    }
    const std::uint32_t skipped = queue.stepsLeft - 2;
    queue.stepsLeft -= skipped;
    queue.stepCount += skipped;
}

void silence(ToneQueue& queue, ToneSink& sink)
{
    queue.waiting.clear();
    if (queue.sounding) {
        becomeIdle(queue, sink);
    }
    // A play still waiting for room finds it now, as it would after the stop.
    admitWaitingPlay(queue, sink);
}

} // namespace Tone
