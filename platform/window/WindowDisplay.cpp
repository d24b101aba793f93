#include "WindowDisplay.h"

#include "LastWords.h"
#include "TextKeys.h"
#include "WindowKeys.h"

#include <SDL.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <poll.h>
#include <pthread.h>
#include <sys/eventfd.h>
#include <unistd.h>
#include <string_view>

namespace {

using Clock = WindowDisplay::Clock;

constexpr const char* windowTitle = "Tallyrex";
// WM_CLASS: the instance after the program, the class as the desktop entry's StartupWMClass.
constexpr const char* windowInstanceName = "tallyrex";
constexpr const char* windowClassName = "Tallyrex";

// The largest whole scale at which the window fits the desktop's usable area.
WindowSize openingSize(const SdlVideoFunctions& sdl, FrameAspect aspect)
{
    SDL_Rect usable{};
    if (sdl.GetDisplayUsableBounds(0, &usable) != 0) {
        return leastWindowSize(aspect);
    }
    return openingWindowSize(usable.w, usable.h, aspect);
}

// Mesa's llvmpipe and softpipe, the OpenGL of machines without a GPU (and of Xvfb),
// draw every frame on all cores, waking a thread on each; SDL's own software
// renderer draws the frame once, on this thread.
bool drawsOpenGlOnProcessor(const SdlVideoFunctions& sdl, SDL_Renderer* renderer)
{
    SDL_RendererInfo info{};
    // Comparing six letters also takes in SDL's OpenGL ES renderers, whose names begin the same
    // way.
    if (sdl.GetRendererInfo(renderer, &info) != 0 || std::string_view(info.name).substr(0, 6) != "opengl") {
        return false;
    }
    using GetString = const unsigned char* (*)(unsigned);
    constexpr unsigned glRenderer = 0x1F01; // GL_RENDERER
    // Looked up through SDL, so the program need not link to OpenGL. It answers only for a current
    // context, so the renderer must exist already.
    const auto getString = reinterpret_cast<GetString>(sdl.GL_GetProcAddress("glGetString"));
    const unsigned char* name = getString != nullptr ? getString(glRenderer) : nullptr;
    if (name == nullptr) {
        return false;
    }
    const std::string_view drawnBy(reinterpret_cast<const char*>(name));
    return drawnBy.find("llvmpipe") != std::string_view::npos || drawnBy.find("softpipe") != std::string_view::npos;
}

SDL_Renderer* makeRenderer(const SdlVideoFunctions& sdl, SDL_Window* window)
{
    SDL_Renderer* renderer = sdl.CreateRenderer(window, -1, 0);
    // Unless the user has chosen a renderer (SDL_RENDER_DRIVER).
    if (renderer != nullptr && sdl.GetHint(SDL_HINT_RENDER_DRIVER) == nullptr &&
        drawsOpenGlOnProcessor(sdl, renderer)) {
        // A window can have only one renderer, so this one must go before another is made.
        sdl.DestroyRenderer(renderer);
        // The software renderer's window surface would otherwise be an OpenGL texture again.
        sdl.SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
        renderer = nullptr;
    }
    // Reached also when the first attempt failed, so a machine without any accelerated renderer
    // still gets a window.
    if (renderer == nullptr) {
        renderer = sdl.CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
    }
    return renderer;
}

} // namespace

