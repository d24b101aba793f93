#pragma once

#include <cstdint>

namespace Tone {

// The divisor that stands for a pause: a tone far above hearing, heard as silence.
constexpr std::uint16_t pauseDivisor = 0;

// Where the player's tones go. The player tells it, at each change, what sounds
// from which step on. It is called with the tone queue locked, on the thread that
// plays, stops or counts the steps, and must not call back into Tone.
class ToneSink {
public:
    virtual ~ToneSink() = default;

    // From step fromStep on, the square wave of 1193180 Hz / divisor sounds
    // (pauseDivisor: nothing is heard).
    virtual void sound(std::uint16_t divisor, std::uint64_t fromStep) = 0;

    // From step fromStep on, the speaker is quiet and the player idle.
    virtual void silence(std::uint64_t fromStep) = 0;
};

// A sink that hears nothing, for a program without audio output.
ToneSink& silentSink();

} // namespace Tone
