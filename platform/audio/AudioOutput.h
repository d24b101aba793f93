#pragma once

#include "ConsoleDevices.h"

// The tones on the system's audio through SDL: PulseAudio, PipeWire or ALSA, as
// SDL finds them, with SDL's own variables (SDL_AUDIODRIVER and the rest) applying.
// SDL is loaded and the device opened in the background at the first tone, so the
// first screen never waits for them and a program that never sounds a tone never
// maps SDL: a tone asked for before the device is ready sounds once it is. Without
// the library or a device (or when it is not ready a few seconds after a tone was
// asked for) each tone rings the display's bell instead, once per tone, and the
// tones keep their lengths all the same. While no tone sounds the device is paused.
namespace AudioOutput {

// The rate asked of the device; SDL's disk and dummy drivers take it as it is.
inline constexpr int preferredSampleRateHz = 48000;

// Takes over the tone queue; call before the first tone. Returns the display to
// attach to the console in place of `display`: the same one, made safe for the
// bell that the output rings from its own thread.
Console::Display& start(Console::Display& display);

// Closes the device; at the end of the program, after Tone::shutdown.
void stop();

} // namespace AudioOutput
