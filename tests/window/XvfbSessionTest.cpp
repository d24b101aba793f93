#include "Calculator.h"
#include "CalculatorState.h"
#include "Console.h"
#include "ErrorTrap.h"
#include "HeadlessDevices.h"
#include "ProgramSession.h"
#include "ReferenceFrame.h"
#include "ScreenFont.h"
#include "ToneClock.h"
#include "XvfbServer.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

using namespace std::chrono_literals;
using Console::CursorShape;
using ReferenceFrame::Look;

namespace {

// A screen of 1600x900 takes the window at scale 2 (1440x800).
constexpr int screenWidth = 1600;
constexpr int screenHeight = 900;
constexpr int scale = 2;

// The page the calculator shows at its prompt after these keys, run here on
// headless devices.
Console::Page pageAfter(std::string_view keys)
{
    Console::HeadlessDisplay display;
    Console::ScriptedKeyboard keyboard;
    keyboard.type(keys);
    ErrorTrap::reset();
    Console::reset();
    Tone::useVirtualClock(Tone::silentSink());
    Console::attach(display, keyboard, false);
    Console::setCommandLine("");
    CalculatorState state;
    try {
        runCalculator(state);
    } catch (const Console::ProgramEnd&) {
    }
    Console::Page page = Console::screen().shown();
    Console::reset();
    ErrorTrap::reset();
    return page;
}

std::string fileText(const std::string& path)
{
    std::ifstream file(path);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

// Under AddressSanitizer: Mesa's software OpenGL, which the window tries and puts
// away on Xvfb, leaves a block behind once SDL has unloaded it, and LeakSanitizer
// can no longer trace it to its library. The program's own leaks are looked for in
// the tests that run it on the terminal and through pipes.
std::string sanitizerOptionsWithoutLeakCheck()
{
    const char* options = std::getenv("ASAN_OPTIONS");
    return std::string(options != nullptr ? options : "") + ":detect_leaks=0";
}

// The real program in a window on a private X server, typed at with xdotool and
// photographed with xwd, against the tests' own frame of the same page at scale 2.
class XvfbSessionTest : public testing::Test {
protected:
    void SetUp() override
    {
        if (!XvfbServer::findXvfb()) {
            GTEST_SKIP() << "Xvfb is not installed (apt-get install xvfb): the window is not tried on an X server";
        }
        server = std::make_unique<XvfbServer>(screenWidth, screenHeight);
        ASSERT_TRUE(server->running());
        for (const char* tool : {"xdotool", "xwd"}) {
            ASSERT_NE(server->run({"sh", "-c", std::string("command -v ") + tool}).exitStatus, 127);
            ASSERT_EQ(server->run({"sh", "-c", std::string("command -v ") + tool}).exitStatus, 0)
                << tool << " is missing (apt-get install xdotool x11-apps)";
        }
        const ScreenFontLoad load = loadScreenFont();
        ASSERT_EQ(load.problem, "");
        font = load.font;
    }

    void start()
    {
        program = std::make_unique<Started>(
            std::vector<std::string>{TALLYREX_PROGRAM, "--window"},
            // The tests' own offscreen video set aside: the program finds the X server as
            // it would a desktop's.
            Environment{{"DISPLAY", server->display()},
                        {"SDL_VIDEODRIVER", std::nullopt},
                        {"SDL_RENDER_DRIVER", std::nullopt},
                        {"SDL_FRAMEBUFFER_ACCELERATION", std::nullopt},
                        {"SDL_AUDIODRIVER", "dummy"},
                        {"ASAN_OPTIONS", sanitizerOptionsWithoutLeakCheck()},
                        {"XDG_STATE_HOME", directory.path()},
                        {"CUPS_SERVER", ProgramSession::closedLoopbackPort()}},
            output());
        const auto deadline = std::chrono::steady_clock::now() + 20s;
        while (windowId.empty() && std::chrono::steady_clock::now() < deadline) {
            const XvfbServer::Run search = server->run({"xdotool", "search", "--classname", "tallyrex"});
            windowId = search.output.substr(0, search.output.find('\n'));
            if (windowId.empty()) {
                std::this_thread::sleep_for(50ms);
            }
        }
        ASSERT_FALSE(windowId.empty()) << "no window; the program said: " << fileText(output());
        // No window manager gives the focus: it is taken as a user's click would.
        ASSERT_EQ(server->run({"xdotool", "windowfocus", "--sync", windowId}).exitStatus, 0);
    }

    // Photographs the window until it shows the page with the cursor in either of
    // its phases, or the time is up.
    testing::AssertionResult showsAtScale2(const Console::Page& page)
    {
        const ReferenceFrame::Picture on = ReferenceFrame::scaled(
            ReferenceFrame::frameOf(font, page, Look{CursorShape::underline, true, true}), scale,
            ReferenceFrame::width * scale, ReferenceFrame::height * scale);
        const ReferenceFrame::Picture off = ReferenceFrame::scaled(
            ReferenceFrame::frameOf(font, page, Look{CursorShape::underline, false, true}), scale,
            ReferenceFrame::width * scale, ReferenceFrame::height * scale);
        std::optional<ReferenceFrame::Picture> shot;
        const auto deadline = std::chrono::steady_clock::now() + 15s;
        while (std::chrono::steady_clock::now() < deadline) {
            shot = server->photograph(windowId);
            if (shot && (ReferenceFrame::samePicture(*shot, on) || ReferenceFrame::samePicture(*shot, off))) {
                return testing::AssertionSuccess();
            }
            std::this_thread::sleep_for(50ms);
        }
        if (!shot) {
            return testing::AssertionFailure() << "xwd took no picture of window " << windowId;
        }
        return ReferenceFrame::samePicture(*shot, on);
    }

    void type(const std::string& text, const std::vector<std::string>& keys = {})
    {
        if (!text.empty()) {
            ASSERT_EQ(server->run({"xdotool", "type", "--delay", "20", text}).exitStatus, 0);
        }
        for (const std::string& key : keys) {
            ASSERT_EQ(server->run({"xdotool", "key", key}).exitStatus, 0);
        }
    }

    std::string output() const { return directory.path() + "/output.txt"; }

    ProgramSession::TemporaryDirectory directory;
    std::unique_ptr<XvfbServer> server;
    std::unique_ptr<Started> program;
    std::string windowId;
    ScreenFont font;
};

TEST_F(XvfbSessionTest, TypedCalculationsShowAsTheGoldenFrameAtScale2)
{
    ASSERT_NO_FATAL_FAILURE(start());
    EXPECT_TRUE(showsAtScale2(pageAfter(""))) << "the start-up screen";
    type("12*3", {"Return"});
    type("7/8", {"KP_Enter"});
    EXPECT_TRUE(showsAtScale2(pageAfter("12*3\r7/8\r"))) << "the tape";
    type("", {"Return", "Return"});
    EXPECT_EQ(program->awaitExit(10s), 0) << "two empty lines end the program; it said: " << fileText(output());
}

} // namespace
