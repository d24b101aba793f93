#pragma once

#include <cstdint>

// Short square-wave tones that play beside the program. play returns as soon as
// its tone is queued; a following tone waits for the earlier one to finish.
namespace Tone {

// A tone of frequencyHz (37 to 32767; 0 is a pause) for durationTicks clock
// ticks of 1/18.2 s. Fault: illegalFunctionCall for values out of range.
void play(std::int16_t frequencyHz, float durationTicks);

// True while a tone is sounding or waiting to sound.
bool busy();

// Returns once no tone is sounding or waiting (the console's bell waits so).
void waitUntilIdle();

// Silences the sounding tone and drops the waiting ones at once.
void stop();

} // namespace Tone
