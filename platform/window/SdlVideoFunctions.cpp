/*
 * Fills a table of SDL entry points from the library loaded at run time, and gives it out only
 * when each needed function was found.
 */
#include "SdlVideoFunctions.h"

#include "SdlLibrary.h"

std::optional<SdlVideoFunctions> loadSdlVideo()
{
    SdlVideoFunctions sdl{};
    sdl.library = SdlLibrary::load();
    if (sdl.library == nullptr) {
        return std::nullopt;
    }
    bool found = true;
// The lookup stands before `&& found`, so it still runs after an earlier miss.
#define TALLYREX_SDL_NEEDED(name) found = SdlLibrary::find(sdl.library, sdl.name, "SDL_" #name) && found;
#define TALLYREX_SDL_OPTIONAL(name) static_cast<void>(SdlLibrary::find(sdl.library, sdl.name, "SDL_" #name));
    TALLYREX_SDL_VIDEO_FUNCTIONS(TALLYREX_SDL_NEEDED, TALLYREX_SDL_OPTIONAL)
#undef TALLYREX_SDL_OPTIONAL
#undef TALLYREX_SDL_NEEDED
    found = SdlLibrary::find(sdl.library, sdl.GetWindowWMInfo, "SDL_GetWindowWMInfo") && found;
    if (!found) {
        return std::nullopt;
    }
    return sdl;
}
