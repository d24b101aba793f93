#include "X11Window.h"

#include "LastWords.h"
#include "WindowFrontEnd.h"

#include <SDL_syswm.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <array>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <poll.h>
#include <string>
#include <unistd.h>

struct X11Window::Functions {
    decltype(&::XSetIOErrorHandler) SetIOErrorHandler = nullptr;
    decltype(&::XSetErrorHandler) SetErrorHandler = nullptr;
    decltype(&::XSetWMName) SetWMName = nullptr;
    decltype(&::XSetWMIconName) SetWMIconName = nullptr;
    decltype(&::XSetClassHint) SetClassHint = nullptr;
    decltype(&::XDisplayString) DisplayName = nullptr; // XDisplayString, which Xlib.h also defines as a macro
    decltype(&::XFlush) Flush = nullptr;
    decltype(&::XGetWindowAttributes) GetWindowAttributes = nullptr;
    decltype(&::XCreateGC) CreateGC = nullptr;
    decltype(&::XFreeGC) FreeGC = nullptr;
    decltype(&::XInitImage) InitImage = nullptr;
    decltype(&::XPutImage) PutImage = nullptr;
    decltype(&::XSelectInput) SelectInput = nullptr;
    decltype(&::XEventsQueued) EventsQueued = nullptr;
    decltype(&::XConnectionNumber) ConnectionFd = nullptr; // XConnectionNumber, also a macro of Xlib.h's

    Display* display = nullptr;
    Window window = 0;
    GC gc = nullptr;
    int depth = 0;
    Visual* visual = nullptr;
};

namespace {

// The lines said when the display goes, made before it can: they are written from
// inside Xlib, which must not be called again then, nor anything else that might
// wait on it.
struct LostLine {
    std::array<char, 256> text{};
    std::size_t length = 0;

    void set(const std::string& line)
    {
        length = std::min(line.size(), text.size());
        std::memcpy(text.data(), line.data(), length);
    }
};
LostLine displayGone;
LostLine windowDestroyed;
Window watchedWindow = 0;
XErrorHandler errorHandlerBefore = nullptr;
XIOErrorHandler connectionLostHandlerBefore = nullptr;
bool handlersInstalled = false;

// As a hang-up ends it: the last words (the page on its way to the printer goes to
// the prints file), then the program's own line and its status for a lost display.
[[noreturn]] void endForLostDisplay(const LostLine& line)
{
    LastWords::say();
    [[maybe_unused]] const ssize_t written = write(STDERR_FILENO, line.text.data(), line.length);
    std::_Exit(windowLostStatus);
}

int onConnectionLost(Display*) { endForLostDisplay(displayGone); }

// The window destroyed by another program: the first request that names it fails.
// Any other error goes on to the handler found before (SDL's, then Xlib's).
int onError(Display* display, XErrorEvent* error)
{
    if ((error->error_code == BadWindow || error->error_code == BadDrawable) && error->resourceid == watchedWindow &&
        watchedWindow != 0) {
        endForLostDisplay(windowDestroyed);
    }
    return errorHandlerBefore != nullptr ? errorHandlerBefore(display, error) : 0;
}

// On the thread that adds the event: SDL's for X's own events, any for the
// events pushed.
int dropSystemEvents(void*, SDL_Event* event)
{
    if (event->type != SDL_SYSWMEVENT) {
        return 1;
    }
    const SDL_SysWMmsg* message = event->syswm.msg;
    if (message != nullptr && message->subsystem == SDL_SYSWM_X11) {
        const XEvent& x = message->msg.x11.event;
        if (x.type == DestroyNotify && x.xdestroywindow.window == watchedWindow && watchedWindow != 0) {
            endForLostDisplay(windowDestroyed);
        }
    }
    return 0;
}

template <typename Function>
bool find(void* library, Function*& function, const char* name)
{
    function = reinterpret_cast<Function*>(dlsym(library, name));
    return function != nullptr;
}

} // namespace

