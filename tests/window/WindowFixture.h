#pragma once

#include "ConsoleDevices.h"
#include "ReferenceFrame.h"
#include "ScreenFont.h"
#include "SdlVideoFunctions.h"
#include "WindowDisplay.h"
#include "WindowKeyboard.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <memory>
#include <string_view>
#include <vector>

// The window's own SDL functions, and the few more the tests call, from the same
// library as the window's.
struct TestSdl {
    SdlVideoFunctions video;
    decltype(&::SDL_GetWindowID) GetWindowID;
    decltype(&::SDL_SetWindowSize) SetWindowSize;
};
const TestSdl& testSdl();

// The window on SDL's offscreen video driver, which draws into memory, with SDL's
// software renderer: the real display and keyboard, keys pushed as SDL events, and
// the blink phases' clock standing still until the test moves it.
class WindowFixture : public testing::Test {
public:
    using Clock = WindowDisplay::Clock;

    WindowFixture();
    void SetUp() override;
    void TearDown() override;

    // A key pressed, as SDL reports it.
    static void pushKey(SDL_Keycode code, Uint16 modifiers = KMOD_NONE);
    // Text typed as on X11: each character's key press, then its text input.
    static void pushText(std::string_view ascii);
    // Text input alone (an input method, a character of another layout).
    static void pushTextInput(std::string_view utf8);
    static void pushMouse(Uint32 type, Uint8 button, int x, int y);
    void pushWindowEvent(Uint8 windowEvent);

    // Everything the window has taken as keys so far.
    std::vector<Console::Key> typedKeys();

    // What the window shows with the blink clock this far on from the last key
    // typed; the clock goes back there afterwards, where the keys are typed.
    ReferenceFrame::Picture pictureAt(std::chrono::milliseconds sinceLastKey);
    ReferenceFrame::Picture picture() { return pictureAt(std::chrono::milliseconds(0)); }
    ReferenceFrame::Picture expectedFrame(const Console::Page& page, ReferenceFrame::Look look) const;

    // What the window is opened with; a test may change them before SetUp.
    SdlVideoFunctions video;
    WindowDisplay::Options options;

    ScreenFont font;
    Clock::time_point keyTime; // the phase clock stands here while keys are typed
    Clock::time_point phaseTime;
    std::unique_ptr<WindowDisplay> display;
    std::unique_ptr<WindowKeyboard> keyboard;
};

// The keyboard for running the calculator in the window: before each key it is
// asked for, once nothing typed is waiting, it runs the script's next step (pushing
// events, looking at the window); past the script the input ends.
class StepKeyboard final : public Console::Keyboard {
public:
    StepKeyboard(WindowDisplay& display, WindowKeyboard& keyboard) : display_(display), keyboard_(keyboard) {}

    StepKeyboard& then(std::function<void()> step)
    {
        steps_.push_back(std::move(step));
        return *this;
    }

    Console::Key nextKey() override;
    void discardTypeAhead() override { keyboard_.discardTypeAhead(); }

private:
    WindowDisplay& display_;
    WindowKeyboard& keyboard_;
    std::deque<std::function<void()>> steps_;
};