std::unique_ptr<WindowDisplay> WindowDisplay::open(const SdlVideoFunctions& sdl, ScreenFont font, Options options,
                                                   std::string& problem)
{
    std::unique_ptr<WindowDisplay> display(new WindowDisplay(sdl, std::move(font), std::move(options)));
    const WindowSize size = openingSize(sdl, display->aspect_);
    // Where the window goes is the window manager's choice, as for any other program.
    display->window_ = sdl.CreateWindow(windowTitle, SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, size.width,
                                        size.height,
                                        SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI | SDL_WINDOW_HIDDEN);
    if (display->window_ == nullptr) {
        problem = sdl.GetError();
        return nullptr;
    }
    display->setLeastSize();
    // On X11 the pixels go to the window directly, and no renderer is made.
    display->x11_ = X11Window::attach(sdl, display->window_);
    if (!display->x11_ || !display->x11_->showsPixels()) {
        display->renderer_ = makeRenderer(sdl, display->window_);
        if (display->renderer_ == nullptr) {
            problem = sdl.GetError();
            return nullptr;
        }
        // An OpenGL renderer makes the X window anew.
        display->x11_.reset();
        display->x11_ = X11Window::attach(sdl, display->window_);
    }
    // Named before it is shown: a window manager reads the names as it maps the window.
    if (display->x11_) {
        display->x11_->name(windowTitle, windowInstanceName, windowClassName);
    }
    sdl.ShowWindow(display->window_);
    if (!display->fitToWindow()) {
        problem = sdl.GetError();
        return nullptr;
    }
    display->bellEvent_ = sdl.RegisterEvents(1);
    const Uint32 flags = sdl.GetWindowFlags(display->window_);
    display->shown_.focused = (flags & SDL_WINDOW_INPUT_FOCUS) != 0;
    display->minimized_ = (flags & SDL_WINDOW_MINIMIZED) != 0;
    sdl.StartTextInput();
    return display;
}

WindowDisplay::WindowDisplay(const SdlVideoFunctions& sdl, ScreenFont font, Options options)
    : sdl_(sdl), font_(std::move(font)), options_(std::move(options)), owner_(std::this_thread::get_id()),
      shown_(phaseNow()), aspect_(options_.aspect), pixels_(static_cast<std::size_t>(frameWidthPx * frameHeightPx), 0)
{
    wakeFd_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
}

WindowDisplay::~WindowDisplay()
{
    restore();
    sdl_.QuitSubSystem(SDL_INIT_VIDEO);
    if (wakeFd_ >= 0) {
        close(wakeFd_);
    }
}

void WindowDisplay::setLeastSize()
{
    // In the window's pixels: the least size is in SDL's points, larger on a
    // desktop that scales its windows.
    const WindowSize least = leastWindowSize(aspect_);
    int pointsWide = 0;
    int pointsHigh = 0;
    int pixelsWide = 0;
    int pixelsHigh = 0;
    sdl_.GetWindowSize(window_, &pointsWide, &pointsHigh);
    sdl_.GetWindowSizeInPixels(window_, &pixelsWide, &pixelsHigh);
    const auto inPoints = [](int pixels, int points, int windowPixels) {
        return points > 0 && windowPixels > 0 ? (pixels * points + windowPixels - 1) / windowPixels : pixels;
    };
    sdl_.SetWindowMinimumSize(window_, inPoints(least.width, pointsWide, pixelsWide),
                              inPoints(least.height, pointsHigh, pixelsHigh));
}

bool WindowDisplay::fitToWindow()
{
    int width = 0;
    int height = 0;
    sdl_.GetWindowSizeInPixels(window_, &width, &height);
    width = std::max(width, 1);
    height = std::max(height, 1);
    scaler_.emplace(width, height, placeFrame(width, height, aspect_));
    windowPixels_.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), 0xFF000000);
    drawnRows_.fill(std::nullopt);
    changedAreas_.clear();
    changedAreas_.push_back({0, 0, width, height}); // the borders too
    presentWanted_ = true;
    return renderer_ == nullptr || makeTexture();
}

bool WindowDisplay::makeTexture()
{
    if (texture_ != nullptr) {
        sdl_.DestroyTexture(texture_);
    }
    texture_ = sdl_.CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                                  scaler_->windowWidth(), scaler_->windowHeight());
    if (texture_ == nullptr) {
        return false;
    }
    // The window's own pixels, copied one to one.
    sdl_.SetTextureScaleMode(texture_, SDL_ScaleModeNearest);
    changedAreas_.clear();
    changedAreas_.push_back({0, 0, scaler_->windowWidth(), scaler_->windowHeight()});
    presentWanted_ = true;
    return true;
}

void WindowDisplay::refresh(const Console::Screen& screen) { shown_.page = screen.shown(); }

void WindowDisplay::showCursor(Console::CursorShape shape) { shown_.cursor = shape; }