std::unique_ptr<X11Window> X11Window::attach(const SdlVideoFunctions& sdl, SDL_Window* window)
{
    SDL_SysWMinfo info{};
    SDL_VERSION(&info.version);
    if (sdl.GetWindowWMInfo(window, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11) {
        return nullptr;
    }
    // The library SDL has loaded already, never another copy beside it.
    void* library = dlopen("libX11.so.6", RTLD_NOW | RTLD_LOCAL | RTLD_NOLOAD);
    if (library == nullptr) {
        return nullptr;
    }
    auto x = std::make_unique<Functions>();
    if (!find(library, x->SetIOErrorHandler, "XSetIOErrorHandler") ||
        !find(library, x->SetErrorHandler, "XSetErrorHandler") || !find(library, x->SetWMName, "XSetWMName") ||
        !find(library, x->SetWMIconName, "XSetWMIconName") || !find(library, x->SetClassHint, "XSetClassHint") ||
        !find(library, x->DisplayName, "XDisplayString") || !find(library, x->Flush, "XFlush") ||
        !find(library, x->GetWindowAttributes, "XGetWindowAttributes") || !find(library, x->CreateGC, "XCreateGC") ||
        !find(library, x->FreeGC, "XFreeGC") || !find(library, x->InitImage, "XInitImage") ||
        !find(library, x->PutImage, "XPutImage") || !find(library, x->SelectInput, "XSelectInput") ||
        !find(library, x->EventsQueued, "XEventsQueued") || !find(library, x->ConnectionFd, "XConnectionNumber")) {
        return nullptr;
    }
    x->display = info.info.x11.display;
    x->window = info.info.x11.window;

    const char* displayName = x->DisplayName(x->display);
    displayGone.set(std::string("tallyrex: --window: lost the display ") + (displayName != nullptr ? displayName : "") +
                    " (the X server ended or closed the connection)\n");
    windowDestroyed.set("tallyrex: --window: another program destroyed the window\n");
    watchedWindow = x->window;
    // Once: the handler found before is never our own.
    if (!handlersInstalled) {
        connectionLostHandlerBefore = x->SetIOErrorHandler(onConnectionLost);
        errorHandlerBefore = x->SetErrorHandler(onError);
        handlersInstalled = true;
    } else {
        x->SetIOErrorHandler(onConnectionLost);
    }

    // X's events, for the window's DestroyNotify, seen as SDL makes them and then
    // dropped: kept, each would wake the wait again (SDL wakes a waiting thread
    // for every event added), its wake-up another event, without end.
    sdl.SetEventFilter(dropSystemEvents, nullptr);
    sdl.EventState(SDL_SYSWMEVENT, SDL_ENABLE);

    XWindowAttributes attributes{};
    const bool known = x->GetWindowAttributes(x->display, x->window, &attributes) != 0;
    // SDL writes _NET_WM_USER_TIME on the window at every key pressed, and the
    // server's note of the change would wake the program a second time for the key.
    // The window's other properties SDL watches (_NET_WM_STATE, _NET_FRAME_EXTENTS)
    // the window does without: it learns of being hidden from the unmap, of its
    // size from the configure events.
    if (known) {
        x->SelectInput(x->display, x->window, attributes.your_event_mask & ~PropertyChangeMask);
    }
    std::unique_ptr<X11Window> attached(new X11Window());
    if (known && (attributes.depth == 24 || attributes.depth == 32) && attributes.visual != nullptr &&
        (attributes.visual->c_class == TrueColor || attributes.visual->c_class == DirectColor) &&
        attributes.visual->red_mask == 0xFF0000 &&
        attributes.visual->green_mask == 0x00FF00 && attributes.visual->blue_mask == 0x0000FF) {
        x->depth = attributes.depth;
        x->visual = attributes.visual;
        x->gc = x->CreateGC(x->display, x->window, 0, nullptr);
        attached->showsPixels_ = x->gc != nullptr;
    }
    attached->x_ = std::move(x);
    return attached;
}

X11Window::~X11Window()
{
    // The window goes before SDL's video ends: its loss is no longer the program's.
    watchedWindow = 0;
    x_->SetIOErrorHandler(connectionLostHandlerBefore);
    if (x_->gc != nullptr) {
        x_->FreeGC(x_->display, x_->gc);
    }
}

void X11Window::put(std::span<const std::uint32_t> pixels, int windowWidth, FrameScaler::Area area)
{
    if (!showsPixels_ || area.empty()) {
        return;
    }
    // The pixels in this machine's byte order; Xlib turns them into the server's.
    constexpr std::uint32_t probe = 1;
    const bool littleEndian = *reinterpret_cast<const unsigned char*>(&probe) == 1;
    XImage image{};
    image.width = windowWidth;
    image.height = static_cast<int>(pixels.size() / static_cast<std::size_t>(windowWidth));
    image.format = ZPixmap;
    image.data = const_cast<char*>(reinterpret_cast<const char*>(pixels.data()));
    image.byte_order = littleEndian ? LSBFirst : MSBFirst;
    image.bitmap_unit = 32;
    image.bitmap_bit_order = image.byte_order;
    image.bitmap_pad = 32;
    image.depth = x_->depth;
    image.bytes_per_line = windowWidth * static_cast<int>(sizeof(std::uint32_t));
    image.bits_per_pixel = 32;
    image.red_mask = x_->visual->red_mask;
    image.green_mask = x_->visual->green_mask;
    image.blue_mask = x_->visual->blue_mask;
    if (x_->InitImage(&image) == 0) {
        return;
    }
    x_->PutImage(x_->display, x_->window, x_->gc, &image, area.x0, area.y0, area.x0, area.y0,
                 static_cast<unsigned>(area.x1 - area.x0), static_cast<unsigned>(area.y1 - area.y0));
}

void X11Window::flush() { x_->Flush(x_->display); }

void X11Window::waitForEvents(std::optional<int> timeoutMs, int wakeFd, int watchedFd)
{
    // Events already read (a reply waited for reads those before it) or arriving
    // as the requests go out: none to wait for.
    if (x_->EventsQueued(x_->display, QueuedAfterFlush) > 0) {
        return;
    }
    std::array<pollfd, 3> watched{};
    nfds_t count = 0;
    for (const int fd : {x_->ConnectionFd(x_->display), wakeFd, watchedFd}) {
        if (fd >= 0) {
            watched.at(count++) = pollfd{fd, POLLIN, 0};
        }
    }
    static_cast<void>(poll(watched.data(), count, timeoutMs.value_or(-1)));
}

void X11Window::name(const char* title, const char* instanceName, const char* className)
{
    // The title is ASCII, so that STRING holds it exactly.
    XTextProperty text{};
    text.value = reinterpret_cast<unsigned char*>(const_cast<char*>(title));
    text.encoding = XA_STRING;
    text.format = 8;
    text.nitems = std::strlen(title);
    x_->SetWMName(x_->display, x_->window, &text);
    x_->SetWMIconName(x_->display, x_->window, &text);
    // SDL names the class after the program, "tallyrex" twice; the desktop entry's
    // StartupWMClass is the class proper, capitalised as X's convention has it.
    XClassHint hint{};
    hint.res_name = const_cast<char*>(instanceName);
    hint.res_class = const_cast<char*>(className);
    x_->SetClassHint(x_->display, x_->window, &hint);
    x_->Flush(x_->display);
}
