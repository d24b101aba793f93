#include "WindowFrontEnd.h"

#include "ScreenFont.h"
#include "Tone.h"
#include "WindowDisplay.h"
#include "WindowKeyboard.h"

#include <SDL.h>

#include <cstdlib>
#include <string_view>

namespace {

// The console's beep: the PC BIOS's pitch (its timer divisor 1331), short enough
// that a key held against the end of the line does not fall far behind.
constexpr std::int16_t bellFrequencyHz = 896;
constexpr float bellDurationTicks = 2;

void setHints()
{
    // SDL's own SIGINT and SIGTERM handlers would stop kill from ending the program.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    // A calculator left open must not keep the screen saver away.
    SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
    // The desktop's compositor stays on for this window, full screen or not.
    SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
#ifdef SDL_HINT_APP_NAME
    SDL_SetHint(SDL_HINT_APP_NAME, "Tallyrex");
#endif
}

// SDL falls back to drivers that show nothing (offscreen, dummy) or that take the
// whole console over (KMS/DRM); without a desktop the terminal serves better.
bool isDesktop(std::string_view driver) { return driver == "x11" || driver == "wayland"; }

} // namespace

std::optional<WindowDevices> openWindow(std::string& problem)
{
    ScreenFontLoad font = loadScreenFont();
    if (!font.problem.empty()) {
        problem = font.problem;
        return std::nullopt;
    }
    setHints();
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        problem = std::string("no display (") + SDL_GetError() + ")";
        return std::nullopt;
    }
    const char* chosen = std::getenv("SDL_VIDEODRIVER");
    const char* driver = SDL_GetCurrentVideoDriver();
    if ((chosen == nullptr || *chosen == '\0') && !isDesktop(driver != nullptr ? driver : "")) {
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        problem = "no display (neither X11 nor Wayland)";
        return std::nullopt;
    }
    WindowDisplay::Options options;
    options.beep = [] { Tone::play(bellFrequencyHz, bellDurationTicks); };
    std::unique_ptr<WindowDisplay> display = WindowDisplay::open(std::move(font.font), std::move(options), problem);
    if (!display) { // it has quit the video on its way out
        problem = "no window (" + problem + ")";
        return std::nullopt;
    }
    WindowDevices devices;
    devices.keyboard = std::make_unique<WindowKeyboard>(*display);
    devices.display = std::move(display);
    return devices;
}