void WindowDisplay::ringBell()
{
    if (std::this_thread::get_id() == owner_ && options_.beep) {
        options_.beep();
        return;
    }
    if (restored_) {
        return;
    }
    // The flash is drawn on the window's thread: an event wakes it wherever it
    // waits, SDL's wait by the event itself, the X11 side's by the descriptor.
    SDL_Event event{};
    event.type = bellEvent_;
    sdl_.PushEvent(&event);
    const std::uint64_t one = 1;
    static_cast<void>(write(wakeFd_, &one, sizeof one));
}

// Keys typed meanwhile do not end the pause but stay in the type-ahead. With a duration of 0 the
// events are still taken and the page drawn once.
void WindowDisplay::pause(int durationMs) { wait(false, now() + std::chrono::milliseconds(durationMs)); }

namespace {

bool readable(int fd)
{
    pollfd watched{fd, POLLIN, 0};
    return poll(&watched, 1, 0) > 0;
}

} // namespace

// On X11 the wait watches the descriptor beside the connection. SDL's own event
// wait cannot: there the window looks at it between short waits, for as long as
// the pause lasts (a print's, a few seconds at most).
bool WindowDisplay::pauseUntilReadable(int fd, int durationMs)
{
    const Clock::time_point deadline = now() + std::chrono::milliseconds(durationMs);
    if (x11_) {
        return wait(false, deadline, fd);
    }
    constexpr auto lookEvery = std::chrono::milliseconds(10);
    for (;;) {
        if (readable(fd)) {
            return true;
        }
        const Clock::time_point current = now();
        if (restored_ || current >= deadline) {
            return false;
        }
        wait(false, std::min(deadline, current + lookEvery));
    }
}

void WindowDisplay::restore()
{
    if (restored_.exchange(true)) {
        return;
    }
    if (window_ != nullptr) {
        sdl_.StopTextInput();
    }
    x11_.reset(); // the window's end is the program's own from here on
    if (texture_ != nullptr) {
        sdl_.DestroyTexture(texture_);
    }
    if (renderer_ != nullptr) {
        sdl_.DestroyRenderer(renderer_);
    }
    if (window_ != nullptr) {
        sdl_.DestroyWindow(window_);
    }
    texture_ = nullptr;
    renderer_ = nullptr;
    window_ = nullptr;
}

bool WindowDisplay::wait(bool forKey, std::optional<Clock::time_point> deadline, int watchedFd)
{
    for (;;) {
        takeEvents();
        if (restored_ || (forKey && !typeAhead_.empty())) {
            return false;
        }
        if (watchedFd >= 0 && readable(watchedFd)) {
            return true;
        }
        draw();
        if (deadline && now() >= *deadline) {
            return false;
        }
        const std::optional<int> timeout = timeoutMs(deadline);
        if (x11_) {
            x11_->waitForEvents(timeout, wakeFd_, watchedFd);
            std::uint64_t wakes = 0;
            static_cast<void>(read(wakeFd_, &wakes, sizeof wakes));
            continue;
        }
        SDL_Event event;
        if (timeout ? sdl_.WaitEventTimeout(&event, *timeout) != 0 : sdl_.WaitEvent(&event) != 0) {
            handle(event);
        }
    }
}

void WindowDisplay::takeEvents()
{
    SDL_Event event;
    while (!restored_ && sdl_.PollEvent(&event) != 0) {
        handle(event);
    }
}

// While nothing blinks in view and no cursor blinks there is nothing to wake for
// but events and the deadline.
std::optional<int> WindowDisplay::timeoutMs(std::optional<Clock::time_point> deadline) const
{
    const Clock::time_point current = now();
    std::optional<int> timeout;
    const auto sooner = [&timeout](int ms) { timeout = timeout ? std::min(*timeout, ms) : ms; };
    if (deadline) {
        sooner(PhaseClock::millisecondsUntil(current, *deadline));
    }
    if (shown_.flashEnds) {
        sooner(PhaseClock::millisecondsUntil(current, *shown_.flashEnds));
    }
    if (!minimized_) {
        const Clock::time_point phase = phaseNow();
        if (const auto change = shown_.nextBlinkChange(phase)) {
            sooner(PhaseClock::millisecondsUntil(phase, *change));
        }
    }
    return timeout;
}

// A clock given in the options replaces the real one; unless the phases have their own, they
// follow it too.
Clock::time_point WindowDisplay::now() const { return options_.now ? options_.now() : Clock::now(); }

