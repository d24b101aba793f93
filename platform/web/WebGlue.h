#pragma once

#include <cstdint>

// The page's side, in the JavaScript library linked into the program (library.js).
extern "C" {

// Returns after ms, or sooner when the page wakes the program (a key, a change of
// focus or visibility); ms < 0: only then. The program's stack is kept meanwhile
// (Asyncify), and the page goes on handling its events.
void tallyrex_sleep(int ms);

// The frame's text rows first to first + count - 1 (from 0), from the whole
// 720x400 frame of RGBA pixels at `pixels`, onto the canvas.
void tallyrex_put_rows(const std::uint32_t* pixels, int first, int count);

// The program has ended: the page offers to start it again.
void tallyrex_ended();

// The audio's sample rate, once the page may sound; 0 while no sound may be made
// (before the user's first key or touch, or muted).
int tallyrex_audio_rate();

// `count` samples from `samples` to be heard from `startSample` on, counted on the
// audio's sample clock since the page began; the clock's sample now is `audioNow`.
void tallyrex_audio_queue(const float* samples, int count, double startSample);
double tallyrex_audio_now();
// Silences what has been queued and not yet heard.
void tallyrex_audio_cut();

// A tape line, the running total, a print: into the browser's storage and the
// page's text for assistive technology.
void tallyrex_tape_line(const char* storedLine, const char* shownText, const char* total);
void tallyrex_tape_mark(const char* storedLine);
void tallyrex_print(const char* pageText);

// `?quiet` in the page's address.
int tallyrex_quiet();
// Alt+Enter.
void tallyrex_full_screen();
}
