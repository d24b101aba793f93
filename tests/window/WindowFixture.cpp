/*
 * Opens the real window display on SDL's offscreen driver for each test and feeds it through SDL's
 * own event queue. The push functions only queue events; they reach the window when something
 * calls takeEvents(), as typedKeys() and StepKeyboard::nextKey() do. Blink phases read phaseTime,
 * which stands still unless a test moves it, so pictures can be compared exactly. SDL's functions
 * are loaded once and shared by the tests.
 */
#include "WindowFixture.h"

#include "Console.h"
#include "ErrorTrap.h"
#include "SdlLibrary.h"
#include "ToneClock.h"

#include <cstdlib>
#include <cstring>

const TestSdl& testSdl()
{
    // Loaded on the first call and kept for the whole run. The function returns a reference and
    // has nothing to return without SDL, so a failed load ends the program.
    static const TestSdl sdl = [] {
        TestSdl loaded{};
        const std::optional<SdlVideoFunctions> video = loadSdlVideo();
        if (!video) {
            ADD_FAILURE() << "no SDL2 (" << SdlLibrary::runtimeName << ")";
            std::abort();
        }
        loaded.video = *video;
        if (!SdlLibrary::find(video->library, loaded.GetWindowID, "SDL_GetWindowID") ||
            !SdlLibrary::find(video->library, loaded.SetWindowSize, "SDL_SetWindowSize")) {
            ADD_FAILURE() << "SDL2 without SDL_GetWindowID or SDL_SetWindowSize";
            std::abort();
        }
        return loaded;
    }();
    return sdl;
}

namespace {

// SDL's video stays up from the first test to the last, each window's own start and
// end beside it: SDL 2.26 keeps the primary selection's text past the video's end
// where the driver has no selection of its own, as the offscreen one has not.
class OffscreenVideo final : public testing::Environment {
public:
    void SetUp() override
    {
        // SDL reads these when the video starts, so they must be set before InitSubSystem; the 1
        // replaces a value the environment already has.
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        setenv("SDL_RENDER_DRIVER", "software", 1);
        setenv("SDL_FRAMEBUFFER_ACCELERATION", "0", 1); // no OpenGL behind the software renderer
        const SdlVideoFunctions& sdl = testSdl().video;
        SdlLibrary::setHints(sdl.library);
        ASSERT_EQ(sdl.InitSubSystem(SDL_INIT_VIDEO), 0) << sdl.GetError();
    }
};

// Registered during static initialisation, so that it is in place before the tests run. GoogleTest
// owns the object and deletes it.
[[maybe_unused]] testing::Environment* const offscreenVideo = testing::AddGlobalTestEnvironment(new OffscreenVideo);

} // namespace

WindowFixture::WindowFixture() : video(testSdl().video)
{
    // The lambda reads phaseTime at every call, so a test moves the window's blink clock just by
    // assigning to it.
    options.phaseNow = [this] { return phaseTime; };
}

void WindowFixture::SetUp()
{
    // The window quits the video as it goes.
    ASSERT_EQ(video.InitSubSystem(SDL_INIT_VIDEO), 0) << video.GetError();
    ScreenFontLoad load = loadScreenFont();
    ASSERT_EQ(load.problem, "") << "the console fonts come with console-setup-linux and psf-unifont";
    font = load.font;
    keyTime = Clock::time_point{} + std::chrono::hours(1);
    // Set before the window opens, because the window reads the phase clock through options.
    phaseTime = keyTime;
    std::string problem;
    display = WindowDisplay::open(video, font, options, problem);
    ASSERT_NE(display, nullptr) << problem;
    keyboard = std::make_unique<WindowKeyboard>(*display);
    // The offscreen window has no focus until it is told so.
    pushWindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED);
    // Takes the focus event now, so that a test starts with a focused window and not with an event
    // still queued.
    display->takeEvents();
    ErrorTrap::reset();
    Console::reset();
    Tone::useVirtualClock(Tone::silentSink());
}

void WindowFixture::TearDown()
{
    // The console lets go first, since a test may have attached it to this display and keyboard;
    // the keyboard goes before the display it was built on. This also runs after a SetUp that
    // failed halfway, when the pointers may still be null.
    Console::reset();
    ErrorTrap::reset();
    keyboard.reset();
    display.reset();
}

