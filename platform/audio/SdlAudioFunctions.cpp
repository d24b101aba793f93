/*
 * Fills a table of SDL entry points from the library loaded at run time, all or nothing.
 */
#include "SdlAudioFunctions.h"

#include "SdlLibrary.h"

std::optional<SdlAudioFunctions> loadSdlAudio()
{
    SdlAudioFunctions sdl{};
    sdl.library = SdlLibrary::load();
    if (sdl.library == nullptr) {
        return std::nullopt;
    }
    bool found = true;
// The lookup stands left of &&, so the remaining names are still tried after one fails.
#define TALLYREX_SDL_NEEDED(name) found = SdlLibrary::find(sdl.library, sdl.name, "SDL_" #name) && found;
    TALLYREX_SDL_AUDIO_FUNCTIONS(TALLYREX_SDL_NEEDED)
#undef TALLYREX_SDL_NEEDED
    if (!found) {
        return std::nullopt;
    }
    return sdl;
}
