#include "WindowDisplay.h"

#include "LastWords.h"
#include "TextKeys.h"
#include "WindowKeys.h"

#include <SDL.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <pthread.h>
#include <string_view>

namespace {

using Clock = WindowDisplay::Clock;

constexpr const char* windowTitle = "Tallyrex";
// WM_CLASS: the instance after the program, the class as the desktop entry's StartupWMClass.
constexpr const char* windowInstanceName = "tallyrex";
constexpr const char* windowClassName = "Tallyrex";
constexpr int framePitchBytes = frameWidthPx * static_cast<int>(sizeof(std::uint32_t));

// The largest whole scale at which the window fits the desktop's usable area.
int openingScale(const SdlVideoFunctions& sdl)
{
    SDL_Rect usable{};
    if (sdl.GetDisplayUsableBounds(0, &usable) != 0) {
        return 1;
    }
    return std::max(1, std::min(usable.w / frameWidthPx, usable.h / frameHeightPx));
}

// Mesa's llvmpipe and softpipe, the OpenGL of machines without a GPU (and of Xvfb),
// draw every frame on all cores, waking a thread on each; SDL's own software
// renderer draws the frame once, on this thread.
bool drawsOpenGlOnProcessor(const SdlVideoFunctions& sdl, SDL_Renderer* renderer)
{
    SDL_RendererInfo info{};
    if (sdl.GetRendererInfo(renderer, &info) != 0 || std::string_view(info.name).substr(0, 6) != "opengl") {
        return false;
    }
    using GetString = const unsigned char* (*)(unsigned);
    constexpr unsigned glRenderer = 0x1F01; // GL_RENDERER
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
        sdl.DestroyRenderer(renderer);
        // The software renderer's window surface would otherwise be an OpenGL texture again.
        sdl.SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
        renderer = nullptr;
    }
    if (renderer == nullptr) {
        renderer = sdl.CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
    }
    return renderer;
}

int millisecondsUntil(Clock::time_point from, Clock::time_point to)
{
    // Rounded up: waking then finds the time come.
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(to - from).count();
    return static_cast<int>(std::clamp<std::int64_t>(left, 0, INT32_MAX));
}

} // namespace

std::unique_ptr<WindowDisplay> WindowDisplay::open(const SdlVideoFunctions& sdl, ScreenFont font, Options options,
                                                   std::string& problem)
{
    std::unique_ptr<WindowDisplay> display(new WindowDisplay(sdl, std::move(font), std::move(options)));
    const int scale = openingScale(sdl);
    // Where the window goes is the window manager's choice, as for any other program.
    display->window_ = sdl.CreateWindow(windowTitle, SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED,
                                        frameWidthPx * scale, frameHeightPx * scale,
                                        SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI | SDL_WINDOW_HIDDEN);
    if (display->window_ == nullptr) {
        problem = sdl.GetError();
        return nullptr;
    }
    sdl.SetWindowMinimumSize(display->window_, frameWidthPx, frameHeightPx);
    display->renderer_ = makeRenderer(sdl, display->window_);
    if (display->renderer_ == nullptr) {
        problem = sdl.GetError();
        return nullptr;
    }
    // The renderer scales the 720x400 screen by whole steps and centres it; the
    // rest of the window stays black.
    sdl.RenderSetLogicalSize(display->renderer_, frameWidthPx, frameHeightPx);
    sdl.RenderSetIntegerScale(display->renderer_, SDL_TRUE);
    if (!display->makeTexture()) {
        problem = sdl.GetError();
        return nullptr;
    }
    // Once the renderer is made: an OpenGL renderer makes the X window anew. Named
    // before it is shown: a window manager reads the names as it maps the window.
    display->x11_ = X11Window::attach(sdl, display->window_);
    if (display->x11_) {
        display->x11_->name(windowTitle, windowInstanceName, windowClassName);
    }
    sdl.ShowWindow(display->window_);
    display->bellEvent_ = sdl.RegisterEvents(1);
    const Uint32 flags = sdl.GetWindowFlags(display->window_);
    display->focused_ = (flags & SDL_WINDOW_INPUT_FOCUS) != 0;
    display->minimized_ = (flags & SDL_WINDOW_MINIMIZED) != 0;
    sdl.StartTextInput();
    return display;
}