void WindowFixture::pushKey(SDL_Keycode code, Uint16 modifiers)
{
    SDL_Event event{};
    event.type = SDL_KEYDOWN;
    event.key.state = SDL_PRESSED;
    event.key.keysym.sym = code;
    event.key.keysym.mod = modifiers;
    ASSERT_EQ(testSdl().video.PushEvent(&event), 1) << testSdl().video.GetError();
}

void WindowFixture::pushTextInput(std::string_view utf8)
{
    SDL_Event event{};
    event.type = SDL_TEXTINPUT;
    // Strictly less, which leaves a byte for the terminating zero.
    ASSERT_LT(utf8.size(), sizeof event.text.text);
    std::memcpy(event.text.text, utf8.data(), utf8.size());
    ASSERT_EQ(testSdl().video.PushEvent(&event), 1) << testSdl().video.GetError();
}

void WindowFixture::pushText(std::string_view ascii)
{
    for (const char character : ascii) {
        const bool upper = character >= 'A' && character <= 'Z';
        // SDL names a letter key by its lower-case character, so 'A' is pushed as 'a' with Shift.
        // Other characters, '*' among them, go as their own code without a modifier.
        const auto code = static_cast<SDL_Keycode>(upper ? character - 'A' + 'a' : character);
        pushKey(code, upper ? KMOD_LSHIFT : KMOD_NONE);
        pushTextInput(std::string_view(&character, 1));
    }
}

void WindowFixture::pushMouse(Uint32 type, Uint8 button, int x, int y)
{
    SDL_Event event{};
    event.type = type;
    if (type == SDL_MOUSEMOTION) {
        event.motion.x = x;
        event.motion.y = y;
        // Motion is reported with the left button held, as in a drag; the button argument matters
        // only for presses and releases.
        event.motion.state = SDL_BUTTON_LMASK;
    } else {
        event.button.button = button;
        event.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
        event.button.clicks = 1;
        event.button.x = x;
        event.button.y = y;
    }
    ASSERT_EQ(testSdl().video.PushEvent(&event), 1) << testSdl().video.GetError();
}

void WindowFixture::pushWindowEvent(Uint8 windowEvent)
{
    SDL_Event event{};
    event.type = SDL_WINDOWEVENT;
    event.window.event = windowEvent;
    event.window.windowID = testSdl().GetWindowID(display->window());
    ASSERT_EQ(testSdl().video.PushEvent(&event), 1) << testSdl().video.GetError();
}

std::vector<Console::Key> WindowFixture::typedKeys()
{
    // Moves queued SDL events into the type-ahead before it is copied. Clearing it afterwards
    // makes the next call return only newer keys.
    display->takeEvents();
    std::vector<Console::Key> keys(display->typeAhead().begin(), display->typeAhead().end());
    display->typeAhead().clear();
    return keys;
}

ReferenceFrame::Picture WindowFixture::pictureAt(std::chrono::milliseconds sinceLastKey)
{
    // Counted from keyTime, not from the last picture: asking for 200 ms and then 300 ms shows 300
    // ms, not 500.
    phaseTime = keyTime + sinceLastKey;
    const WindowDisplay::Picture drawn = display->readPicture();
    phaseTime = keyTime;
    return {drawn.width, drawn.height, drawn.pixels};
}

ReferenceFrame::Picture WindowFixture::expectedFrame(const Console::Page& page, ReferenceFrame::Look look) const
{
    return ReferenceFrame::frameOf(font, page, look);
}

Console::Key StepKeyboard::nextKey()
{
    for (;;) {
        display_.takeEvents();
        if (!display_.typeAhead().empty()) {
            return keyboard_.nextKey();
        }
        if (steps_.empty()) {
            return Console::namedKey(Console::KeyName::endOfInput);
        }
        // The step is moved out and removed before it runs, so it stays alive while running and is
        // not run again if it asks for a key itself. The loop then takes the events it pushed; a
        // step that types nothing leads straight to the next one.
        const std::function<void()> step = std::move(steps_.front());
        steps_.pop_front();
        step();
    }
}
