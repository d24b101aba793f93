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
#include <functional>
#include <sstream>
#include <thread>

using namespace std::chrono_literals;
using Console::CursorShape;
using ReferenceFrame::Look;

namespace {

#if defined(__SANITIZE_THREAD__)
constexpr bool underThreadSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
constexpr bool underThreadSanitizer = true;
#else
constexpr bool underThreadSanitizer = false;
#endif
#else
constexpr bool underThreadSanitizer = false;
#endif

// A pixel's place in a picture of that width, row by row.
std::size_t pixelAt(int x, int y, int width)
{
    return static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x);
}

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

    void start(const std::vector<std::string>& options = {}, const std::string& printServer = ProgramSession::closedLoopbackPort())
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

    // Photographs the window until the picture passes the check (given the page's
    // frame in both phases of the cursor), or the time is up; the last picture.
    std::optional<ReferenceFrame::Picture> photographUntil(
        const Console::Page& page,
        const std::function<bool(const ReferenceFrame::Picture& shot, const ReferenceFrame::Picture& on,
                                 const ReferenceFrame::Picture& off)>& check)
    {
        const ReferenceFrame::Picture on = ReferenceFrame::frameOf(font, page, Look{CursorShape::underline, true, true});
        const ReferenceFrame::Picture off = ReferenceFrame::frameOf(font, page, Look{CursorShape::underline, false, true});
        std::optional<ReferenceFrame::Picture> shot;
        const auto deadline = std::chrono::steady_clock::now() + 15s;
        while (std::chrono::steady_clock::now() < deadline) {
            shot = server->photograph(windowId);
            if (shot && check(*shot, on, off)) {
                return shot;
            }
            std::this_thread::sleep_for(50ms);
        }
        return shot;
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

    // Every thread's sleeps ended over the time: a wake-up each. Under
    // ThreadSanitizer, whose own thread wakes by itself, the window's thread alone.
    int wakeUpsOver(std::chrono::seconds time)
    {
        const auto count = [this] {
            int switches = 0;
            const std::string tasks = "/proc/" + std::to_string(program->pid()) + "/task";
            for (const auto& task : std::filesystem::directory_iterator(tasks)) {
                if (underThreadSanitizer && task.path().filename() != std::to_string(program->pid())) {
                    continue;
                }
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

// At a focused prompt the window wakes once for each of the cursor's phases (8.75
// a second), and a key typed wakes it once more, or twice where its release comes
// apart from its press (here a few milliseconds after it, as xdotool sends them).
TEST_F(XvfbSessionTest, WakesOncePerCursorPhaseAndOncePerKey)
{
    ASSERT_NO_FATAL_FAILURE(start());
    ASSERT_TRUE(showsAtScale2(pageAfter("")));
    const int idle = wakeUpsOver(10s);
    EXPECT_LE(idle, 90) << "at most 9 a second";
    EXPECT_GE(idle, 80) << "the cursor blinks";

    // A key a second, its press and release together as a quick typist's come.
    const auto count = [this] {
        const auto before = std::chrono::steady_clock::now();
        const int from = wakeUpsOver(0s);
        for (int key = 0; key < 10; ++key) {
            server->run({"xdotool", "key", "--delay", "0", key % 2 == 0 ? "1" : "BackSpace"});
            std::this_thread::sleep_until(before + std::chrono::seconds(key + 1));
        }
        return wakeUpsOver(0s) - from;
    };
    const int typing = count();
    EXPECT_LE(typing, 90 + 10 + 5) << "the cursor's phases and one or so for each of 10 keys (" << idle << " idle)";
    type("", {"Return", "Return"});
    EXPECT_EQ(program->awaitExit(10s), 0);
}

// While "Printing!" waits on the print job, the window sleeps on the job's pipe
// beside the X connection: it wakes for the notice's blink (4.4 a second), not for
// looks at the job between short waits.
TEST_F(XvfbSessionTest, APrintWaitsOnTheJobItself)
{
    FakePrintServer printServer(FakePrintServer::Behaviour::silent);
    ASSERT_NO_FATAL_FAILURE(printToASilentServer(printServer));
    const int printing = wakeUpsOver(3s);
    EXPECT_LE(printing, 20) << "the blink's 13 and a few";
    EXPECT_GE(printing, 10) << "the notice blinks";
    ASSERT_EQ(kill(program->pid(), SIGHUP), 0);
    program->awaitExit(10s);
}

// Whether a row of the shot shows a row of the frame (in either phase of the
// cursor), or a blend of it and the next one: every colour of the row between
// theirs, channel by channel, and so the frame's own wherever the two agree.
bool showsFrameRows(const ReferenceFrame::Picture& shot, int y, const ReferenceFrame::Picture& frame, int row,
                    bool blended)
{
    if (row < 0 || row >= frame.height || (blended && row + 1 >= frame.height)) {
        return false;
    }
    for (int x = 0; x < frame.width; ++x) {
        const std::uint32_t shown = shot.pixels[pixelAt(x, y, shot.width)];
        const std::uint32_t upper = frame.pixels[pixelAt(x, row, frame.width)];
        const std::uint32_t lower = blended ? frame.pixels[pixelAt(x, row + 1, frame.width)] : upper;
        for (int shift = 0; shift < 24; shift += 8) {
            const std::uint32_t level = (shown >> shift) & 0xFF;
            const std::uint32_t a = (upper >> shift) & 0xFF;
            const std::uint32_t b = (lower >> shift) & 0xFF;
            if (level < std::min(a, b) || level > std::max(a, b)) {
                return false;
            }
        }
    }
    return true;
}

// --aspect 4:3 on a 1600x900 screen: a 720x540 window, from scale 1, so that
// each of the 400 dot rows takes 1.35 rows, which show it, or blend it with the
// next one, where the two differ, and nothing else: in order, none left out.
// Alt+A gives square dots in the same window, at scale 1, centred.
TEST_F(XvfbSessionTest, TheFourByThreeShapeAndAltASwitchesIt)
{
    ASSERT_NO_FATAL_FAILURE(start({"--aspect", "4:3"}));
    const Console::Page page = pageAfter("");
    const auto fourByThree = [](const ReferenceFrame::Picture& shot, const ReferenceFrame::Picture& on,
                                const ReferenceFrame::Picture& off) {
        if (shot.width != 720 || shot.height != 540) {
            return false;
        }
        for (const ReferenceFrame::Picture* frame : {&on, &off}) {
            // Each row of the shot near the dot row its place says: 1.35 rows a dot.
            bool all = true;
            for (int y = 0; y < shot.height && all; ++y) {
                const int near = (2 * y + 1) * frame->height / (2 * shot.height);
                all = false;
                for (int row = near - 1; row <= near + 1 && !all; ++row) {
                    all = showsFrameRows(shot, y, *frame, row, false) || showsFrameRows(shot, y, *frame, row, true);
                }
            }
            if (all) {
                return true;
            }
        }
        return false;
    };
    const std::optional<ReferenceFrame::Picture> tall = photographUntil(page, fourByThree);
    ASSERT_TRUE(tall.has_value());
    EXPECT_TRUE(fourByThree(*tall, ReferenceFrame::frameOf(font, page, Look{CursorShape::underline, true, true}),
                            ReferenceFrame::frameOf(font, page, Look{CursorShape::underline, false, true})))
        << "a " << tall->width << "x" << tall->height << " picture";

    type("", {"alt+a"});
    const auto square = [](const ReferenceFrame::Picture& shot, const ReferenceFrame::Picture& on,
                           const ReferenceFrame::Picture& off) {
        return ReferenceFrame::samePicture(shot, ReferenceFrame::scaled(on, 1, 720, 540)) ||
               ReferenceFrame::samePicture(shot, ReferenceFrame::scaled(off, 1, 720, 540));
    };
    const std::optional<ReferenceFrame::Picture> switched = photographUntil(page, square);
    ASSERT_TRUE(switched.has_value());
    EXPECT_TRUE(square(*switched, ReferenceFrame::frameOf(font, page, Look{CursorShape::underline, true, true}),
                       ReferenceFrame::frameOf(font, page, Look{CursorShape::underline, false, true})));
}

// The columns and rows of a picture that hold anything but black.
struct Extent {
    int left = -1;
    int top = -1;
    int right = -1; // the last one
    int bottom = -1;
};

Extent extentOf(const ReferenceFrame::Picture& picture)
{
    Extent extent;
    for (int y = 0; y < picture.height; ++y) {
        for (int x = 0; x < picture.width; ++x) {
            if ((picture.pixels[pixelAt(x, y, picture.width)] & 0xFFFFFF) != 0) {
                extent.left = extent.left < 0 ? x : std::min(extent.left, x);
                extent.right = std::max(extent.right, x);
                extent.top = extent.top < 0 ? y : extent.top;
                extent.bottom = y;
            }
        }
    }
    return extent;
}

// Made smaller than 720x400 (here without a window manager to hold it at its
// least size), the window shows the whole screen scaled down, never a crop of it:
// what is drawn reaches as far, in proportion, as in the frame itself.
TEST_F(XvfbSessionTest, BelowScale1TheScreenIsScaledDownWhole)
{
    ASSERT_NO_FATAL_FAILURE(start());
    ASSERT_EQ(server->run({"xdotool", "windowsize", "--sync", windowId, "540", "300"}).exitStatus, 0);
    const Console::Page page = pageAfter("");
    const Extent frame = extentOf(ReferenceFrame::frameOf(font, page, Look{CursorShape::underline, true, true}));
    const auto whole = [&frame](const ReferenceFrame::Picture& shot, const ReferenceFrame::Picture&,
                                const ReferenceFrame::Picture&) {
        if (shot.width != 540 || shot.height != 300) {
            return false;
        }
        const Extent drawn = extentOf(shot);
        // 3/4 of the frame's own, give or take the blend of a dot's edge.
        const auto near = [](int shown, int inFrame) { return std::abs(shown - inFrame * 3 / 4) <= 2; };
        return near(drawn.left, frame.left) && near(drawn.right, frame.right) && near(drawn.top, frame.top) &&
               near(drawn.bottom, frame.bottom);
    };
    const std::optional<ReferenceFrame::Picture> shot = photographUntil(page, whole);
    ASSERT_TRUE(shot.has_value());
    const Extent drawn = extentOf(*shot);
    EXPECT_TRUE(whole(*shot, *shot, *shot)) << shot->width << "x" << shot->height << ", drawn from " << drawn.left
                                            << "," << drawn.top << " to " << drawn.right << "," << drawn.bottom
                                            << "; the frame's from " << frame.left << "," << frame.top << " to "
                                            << frame.right << "," << frame.bottom;
}

// Under a window manager Alt+Enter fills the screen (1600x900: scale 2, centred)
// and gives the window back.
TEST_F(XvfbSessionTest, AltEnterSwitchesFullScreenUnderAWindowManager)
{
    ASSERT_NO_FATAL_FAILURE(startWindowManager());
    ASSERT_NO_FATAL_FAILURE(start());
    const Console::Page page = pageAfter("");
    const auto atScale2In = [](int width, int height) {
        return [width, height](const ReferenceFrame::Picture& shot, const ReferenceFrame::Picture& on,
                               const ReferenceFrame::Picture& off) {
            return ReferenceFrame::samePicture(shot, ReferenceFrame::scaled(on, 2, width, height)) ||
                   ReferenceFrame::samePicture(shot, ReferenceFrame::scaled(off, 2, width, height));
        };
    };
    type("", {"alt+Return"});
    const auto full = photographUntil(page, atScale2In(screenWidth, screenHeight));
    ASSERT_TRUE(full.has_value());
    EXPECT_EQ(full->width, screenWidth) << "full screen";
    type("", {"alt+Return"});
    const auto back = photographUntil(page, atScale2In(1440, 800));
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(back->width, 1440) << "the window again";
}

} // namespace