WindowDisplay::WindowDisplay(const SdlVideoFunctions& sdl, ScreenFont font, Options options)
    : sdl_(sdl), font_(std::move(font)), options_(std::move(options)), owner_(std::this_thread::get_id()),
      phases_(phaseNow()), pixels_(static_cast<std::size_t>(frameWidthPx * frameHeightPx), 0)
{
}

WindowDisplay::~WindowDisplay()
{
    restore();
    sdl_.QuitSubSystem(SDL_INIT_VIDEO);
}

bool WindowDisplay::makeTexture()
{
    if (texture_ != nullptr) {
        sdl_.DestroyTexture(texture_);
    }
    texture_ = sdl_.CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, frameWidthPx,
                                 frameHeightPx);
    if (texture_ == nullptr) {
        return false;
    }
    // Sharp pixels at every scale.
    sdl_.SetTextureScaleMode(texture_, SDL_ScaleModeNearest);
    drawnRows_.fill(std::nullopt);
    presentWanted_ = true;
    return true;
}

void WindowDisplay::refresh(const Console::Screen& screen) { page_ = screen.shown(); }

void WindowDisplay::showCursor(Console::CursorShape shape) { cursor_ = shape; }

void WindowDisplay::ringBell()
{
    if (std::this_thread::get_id() == owner_ && options_.beep) {
        options_.beep();
        return;
    }
    if (restored_) {
        return;
    }
    // The flash is drawn on the window's thread: an event wakes it wherever it waits.
    SDL_Event event{};
    event.type = bellEvent_;
    sdl_.PushEvent(&event);
}

void WindowDisplay::pause(int durationMs) { wait(false, now() + std::chrono::milliseconds(durationMs)); }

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

void WindowDisplay::wait(bool forKey, std::optional<Clock::time_point> deadline)
{
    for (;;) {
        takeEvents();
        if (restored_ || (forKey && !typeAhead_.empty())) {
            return;
        }
        draw();
        if (deadline && now() >= *deadline) {
            return;
        }
        SDL_Event event;
        const std::optional<int> timeout = timeoutMs(deadline);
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
        sooner(millisecondsUntil(current, *deadline));
    }
    if (flashEnds_) {
        sooner(millisecondsUntil(current, *flashEnds_));
    }
    if (!minimized_) {
        const Clock::time_point phase = phaseNow();
        if (cursorBlinks()) {
            sooner(millisecondsUntil(phase, phases_.nextCursorChange(phase)));
        }
        if (anyCellBlinks(page_)) {
            sooner(millisecondsUntil(phase, phases_.nextBlinkChange(phase)));
        }
    }
    return timeout;
}

bool WindowDisplay::cursorBlinks() const { return cursor_ != Console::CursorShape::hidden && focused_; }

Clock::time_point WindowDisplay::now() const { return options_.now ? options_.now() : Clock::now(); }

Clock::time_point WindowDisplay::phaseNow() const { return options_.phaseNow ? options_.phaseNow() : now(); }

FrameLook WindowDisplay::lookAt(Clock::time_point phase, Clock::time_point current) const
{
    FrameLook look;
    look.page = page_;
    look.cursor = cursor_;
    // Out of focus the cursor stands still, as in a terminal, and wakes no one.
    look.cursorPhaseOn = !cursorBlinks() || phases_.cursorPhaseOn(phase);
    look.blinkPhaseOn = phases_.blinkPhaseOn(phase);
    look.flashed = flashEnds_ && current < *flashEnds_;
    look.selection = selection_;
    return look;
}

void WindowDisplay::draw()
{
    if (restored_) {
        return;
    }
    const Clock::time_point current = now();
    if (flashEnds_ && current >= *flashEnds_) {
        flashEnds_.reset();
    }
    const FrameLook look = lookAt(phaseNow(), current);
    // Each run of changed text rows goes to the texture in one update.
    int runStart = 0;
    for (int row = 1; row <= Console::rowCount + 1; ++row) {
        bool changed = false;
        if (row <= Console::rowCount) {
            auto& drawn = drawnRows_[static_cast<std::size_t>(row - 1)];
            const RowLook wanted = rowLook(look, row);
            changed = drawn != wanted;
            if (changed) {
                drawTextRow(font_, wanted, row, pixels_);
                drawn = wanted;
            }
        }
        if (changed && runStart == 0) {
            runStart = row;
        } else if (!changed && runStart != 0) {
            const SDL_Rect rows{0, (runStart - 1) * cellHeightPx, frameWidthPx, (row - runStart) * cellHeightPx};
            const auto first = static_cast<std::size_t>(rows.y) * static_cast<std::size_t>(frameWidthPx);
            sdl_.UpdateTexture(texture_, &rows, pixels_.data() + first, framePitchBytes);
            counts_.rowsUploaded += row - runStart;
            runStart = 0;
            presentWanted_ = true;
        }
    }
    if (presentWanted_ && !minimized_) {
        present();
    }
}

