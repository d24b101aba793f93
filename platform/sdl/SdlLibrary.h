#pragma once

#include <dlfcn.h>

// libSDL2 loaded with dlopen, by whichever part first needs it, on the thread that
// needs it: with its own dependencies it is most of what a start would map, and a
// program that never sounds a tone never uses it. Each part keeps its own table of
// the functions it calls, each typed from SDL's header as decltype(&::SDL_Name).
namespace SdlLibrary {

// SDL2's name at run time. TALLYREX_SDL2_LIBRARY, when set, names another library
// in its place: how the tests run the program without SDL.
inline constexpr const char* runtimeName = "libSDL2-2.0.so.0";

// The library's handle, mapped by the first call and never unmapped; later calls
// take the same handle. Null when the library cannot be loaded. Any thread.
void* load();

// The program's hints, set before each start of an SDL subsystem: SDL_Quit forgets
// them, and SDL reads them as it starts.
void setHints(void* library);

// Looks up the function of that name; false when the library has none.
template <typename Function>
bool find(void* library, Function*& function, const char* name)
{
    function = reinterpret_cast<Function*>(dlsym(library, name));
    return function != nullptr;
}

} // namespace SdlLibrary
