#include "SdlVideoFunctions.h"

#include "SdlLibrary.h"

std::optional<SdlVideoFunctions> loadSdlVideo()
{
    SdlVideoFunctions sdl{};
    sdl.library = SdlLibrary::load();
    if (sdl.library == nullptr) {
        return std::nullopt;
    }
#define TALLYREX_FIND(name) SdlLibrary::find(sdl.library, sdl.name, "SDL_" #name)
    const bool found =
        TALLYREX_FIND(InitSubSystem) && TALLYREX_FIND(QuitSubSystem) && TALLYREX_FIND(GetError) &&
        TALLYREX_FIND(SetHint) && TALLYREX_FIND(GetHint) && TALLYREX_FIND(GetCurrentVideoDriver) &&
        TALLYREX_FIND(GetDisplayUsableBounds) && TALLYREX_FIND(CreateWindow) && TALLYREX_FIND(DestroyWindow) &&
        TALLYREX_FIND(SetWindowMinimumSize) && TALLYREX_FIND(GetWindowFlags) && TALLYREX_FIND(SetWindowFullscreen) &&
        TALLYREX_FIND(ShowWindow) && TALLYREX_FIND(GetWindowSize) && TALLYREX_FIND(GetWindowSizeInPixels) && TALLYREX_FIND(GetWindowWMInfo) &&
        TALLYREX_FIND(CreateRenderer) && TALLYREX_FIND(DestroyRenderer) && TALLYREX_FIND(GetRendererInfo) &&
        TALLYREX_FIND(GL_GetProcAddress) && TALLYREX_FIND(RenderSetLogicalSize) &&
        TALLYREX_FIND(RenderSetIntegerScale) && TALLYREX_FIND(SetRenderDrawColor) && TALLYREX_FIND(RenderClear) &&
        TALLYREX_FIND(RenderCopy) && TALLYREX_FIND(RenderPresent) && TALLYREX_FIND(GetRendererOutputSize) &&
        TALLYREX_FIND(RenderReadPixels) && TALLYREX_FIND(CreateTexture) && TALLYREX_FIND(DestroyTexture) &&
        TALLYREX_FIND(SetTextureScaleMode) && TALLYREX_FIND(UpdateTexture) && TALLYREX_FIND(RegisterEvents) &&
        TALLYREX_FIND(PushEvent) && TALLYREX_FIND(PollEvent) && TALLYREX_FIND(WaitEvent) &&
        TALLYREX_FIND(WaitEventTimeout) && TALLYREX_FIND(StartTextInput) && TALLYREX_FIND(StopTextInput) && TALLYREX_FIND(EventState) && TALLYREX_FIND(SetEventFilter) &&
        TALLYREX_FIND(GetClipboardText) && TALLYREX_FIND(SetClipboardText) && TALLYREX_FIND(free);
    if (!found) {
        return std::nullopt;
    }
    // Optional: looked up apart, a library without them is still enough.
    TALLYREX_FIND(GetPrimarySelectionText);
    TALLYREX_FIND(SetPrimarySelectionText);
#undef TALLYREX_FIND
    return sdl;
}
