#pragma once

#include <SDL.h>

#include <optional>

// The SDL functions the tones call, one entry each, named as in SDL's header
// without its prefix. The table below and its lookup are both made from this list.
#define TALLYREX_SDL_AUDIO_FUNCTIONS(needed) \
    needed(InitSubSystem) \
    needed(QuitSubSystem) \
    needed(OpenAudioDevice) \
    needed(PauseAudioDevice) \
    needed(CloseAudioDevice) \
    needed(TLSCleanup)

// The functions from the library as loaded at run time, each typed as in SDL's header.
struct SdlAudioFunctions {
// NOLINTNEXTLINE(bugprone-macro-parentheses): the argument is the member's name, not an expression
#define TALLYREX_SDL_MEMBER(name) decltype(&::SDL_##name) name;
    TALLYREX_SDL_AUDIO_FUNCTIONS(TALLYREX_SDL_MEMBER)
#undef TALLYREX_SDL_MEMBER
    void* library;
};

// Loads SDL2 on the calling thread when it is not loaded yet, and looks the
// functions up; nothing when the library or any of them is missing.
std::optional<SdlAudioFunctions> loadSdlAudio();
