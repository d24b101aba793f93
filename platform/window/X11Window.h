#pragma once

#include "FrameScaler.h"
#include "SdlVideoFunctions.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <span>

// What the window does through Xlib itself where SDL's window is an X11 one, with
// the libX11 SDL has loaded: the names the X library's own lookups read, and the
// end of the program when the display goes away under it (the X server ends, its
// connection is killed, another program destroys the window: its DestroyNotify is
// looked for in SDL's event filter). SDL leaves that to
// Xlib, which ends the program with its own line and status 1. And the window's
// pixels put on it directly: SDL's own framebuffer waits for the X server's answer
// after every frame (XSync), a second wake-up for each one drawn.
class X11Window {
public:
    // None where the window is not on X11, or libX11's functions cannot be found.
    static std::unique_ptr<X11Window> attach(const SdlVideoFunctions& sdl, SDL_Window* window);
    ~X11Window();
    X11Window(const X11Window&) = delete;
    X11Window& operator=(const X11Window&) = delete;

    // WM_NAME and WM_ICON_NAME as plain STRING (Latin-1), which XFetchName and the
    // window lists of older window managers read; SDL writes them as UTF8_STRING
    // beside _NET_WM_NAME. Before the window is mapped, with its class.
    void name(const char* title, const char* instanceName, const char* className);

    // Whether the window's visual takes the pixels as they are (ARGB8888, 24 or 32
    // bits deep), so that they can be put on it without SDL's renderer.
    bool showsPixels() const { return showsPixels_; }
    // Sends that area of the window's pixels (windowWidth a row) to the X server,
    // without waiting for it.
    void put(std::span<const std::uint32_t> pixels, int windowWidth, FrameScaler::Area area);
    void flush();

    // Sleeps until an X event comes, wakeFd or watchedFd (where not -1) is readable
    // or the time is up (none: for ever), in place of SDL's wait: SDL sends itself an X message for every
    // event it adds while it waits, in case another thread added it, and that
    // message wakes the program a second time for each key.
    void waitForEvents(std::optional<int> timeoutMs, int wakeFd, int watchedFd = -1);

private:
    struct Functions;
    X11Window() = default;

    std::unique_ptr<Functions> x_;
    bool showsPixels_ = false;
};
