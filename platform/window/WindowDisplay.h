#pragma once

#include "CellSelection.h"
#include "ConsoleDevices.h"
#include "FramePlacement.h"
#include "FrameScaler.h"
#include "PhaseClock.h"
#include "ShownText.h"
#include "ScreenFont.h"
#include "SdlVideoFunctions.h"
#include "TextFrame.h"
#include "X11Window.h"

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

union SDL_Event;
struct SDL_Window;
struct SDL_Renderer;
struct SDL_Texture;

// The console's screen in a window of its own on SDL2's video: the page in view as
// the VGA drew it, 720x400 dots placed in the window as FramePlacement.h says
// (square dots at the largest whole scale, or the 4:3 shape), centred on black. The
// pixels change only when a cell, the cursor, a blink phase, the selection or the
// bell's flash does, and then only where its dots show: scaled here into the
// window's pixels, and put on the X11 window directly or through SDL's renderer
// as one streaming texture; between changes the window sleeps on the X connection
// (or in SDL's event wait). A refresh is drawn when the program next waits (for a
// key, in a pause) or ends, so that the steps of one change show as one frame.
//
// The window's events are handled here, on the thread that opened it: keys go to
// the type-ahead, a drag with the left button selects and copies, Shift+Ins and the
// middle button paste, Alt+Enter switches full screen, Alt+A the screen's shape,
// and closing the window ends the program at once, as a hang-up (SIGHUP) would.
class WindowDisplay final : public Console::Display {
public:
    using Clock = std::chrono::steady_clock;

    struct Options {
        // The console's bell, rung on the window's thread; without one, and for a
        // bell rung from any other thread (the tones' own, for a tone without a
        // sound device), the screen flashes.
        std::function<void()> beep;
        // The clock of the waits' deadlines and of the flash; the steady clock when none.
        std::function<Clock::time_point()> now;
        // The clock of the blink phases; `now` when none.
        std::function<Clock::time_point()> phaseNow;
        // The screen's shape at the start; Alt+A switches it.
        FrameAspect aspect = FrameAspect::square;
    };

    // SDL's video must have been started: the display takes it over and quits it
    // when it is destroyed. None, with `problem` said, when the window cannot be
    // opened.
    static std::unique_ptr<WindowDisplay> open(const SdlVideoFunctions& sdl, ScreenFont font, Options options,
                                               std::string& problem);
    ~WindowDisplay() override;
    WindowDisplay(const WindowDisplay&) = delete;
    WindowDisplay& operator=(const WindowDisplay&) = delete;

    int pageCount() const override { return 2; }
    void enterTextMode() override {}
    void refresh(const Console::Screen& screen) override;
    void showCursor(Console::CursorShape shape) override;
    // Safe from any thread.
    void ringBell() override;
    void pause(int durationMs) override;
    bool pauseUntilReadable(int fd, int durationMs) override;
    // Closes the window; SDL's video stays until the display is destroyed, after
    // the tones' audio has ended.
    void restore() override;

    // Keeps the window going until a key waits in the type-ahead (forKey), watchedFd
    // (where not -1) is readable, or the deadline has passed; without any, for ever.
    // True when watchedFd ended it.
    bool wait(bool forKey, std::optional<Clock::time_point> deadline, int watchedFd = -1);
    // Handles the events that have come, without waiting.
    void takeEvents();
    std::deque<Console::Key>& typeAhead() { return typeAhead_; }

    // The window's pixels as they are drawn now, black borders included (ARGB8888).
    struct Picture {
        int width = 0;
        int height = 0;
        std::vector<std::uint32_t> pixels;
    };
    Picture readPicture();
    SDL_Window* window() const { return window_; }

    // What drawing has cost so far: frames presented, text rows sent to the texture.
    struct DrawCounts {
        int presents = 0;
        int rowsUploaded = 0;
    };
    const DrawCounts& drawCounts() const { return counts_; }
    // How long the window sleeps, when nothing happens, before its picture changes
    // by itself (a blink phase, the end of a flash); none: until an event comes.
    std::optional<int> sleepLimitMs() const { return timeoutMs(std::nullopt); }

    static constexpr int flashMs = 100;

private:
    WindowDisplay(const SdlVideoFunctions& sdl, ScreenFont font, Options options);

    void handle(const SDL_Event& event);
    void handleWindowEvent(const SDL_Event& event);
    void handleKey(const SDL_Event& event);
    void handleMouse(const SDL_Event& event);
    void type(const std::vector<Console::Key>& keys);
    void paste(bool primarySelection);
    void copySelection();
    [[noreturn]] void endAtOnce();
    void startFlash();
    void draw();
    std::pair<int, int> redrawRow(const RowLook& look, int row, bool whole); // the columns of dots changed
    void present();
    void setLeastSize();
    bool fitToWindow(); // the window's size taken anew: everything drawn again
    bool makeTexture();
    void switchAspect();
    std::optional<int> timeoutMs(std::optional<Clock::time_point> deadline) const;
    Clock::time_point now() const;
    Clock::time_point phaseNow() const;

    SdlVideoFunctions sdl_;
    ScreenFont font_;
    Options options_;
    std::thread::id owner_;
    SDL_Window* window_ = nullptr;
    std::unique_ptr<X11Window> x11_; // none: not on X11
    SDL_Renderer* renderer_ = nullptr;
    SDL_Texture* texture_ = nullptr;
    std::uint32_t bellEvent_ = 0;
    int wakeFd_ = -1; // an eventfd: a bell rung from another thread
    std::atomic<bool> restored_{false};

    ShownText shown_;
    bool dragging_ = false;
    std::optional<std::pair<int, int>> dragStart_; // row and column
    bool minimized_ = false;
    bool dropText_ = false; // the text input that follows a key taken as a key

    FrameAspect aspect_ = FrameAspect::square;
    std::optional<FrameScaler> scaler_;
    std::vector<std::uint32_t> pixels_;       // the 720x400 frame
    std::vector<std::uint32_t> rowBefore_;    // a text row's dots before it is drawn again
    std::vector<std::uint32_t> windowPixels_; // the frame scaled into the window
    std::vector<FrameScaler::Area> changedAreas_; // of windowPixels_, not yet shown
    std::array<std::optional<RowLook>, Console::rowCount> drawnRows_{};
    bool presentWanted_ = true;
    DrawCounts counts_;

    std::deque<Console::Key> typeAhead_;
};