Clock::time_point WindowDisplay::phaseNow() const { return options_.phaseNow ? options_.phaseNow() : now(); }

void WindowDisplay::draw()
{
    if (restored_) {
        return;
    }
    const Clock::time_point current = now();
    shown_.forgetFlashOverBy(current);
    const FrameLook look = shown_.lookAt(phaseNow(), current);
    // Each run of changed text rows is one area of the window, as far as its dots changed.
    int runStart = 0;
    FrameScaler::Area dots{frameWidthPx, 0, 0, 0};
    for (int row = 1; row <= Console::rowCount + 1; ++row) {
        bool changed = false;
        if (row <= Console::rowCount) {
            auto& drawn = drawnRows_[static_cast<std::size_t>(row - 1)];
            const RowLook wanted = rowLook(look, row);
            changed = drawn != wanted;
            if (changed) {
                const auto [from, to] = redrawRow(wanted, row, !drawn.has_value());
                dots.x0 = std::min(dots.x0, from);
                dots.x1 = std::max(dots.x1, to);
                drawn = wanted;
            }
        }
        if (changed && runStart == 0) {
            runStart = row;
        } else if (!changed && runStart != 0) {
            dots.y0 = (runStart - 1) * cellHeightPx;
            dots.y1 = (row - 1) * cellHeightPx;
            const FrameScaler::Area area = scaler_->showing(dots);
            if (!area.empty()) {
                scaler_->draw(pixels_, area, windowPixels_);
                changedAreas_.push_back(area);
            }
            counts_.rowsUploaded += row - runStart;
            runStart = 0;
            dots = {frameWidthPx, 0, 0, 0};
        }
    }
    if (!changedAreas_.empty()) {
        presentWanted_ = true;
    }
    if (presentWanted_ && !minimized_) {
        present();
    }
}

std::pair<int, int> WindowDisplay::redrawRow(const RowLook& look, int row, bool whole)
{
    const auto first = static_cast<std::size_t>((row - 1) * cellHeightPx) * frameWidthPx;
    const auto count = static_cast<std::size_t>(cellHeightPx) * frameWidthPx;
    rowBefore_.assign(pixels_.begin() + static_cast<std::ptrdiff_t>(first),
                      pixels_.begin() + static_cast<std::ptrdiff_t>(first + count));
    drawTextRow(font_, look, row, pixels_);
    if (whole) {
        return {0, frameWidthPx};
    }
    // Only the dots that changed go on: a cursor's blink is one cell's worth.
    int from = frameWidthPx;
    int to = 0;
    for (std::size_t i = 0; i < count; ++i) {
        if (rowBefore_[i] != pixels_[first + i]) {
            const int column = static_cast<int>(i % frameWidthPx);
            from = std::min(from, column);
            to = std::max(to, column + 1);
        }
    }
    return {from, to};
}

void WindowDisplay::present()
{
    presentWanted_ = false;
    ++counts_.presents;
    const int width = scaler_->windowWidth();
    if (x11_ && renderer_ == nullptr) {
        for (const FrameScaler::Area& area : changedAreas_) {
            x11_->put(windowPixels_, width, area);
        }
        changedAreas_.clear();
        // Sent, and not waited for: the server's answer would be a wake-up of its own.
        x11_->flush();
        return;
    }
    for (const FrameScaler::Area& area : changedAreas_) {
        const SDL_Rect rect{area.x0, area.y0, area.x1 - area.x0, area.y1 - area.y0};
        const std::size_t first = static_cast<std::size_t>(area.y0) * static_cast<std::size_t>(width) +
                                  static_cast<std::size_t>(area.x0);
        sdl_.UpdateTexture(texture_, &rect, windowPixels_.data() + first,
                           width * static_cast<int>(sizeof(std::uint32_t)));
    }
    changedAreas_.clear();
    sdl_.SetRenderDrawColor(renderer_, 0, 0, 0, SDL_ALPHA_OPAQUE);
    sdl_.RenderClear(renderer_);
    sdl_.RenderCopy(renderer_, texture_, nullptr, nullptr);
    sdl_.RenderPresent(renderer_);
}

