#pragma once

#include "ConsoleDevices.h"
#include "FramePlacement.h"

#include <memory>
#include <optional>
#include <string>

// The console in a window of its own (--window), on SDL2's video.

// The exit status when the window's display goes away under the program (the X
// server ends or its connection is killed, another program destroys the window).
inline constexpr int windowLostStatus = 3;

struct WindowDevices {
    std::unique_ptr<Console::Display> display;
    std::unique_ptr<Console::Keyboard> keyboard; // reads the display's window
};

// Loads SDL2 and starts its video, on this thread. None, with the reason in
// `problem`, where there is no desktop to show a window on (neither X11 nor Wayland,
// unless SDL_VIDEODRIVER names another video driver), no SDL2, or no console font to
// draw with. The screen takes that shape at first.
std::optional<WindowDevices> openWindow(FrameAspect aspect, std::string& problem);
