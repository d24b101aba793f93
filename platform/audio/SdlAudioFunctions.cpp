/*
 * Turns the SDL library into a table of function pointers, which is handed out complete or not at
 * all.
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
// One word gives both field and symbol, so the two cannot differ: InitSubSystem is looked up as
// SDL_InitSubSystem.
#define TALLYREX_FIND(name) SdlLibrary::find(sdl.library, sdl.name, "SDL_" #name)
    const bool found = TALLYREX_FIND(InitSubSystem) && TALLYREX_FIND(QuitSubSystem) &&
                       TALLYREX_FIND(OpenAudioDevice) && TALLYREX_FIND(PauseAudioDevice) &&
                       TALLYREX_FIND(CloseAudioDevice) && TALLYREX_FIND(TLSCleanup);
#undef TALLYREX_FIND
    if (!found) {
        return std::nullopt;
    }
    return sdl;
}
