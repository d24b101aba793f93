#pragma once

#include <SDL.h>

#include <optional>

// The SDL functions the window calls, one entry each, named as in SDL's header
// without its prefix: `needed` where the window cannot open without it, `optional`
// where a library without it is still enough (the entry is then null). The table
// below and its lookup are both made from this one list.
#define TALLYREX_SDL_VIDEO_FUNCTIONS(needed, optional) \
    /* The video's start and end. */ \
    needed(InitSubSystem) \
    needed(QuitSubSystem) \
    needed(GetError) \
    needed(SetHint) \
    needed(GetHint) \
    needed(GetCurrentVideoDriver) \
    needed(GetDisplayUsableBounds) \
    /* The window. */ \
    needed(CreateWindow) \
    needed(DestroyWindow) \
    needed(SetWindowMinimumSize) \
    needed(GetWindowFlags) \
    needed(SetWindowFullscreen) \
    needed(ShowWindow) \
    needed(GetWindowSize) \
    needed(GetWindowSizeInPixels) \
    /* Drawing. */ \
    needed(CreateRenderer) \
    needed(DestroyRenderer) \
    needed(GetRendererInfo) \
    needed(GL_GetProcAddress) \
    needed(RenderSetLogicalSize) \
    needed(RenderSetIntegerScale) \
    needed(SetRenderDrawColor) \
    needed(RenderClear) \
    needed(RenderCopy) \
    needed(RenderPresent) \
    needed(GetRendererOutputSize) \
    needed(RenderReadPixels) \
    needed(CreateTexture) \
    needed(DestroyTexture) \
    needed(SetTextureScaleMode) \
    needed(UpdateTexture) \
    /* Events and typing. */ \
    needed(RegisterEvents) \
    needed(PushEvent) \
    needed(PollEvent) \
    needed(WaitEvent) \
    needed(WaitEventTimeout) \
    needed(StartTextInput) \
    needed(StopTextInput) \
    needed(EventState) \
    needed(SetEventFilter) \
    /* The clipboard. The primary selection came with SDL 2.26: in an older library */ \
    /* the middle button pastes the clipboard instead. */ \
    needed(GetClipboardText) \
    needed(SetClipboardText) \
    optional(GetPrimarySelectionText) \
    optional(SetPrimarySelectionText) \
    needed(free)

// The functions from the library as loaded at run time, each typed as in SDL's
// header. A test may put its own in place of any of them before the window opens.
struct SdlVideoFunctions {
// NOLINTNEXTLINE(bugprone-macro-parentheses): the argument is the member's name, not an expression
#define TALLYREX_SDL_MEMBER(name) decltype(&::SDL_##name) name;
    TALLYREX_SDL_VIDEO_FUNCTIONS(TALLYREX_SDL_MEMBER, TALLYREX_SDL_MEMBER)
#undef TALLYREX_SDL_MEMBER
    // As in SDL_syswm.h, which is left to the X11 side (it brings Xlib's headers);
    // looked up apart from the list, which types its entries from SDL's own header.
    SDL_bool (*GetWindowWMInfo)(SDL_Window* window, struct SDL_SysWMinfo* info);
    void* library;
};

// Loads SDL2 on the calling thread when it is not loaded yet, and looks the
// functions up; nothing when the library or any function it must have is missing.
std::optional<SdlVideoFunctions> loadSdlVideo();