void WindowDisplay::present()
{
    presentWanted_ = false;
    ++counts_.presents;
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
    sdl_.GetRendererOutputSize(renderer_, &picture.width, &picture.height);
    picture.pixels.resize(static_cast<std::size_t>(picture.width) * static_cast<std::size_t>(picture.height));
    sdl_.SetRenderDrawColor(renderer_, 0, 0, 0, SDL_ALPHA_OPAQUE);
    sdl_.RenderClear(renderer_);
    sdl_.RenderCopy(renderer_, texture_, nullptr, nullptr);
    // The whole output, borders included: the read takes the viewport, which the
    // logical size narrows to the screen.
    sdl_.RenderSetLogicalSize(renderer_, 0, 0);
    sdl_.RenderReadPixels(renderer_, nullptr, SDL_PIXELFORMAT_ARGB8888, picture.pixels.data(),
                         picture.width * static_cast<int>(sizeof(std::uint32_t)));
    sdl_.RenderSetLogicalSize(renderer_, frameWidthPx, frameHeightPx);
    sdl_.RenderSetIntegerScale(renderer_, SDL_TRUE);
    sdl_.RenderPresent(renderer_);
    return picture;
}

void WindowDisplay::handle(const SDL_Event& event)
{
    // X's own events, which come before SDL's of the same event: no key of the console's.
    if (event.type == SDL_SYSWMEVENT) {
        if (x11_ && event.syswm.msg != nullptr) {
            x11_->take(*event.syswm.msg);
        }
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
    case SDL_RENDER_DEVICE_RESET: makeTexture(); break;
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
        focused_ = true;
        phases_.restart(phaseNow());
        break;
    case SDL_WINDOWEVENT_FOCUS_LOST: focused_ = false; break;
    case SDL_WINDOWEVENT_EXPOSED:
    case SDL_WINDOWEVENT_SIZE_CHANGED:
        // The renderer takes a new size at the next present.
        presentWanted_ = true;
        break;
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
    case KeyPress::Kind::none: break;
    }
}

void WindowDisplay::handleMouse(const SDL_Event& event)
{
    // The renderer has turned the pointer's position into the 720x400 screen's.
    const auto cellAt = [](int x, int y) {
        return std::pair{std::clamp(y / cellHeightPx + 1, 1, Console::rowCount),
                         std::clamp(x / cellWidthPx + 1, 1, Console::columnCount)};
    };
    if (event.type == SDL_MOUSEBUTTONDOWN && event.button.button == SDL_BUTTON_LEFT) {
        const auto [row, column] = cellAt(event.button.x, event.button.y);
        // A click alone selects nothing: it may only have been to bring the window up.
        selection_.reset();
        dragStart_ = {row, column};
        dragging_ = true;
    } else if (event.type == SDL_MOUSEMOTION && dragging_) {
        const auto [row, column] = cellAt(event.motion.x, event.motion.y);
        if (selection_ || std::pair{row, column} != *dragStart_) {
            selection_ = CellSelection{dragStart_->first, dragStart_->second, row, column};
        }
    } else if (event.type == SDL_MOUSEBUTTONUP && event.button.button == SDL_BUTTON_LEFT && dragging_) {
        dragging_ = false;
        if (selection_) {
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
    phases_.restart(phaseNow());
    if (!dragging_) {
        selection_.reset();
    }
}

void WindowDisplay::paste(bool primarySelection)
{
    char* const text = primarySelection && sdl_.GetPrimarySelectionText != nullptr ? sdl_.GetPrimarySelectionText()
                                                                                    : sdl_.GetClipboardText();
    if (text == nullptr) {
        return;
    }
    type(keysOfPaste(text));
    sdl_.free(text);
}

void WindowDisplay::copySelection()
{
    const std::string text = selectedText(page_, *selection_);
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
    flashEnds_ = now() + std::chrono::milliseconds(flashMs);
}
