#include "Calculator.h"
#include "CalculatorState.h"
#include "Console.h"
#include "ErrorTrap.h"
#include "FakePrintServer.h"
#include "HeadlessDevices.h"
#include "ProgramSession.h"
#include "ReferenceFrame.h"
#include "ScreenFont.h"
#include "ToneClock.h"
#include "XvfbServer.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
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

    void start(const std::vector<std::string>& options = {}, const std::string& printServer = "127.0.0.1:9")
    {
        std::vector<std::string> argv{TALLYREX_PROGRAM, "--window"};
        argv.insert(argv.end(), options.begin(), options.end());
        program = std::make_unique<Started>(
            argv,
            // The tests' own offscreen video set aside: the program finds the X server as
            // it would a desktop's.
            Environment{{"DISPLAY", server->display()},
                        {"SDL_VIDEODRIVER", std::nullopt},
                        {"SDL_RENDER_DRIVER", std::nullopt},
                        {"SDL_FRAMEBUFFER_ACCELERATION", std::nullopt},
                        {"SDL_AUDIODRIVER", "dummy"},
                        {"ASAN_OPTIONS", sanitizerOptionsWithoutLeakCheck()},
                        {"XDG_STATE_HOME", directory.path()},
                        {"CUPS_SERVER", printServer},
                        {"PRINTER", std::nullopt},
                        {"LPDEST", std::nullopt}},
            output());
        const auto deadline = std::chrono::steady_clock::now() + 20s;
        while (windowId.empty() && std::chrono::steady_clock::now() < deadline) {
            const XvfbServer::Run search = server->run({"xdotool", "search", "--onlyvisible", "--classname", "tallyrex"});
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
    std::string printsFile() const { return directory.path() + "/tallyrex/prints.txt"; }

    // openbox, for what only a window manager does: closing, full screen.
    void startWindowManager()
    {
        ASSERT_EQ(server->run({"sh", "-c", "command -v openbox"}).exitStatus, 0) << "apt-get install openbox";
        windowManager = std::make_unique<Started>(std::vector<std::string>{"openbox", "--sm-disable"},
                                                  Environment{{"DISPLAY", server->display()}},
                                                  directory.path() + "/openbox.txt");
        // It manages the screen once it has put its own window on it.
        const auto deadline = std::chrono::steady_clock::now() + 20s;
        while (std::chrono::steady_clock::now() < deadline &&
               server->run({"xprop", "-root", "_NET_SUPPORTING_WM_CHECK"}).output.find("window id") ==
                   std::string::npos) {
            std::this_thread::sleep_for(50ms);
        }
    }

    // "/" with the print server taking the job and never answering: "Printing!"
    // shows until the program ends.
    void printToASilentServer(FakePrintServer& printServer)
    {
        ASSERT_NO_FATAL_FAILURE(start({}, printServer.address()));
        type("12*3", {"Return"});
        type("/", {"Return"});
        ASSERT_TRUE(printServer.waitForConnection(20s)) << "the print never started";
    }

    // The page of the print, kept in the prints file once and whole.
    void expectPageKept()
    {
        const std::string prints = fileText(printsFile());
        EXPECT_NE(prints.find("Printing!"), std::string::npos) << prints;
        const std::size_t tape = prints.find("12* 3 =        36.00000");
        EXPECT_NE(tape, std::string::npos) << prints;
        EXPECT_EQ(prints.find("12* 3 =", tape + 1), std::string::npos) << "once: " << prints;
    }

    // Every thread's sleeps ended over the time: a wake-up each.
    int wakeUpsOver(std::chrono::seconds time)
    {
        const auto count = [this] {
            int switches = 0;
            const std::string tasks = "/proc/" + std::to_string(program->pid()) + "/task";
            for (const auto& task : std::filesystem::directory_iterator(tasks)) {
                std::istringstream status(fileText(task.path().string() + "/status"));
                for (std::string line; std::getline(status, line);) {
                    if (line.rfind("voluntary_ctxt_switches:", 0) == 0) {
                        switches += std::stoi(line.substr(line.find(':') + 1));
                    }
                }
            }
            return switches;
        };
        const int before = count();
        std::this_thread::sleep_for(time);
        return count() - before;
    }

    ProgramSession::TemporaryDirectory directory;
    std::unique_ptr<XvfbServer> server;
    std::unique_ptr<Started> windowManager;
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

// Closing the window through the window manager (WM_DELETE_WINDOW) while the page
// is on its way ends the program as a hang-up does, and a SIGHUP of the same run
// is the measure: the same status, the same (empty) standard error, the page kept.
TEST_F(XvfbSessionTest, ClosingTheWindowWhilePrintingIsAHangUp)
{
    for (const bool closed : {true, false}) {
        SCOPED_TRACE(closed ? "closed by the window manager" : "SIGHUP");
        server = std::make_unique<XvfbServer>(screenWidth, screenHeight);
        ASSERT_NO_FATAL_FAILURE(startWindowManager());
        FakePrintServer printServer(FakePrintServer::Behaviour::silent);
        ASSERT_NO_FATAL_FAILURE(printToASilentServer(printServer));
        if (closed) {
            type("", {"alt+F4"}); // openbox's key for closing the window in focus
        } else {
            kill(program->pid(), SIGHUP);
        }
        EXPECT_EQ(program->awaitExit(10s), 128 + SIGHUP);
        EXPECT_EQ(fileText(output()), "");
        expectPageKept();
        std::filesystem::remove(printsFile());
        windowId.clear();
    }
}

struct DisplayLoss {
    const char* what;
    std::vector<std::string> tool; // none: the X server ends
    const char* said;
};

// The X server ending, the program's connection killed (xkill), the window
// destroyed by another client: the page on its way is kept, and the program ends
// with a line of its own and status 3.
TEST_F(XvfbSessionTest, TheDisplayGoingAwayKeepsThePageAndEndsWithStatus3)
{
    for (const DisplayLoss& loss : {DisplayLoss{"the X server ends", {}, "lost the display"},
                                    DisplayLoss{"the connection killed", {"xdotool", "windowkill"}, "lost the display"},
                                    DisplayLoss{"the window destroyed", {"xdotool", "windowclose"},
                                                "another program destroyed the window"}}) {
        SCOPED_TRACE(loss.what);
        server = std::make_unique<XvfbServer>(screenWidth, screenHeight);
        FakePrintServer printServer(FakePrintServer::Behaviour::silent);
        ASSERT_NO_FATAL_FAILURE(printToASilentServer(printServer));
        if (loss.tool.empty()) {
            server->end();
        } else {
            std::vector<std::string> tool = loss.tool;
            tool.push_back(windowId);
            server->run(tool);
        }
        EXPECT_EQ(program->awaitExit(10s), 3);
        const std::string said = fileText(output());
        EXPECT_EQ(said.rfind("tallyrex: --window: ", 0), 0u) << said;
        EXPECT_NE(said.find(loss.said), std::string::npos) << said;
        EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
        expectPageKept();
        std::filesystem::remove(printsFile());
        windowId.clear();
    }
}

// The names as the X library's own lookups (XFetchName, XGetClassHint) read them,
// which xdotool's and older window managers' are.
TEST_F(XvfbSessionTest, TheWindowIsFoundByItsNameAndClass)
{
    ASSERT_NO_FATAL_FAILURE(start());
    const XvfbServer::Run byName = server->run({"xdotool", "search", "--name", "^Tallyrex$"});
    EXPECT_EQ(byName.output, windowId + "\n");
    const XvfbServer::Run byClass = server->run({"xdotool", "search", "--class", "^Tallyrex$"});
    EXPECT_EQ(byClass.output, windowId + "\n");
    const std::string properties = server->run({"xprop", "-id", windowId, "WM_NAME", "WM_ICON_NAME", "WM_CLASS"}).output;
    EXPECT_EQ(properties, "WM_NAME(STRING) = \"Tallyrex\"\n"
                          "WM_ICON_NAME(STRING) = \"Tallyrex\"\n"
                          "WM_CLASS(STRING) = \"tallyrex\", \"Tallyrex\"\n");
}

} // namespace
