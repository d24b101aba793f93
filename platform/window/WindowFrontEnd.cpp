#include "WindowFrontEnd.h"

#include "ScreenFont.h"
#include "SdlLibrary.h"
#include "SdlVideoFunctions.h"
#include "Tone.h"
#include "WindowDisplay.h"
#include "WindowKeyboard.h"

#include <cstdlib>
#include <string_view>

namespace {

// The console's beep: the PC BIOS's pitch (its timer divisor 1331), short enough
// that a key held against the end of the line does not fall far behind.
constexpr std::int16_t bellFrequencyHz = 896;
constexpr float bellDurationTicks = 2;

void setVideoHints(const SdlVideoFunctions& sdl)
{
    // A calculator left open must not keep the screen saver away.
    sdl.SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
    // The desktop's compositor stays on for this window, full screen or not.
    sdl.SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
}

bool isSet(const char* name)
{
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0';
}

// SDL falls back to drivers that show nothing (offscreen, dummy) or that take the
// whole console over (KMS/DRM); without a desktop the terminal serves better.
bool isDesktop(std::string_view driver) { return driver == "x11" || driver == "wayland"; }

} // namespace

std::optional<WindowDevices> openWindow(FrameAspect aspect, std::string& problem)
{
    const bool driverChosen = isSet("SDL_VIDEODRIVER");
    // Not even a desktop's address: SDL need not be loaded, nor its Wayland probe
    // complain on standard error that it has nowhere to look.
    if (!driverChosen && !isSet("DISPLAY") && !isSet("WAYLAND_DISPLAY")) {
        problem = "no display (neither DISPLAY nor WAYLAND_DISPLAY is set)";
        return std::nullopt;
    }
    ScreenFontLoad font = loadScreenFont();
    if (!font.problem.empty()) {
        problem = font.problem;
        return std::nullopt;
    }
    const std::optional<SdlVideoFunctions> sdl = loadSdlVideo();
    if (!sdl) {
        problem = std::string("no display: SDL2 (") + SdlLibrary::runtimeName + ") cannot be loaded";
        return std::nullopt;
    }
    // Here, before the tones' thread can start SDL's audio: SDL's hints are not
    // guarded against a change from another thread.
    SdlLibrary::setHints(sdl->library);
    setVideoHints(*sdl);
    // Only the desktop named: SDL would otherwise try Wayland too where the X display
    // does not answer, and libwayland complains on standard error of a missing
    // XDG_RUNTIME_DIR before the program can say what is wrong.
    const char* onlyDesktop = nullptr; // the environment variable that names it
    if (!driverChosen && isSet("DISPLAY") != isSet("WAYLAND_DISPLAY")) {
        onlyDesktop = isSet("DISPLAY") ? "DISPLAY" : "WAYLAND_DISPLAY";
        sdl->SetHint(SDL_HINT_VIDEODRIVER, isSet("DISPLAY") ? "x11" : "wayland");
    }
    if (sdl->InitSubSystem(SDL_INIT_VIDEO) != 0) {
        problem = onlyDesktop != nullptr
                      ? std::string("no display (") + onlyDesktop + "=" + std::getenv(onlyDesktop) + " does not answer)"
                      : std::string("no display (") + sdl->GetError() + ")";
        return std::nullopt;
    }
    const char* driver = sdl->GetCurrentVideoDriver();
    if (!driverChosen && !isDesktop(driver != nullptr ? driver : "")) {
        sdl->QuitSubSystem(SDL_INIT_VIDEO);
        problem = "no display (neither X11 nor Wayland)";
        return std::nullopt;
    }
    WindowDisplay::Options options;
    options.beep = [] { Tone::play(bellFrequencyHz, bellDurationTicks); };
    options.aspect = aspect;
    std::unique_ptr<WindowDisplay> display = WindowDisplay::open(*sdl, std::move(font.font), std::move(options), problem);
    if (!display) { // it has quit the video on its way out
        problem = "no window (" + problem + ")";
        return std::nullopt;
    }
    WindowDevices devices;
    devices.keyboard = std::make_unique<WindowKeyboard>(*display);
    devices.display = std::move(display);
    return devices;
}