WindowDisplay::Picture WindowDisplay::readPicture()
{
    draw();
    Picture picture;
    if (restored_) {
        return picture;
    }
    if (renderer_ == nullptr) {
        picture.width = scaler_->windowWidth();
        picture.height = scaler_->windowHeight();
        picture.pixels = windowPixels_;
        return picture;
    }
    sdl_.GetRendererOutputSize(renderer_, &picture.width, &picture.height);
    picture.pixels.resize(static_cast<std::size_t>(picture.width) * static_cast<std::size_t>(picture.height));
    sdl_.SetRenderDrawColor(renderer_, 0, 0, 0, SDL_ALPHA_OPAQUE);
    sdl_.RenderClear(renderer_);
    sdl_.RenderCopy(renderer_, texture_, nullptr, nullptr);
    sdl_.RenderReadPixels(renderer_, nullptr, SDL_PIXELFORMAT_ARGB8888, picture.pixels.data(),
                          picture.width * static_cast<int>(sizeof(std::uint32_t)));
    sdl_.RenderPresent(renderer_);
    return picture;
}

void WindowDisplay::switchAspect()
{
    aspect_ = aspect_ == FrameAspect::square ? FrameAspect::fourByThree : FrameAspect::square;
    setLeastSize();
    fitToWindow();
}

void WindowDisplay::handle(const SDL_Event& event)
{
    // X's own events, which the X11 side's filter drops: no key of the console's.
    if (event.type == SDL_SYSWMEVENT) {
        return;
    }
    const bool textFollowsKey = std::exchange(dropText_, false);
    switch (event.type) {
    case SDL_QUIT: endAtOnce();
    case SDL_WINDOWEVENT: handleWindowEvent(event); break;
    case SDL_KEYDOWN: handleKey(event); break;
    case SDL_TEXTINPUT:
        if (!textFollowsKey) {
            type(keysOfTypedText(event.text.text));
        }
        break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
    case SDL_MOUSEMOTION: handleMouse(event); break;
    case SDL_RENDER_TARGETS_RESET: presentWanted_ = true; break;
    case SDL_RENDER_DEVICE_RESET:
        if (renderer_ != nullptr) {
            makeTexture();
        }
        break;
    default:
        if (event.type == bellEvent_ && bellEvent_ != 0) {
            startFlash();
        }
        break;
    }
}

void WindowDisplay::handleWindowEvent(const SDL_Event& event)
{
    switch (event.window.event) {
    case SDL_WINDOWEVENT_CLOSE: endAtOnce();
    case SDL_WINDOWEVENT_MINIMIZED:
    case SDL_WINDOWEVENT_HIDDEN: minimized_ = true; break;
    case SDL_WINDOWEVENT_SHOWN:
    case SDL_WINDOWEVENT_RESTORED:
    case SDL_WINDOWEVENT_MAXIMIZED:
        minimized_ = false;
        presentWanted_ = true;
        break;
    case SDL_WINDOWEVENT_FOCUS_GAINED:
        shown_.focused = true;
        shown_.phases.restart(phaseNow());
        break;
    case SDL_WINDOWEVENT_FOCUS_LOST: shown_.focused = false; break;
    case SDL_WINDOWEVENT_EXPOSED:
        changedAreas_.push_back({0, 0, scaler_->windowWidth(), scaler_->windowHeight()});
        presentWanted_ = true;
        break;
    case SDL_WINDOWEVENT_SIZE_CHANGED: fitToWindow(); break;
    default: break;
    }
}

