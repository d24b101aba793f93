#include "SdlLibrary.h"

#include <SDL.h>

#include <cstdlib>

namespace SdlLibrary {

namespace {

constexpr const char* streamName = "Tallyrex";

} // namespace

void* load()
{
    const char* name = std::getenv("TALLYREX_SDL2_LIBRARY");
    // Bound at once: SDL's audio thread then never stops to resolve a symbol.
    return dlopen(name != nullptr && *name != '\0' ? name : runtimeName, RTLD_NOW | RTLD_LOCAL);
}

void setHints(void* library)
{
    decltype(&::SDL_SetHint) setHint = nullptr;
    if (!find(library, setHint, "SDL_SetHint")) {
        return;
    }
    // SDL's own SIGINT and SIGTERM handlers would stop kill and Ctrl+C from ending the program.
    setHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    // The name under which the desktop's mixer shows the stream.
#ifdef SDL_HINT_APP_NAME
    setHint(SDL_HINT_APP_NAME, streamName);
#endif
#ifdef SDL_HINT_AUDIO_DEVICE_APP_NAME
    setHint(SDL_HINT_AUDIO_DEVICE_APP_NAME, streamName);
#endif
#ifdef SDL_HINT_AUDIO_DEVICE_STREAM_NAME
    setHint(SDL_HINT_AUDIO_DEVICE_STREAM_NAME, streamName);
#endif
}

} // namespace SdlLibrary
