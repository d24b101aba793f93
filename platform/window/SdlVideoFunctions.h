#pragma once

#include <SDL.h>

#include <optional>

// The SDL functions the window calls, from the library as loaded at run time; each
// one is named and typed as in SDL's header. A test may put its own in place of
// any of them before the window opens.
struct SdlVideoFunctions {
    // The video's start and end.
    decltype(&::SDL_InitSubSystem) InitSubSystem;
    decltype(&::SDL_QuitSubSystem) QuitSubSystem;
    decltype(&::SDL_GetError) GetError;
    decltype(&::SDL_SetHint) SetHint;
    decltype(&::SDL_GetHint) GetHint;
    decltype(&::SDL_GetCurrentVideoDriver) GetCurrentVideoDriver;
    decltype(&::SDL_GetDisplayUsableBounds) GetDisplayUsableBounds;

    // The window.
    decltype(&::SDL_CreateWindow) CreateWindow;
    decltype(&::SDL_DestroyWindow) DestroyWindow;
    decltype(&::SDL_SetWindowMinimumSize) SetWindowMinimumSize;
    decltype(&::SDL_GetWindowFlags) GetWindowFlags;
    decltype(&::SDL_SetWindowFullscreen) SetWindowFullscreen;
    decltype(&::SDL_ShowWindow) ShowWindow;
    decltype(&::SDL_GetWindowSize) GetWindowSize;
    decltype(&::SDL_GetWindowSizeInPixels) GetWindowSizeInPixels;
    // As in SDL_syswm.h, which is left to the X11 side (it brings Xlib's headers).
    SDL_bool (*GetWindowWMInfo)(SDL_Window* window, struct SDL_SysWMinfo* info);

    // Drawing.
    decltype(&::SDL_CreateRenderer) CreateRenderer;
    decltype(&::SDL_DestroyRenderer) DestroyRenderer;
    decltype(&::SDL_GetRendererInfo) GetRendererInfo;
    decltype(&::SDL_GL_GetProcAddress) GL_GetProcAddress;
    decltype(&::SDL_RenderSetLogicalSize) RenderSetLogicalSize;
    decltype(&::SDL_RenderSetIntegerScale) RenderSetIntegerScale;
    decltype(&::SDL_SetRenderDrawColor) SetRenderDrawColor;
    decltype(&::SDL_RenderClear) RenderClear;
    decltype(&::SDL_RenderCopy) RenderCopy;
    decltype(&::SDL_RenderPresent) RenderPresent;
    decltype(&::SDL_GetRendererOutputSize) GetRendererOutputSize;
    decltype(&::SDL_RenderReadPixels) RenderReadPixels;
    decltype(&::SDL_CreateTexture) CreateTexture;
    decltype(&::SDL_DestroyTexture) DestroyTexture;
    decltype(&::SDL_SetTextureScaleMode) SetTextureScaleMode;
    decltype(&::SDL_UpdateTexture) UpdateTexture;

    // Events and typing.
    decltype(&::SDL_RegisterEvents) RegisterEvents;
    decltype(&::SDL_PushEvent) PushEvent;
    decltype(&::SDL_PollEvent) PollEvent;
    decltype(&::SDL_WaitEvent) WaitEvent;
    decltype(&::SDL_WaitEventTimeout) WaitEventTimeout;
    decltype(&::SDL_StartTextInput) StartTextInput;
    decltype(&::SDL_StopTextInput) StopTextInput;
    decltype(&::SDL_EventState) EventState;
    decltype(&::SDL_SetEventFilter) SetEventFilter;

    // The clipboard. The primary selection came with SDL 2.26: null in an older
    // library, where the middle button pastes the clipboard instead.
    decltype(&::SDL_GetClipboardText) GetClipboardText;
    decltype(&::SDL_SetClipboardText) SetClipboardText;
    decltype(&::SDL_GetPrimarySelectionText) GetPrimarySelectionText;
    decltype(&::SDL_SetPrimarySelectionText) SetPrimarySelectionText;
    decltype(&::SDL_free) free;

    void* library;
};

// Loads SDL2 on the calling thread when it is not loaded yet, and looks the
// functions up; nothing when the library or any function it must have is missing.
std::optional<SdlVideoFunctions> loadSdlVideo();