void WindowDisplay::handleKey(const SDL_Event& event)
{
    const KeyPress press = keyPressOf(event.key.keysym);
    dropText_ = press.kind != KeyPress::Kind::text;
    switch (press.kind) {
    case KeyPress::Kind::text: break;
    case KeyPress::Kind::key: type({press.key}); break;
    case KeyPress::Kind::toggleFullScreen:
        if (event.key.repeat == 0) {
            const bool full = (sdl_.GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN) != 0;
            sdl_.SetWindowFullscreen(window_, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
            presentWanted_ = true;
        }
        break;
    case KeyPress::Kind::paste: paste(false); break;
    case KeyPress::Kind::switchAspect:
        if (event.key.repeat == 0) {
            switchAspect();
        }
        break;
    case KeyPress::Kind::none: break;
    }
}

void WindowDisplay::handleMouse(const SDL_Event& event)
{
    // The pointer's position is in SDL's points, which a desktop that scales its
    // windows makes fewer than the window's pixels.
    int pointsWide = 0;
    int pointsHigh = 0;
    sdl_.GetWindowSize(window_, &pointsWide, &pointsHigh);
    const auto cellAt = [this, pointsWide, pointsHigh](int x, int y) {
        const int pixelX = pointsWide > 0 ? x * scaler_->windowWidth() / pointsWide : x;
        const int pixelY = pointsHigh > 0 ? y * scaler_->windowHeight() / pointsHigh : y;
        return std::pair{std::clamp(scaler_->frameRowAt(pixelY) / cellHeightPx + 1, 1, Console::rowCount),
                         std::clamp(scaler_->frameColumnAt(pixelX) / cellWidthPx + 1, 1, Console::columnCount)};
    };
    if (event.type == SDL_MOUSEBUTTONDOWN && event.button.button == SDL_BUTTON_LEFT) {
        const auto [row, column] = cellAt(event.button.x, event.button.y);
        // A click alone selects nothing: it may only have been to bring the window up.
        shown_.selection.reset();
        dragStart_ = {row, column};
        dragging_ = true;
    } else if (event.type == SDL_MOUSEMOTION && dragging_) {
        const auto [row, column] = cellAt(event.motion.x, event.motion.y);
        if (shown_.selection || std::pair{row, column} != *dragStart_) {
            shown_.selection = CellSelection{dragStart_->first, dragStart_->second, row, column};
        }
    } else if (event.type == SDL_MOUSEBUTTONUP && event.button.button == SDL_BUTTON_LEFT && dragging_) {
        dragging_ = false;
        if (shown_.selection) {
            copySelection();
        }
    } else if (event.type == SDL_MOUSEBUTTONUP && event.button.button == SDL_BUTTON_MIDDLE) {
        paste(true);
    }
}

void WindowDisplay::type(const std::vector<Console::Key>& keys)
{
    if (keys.empty()) {
        return;
    }
    typeAhead_.insert(typeAhead_.end(), keys.begin(), keys.end());
    // Typing shows the cursor at once, and ends a selection's highlight.
    shown_.phases.restart(phaseNow());
    if (!dragging_) {
        shown_.selection.reset();
    }
}

void WindowDisplay::paste(bool primarySelection)
{
    // Without the optional function a middle click falls back on the clipboard.
    char* const text = primarySelection && sdl_.GetPrimarySelectionText != nullptr ? sdl_.GetPrimarySelectionText()
                                                                                    : sdl_.GetClipboardText();
    if (text == nullptr) {
        return;
    }
    type(keysOfPaste(text));
    // SDL allocated the text, so SDL's own free must release it; the keys made from it no longer
    // need it.
    sdl_.free(text);
}

void WindowDisplay::copySelection()
{
    const std::string text = selectedText(shown_.page, *shown_.selection);
    sdl_.SetClipboardText(text.c_str());
    if (sdl_.SetPrimarySelectionText != nullptr) {
        sdl_.SetPrimarySelectionText(text.c_str());
    }
}

void WindowDisplay::endAtOnce()
{
    // Closing the window is its hang-up, and ends the program as a SIGHUP does: the
    // signal's handlers say the last words (a page on its way to the printer goes to
    // the prints file), and the status is the signal's. No farewell, no tones.
    restore();
    static_cast<void>(std::raise(SIGHUP));
    // Here only when SIGHUP is ignored (nohup) or blocked: with its window gone the
    // program ends all the same, as if it were not.
    LastWords::say();
    static_cast<void>(std::signal(SIGHUP, SIG_DFL));
    sigset_t hangUp;
    sigemptyset(&hangUp);
    sigaddset(&hangUp, SIGHUP);
    pthread_sigmask(SIG_UNBLOCK, &hangUp, nullptr);
    static_cast<void>(std::raise(SIGHUP));
    std::_Exit(128 + SIGHUP);
}

void WindowDisplay::startFlash()
{
    shown_.flashEnds = now() + std::chrono::milliseconds(flashMs);
}
