#pragma once

#include <SDL.h>

#include <optional>

// The SDL functions the tones call, from the library as loaded at run time; each
// one is named and typed as in SDL's header.
struct SdlAudioFunctions {
    decltype(&::SDL_InitSubSystem) InitSubSystem;
    decltype(&::SDL_QuitSubSystem) QuitSubSystem;
    decltype(&::SDL_OpenAudioDevice) OpenAudioDevice;
    decltype(&::SDL_PauseAudioDevice) PauseAudioDevice;
    decltype(&::SDL_CloseAudioDevice) CloseAudioDevice;
    decltype(&::SDL_TLSCleanup) TLSCleanup;
    void* library;
};

// Loads SDL2 on the calling thread when it is not loaded yet, and looks the
// functions up; nothing when the library or any of them is missing.
std::optional<SdlAudioFunctions> loadSdlAudio();
