// --window where no window can be opened, through the real program: a line on
// standard error, then the terminal when there is one, else status 2.
#include "ProgramSession.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <optional>
#include <string>

namespace {

using namespace std::chrono_literals;
using ProgramSession::Session;

// No desktop to open a window on: the tests' own offscreen video set aside too.
std::map<std::string, std::optional<std::string>> withoutDisplay()
{
    return {{"DISPLAY", std::nullopt},         {"WAYLAND_DISPLAY", std::nullopt},
            {"SDL_VIDEODRIVER", std::nullopt}, {"SDL_RENDER_DRIVER", std::nullopt},
            {"SDL_AUDIODRIVER", "dummy"},      {"CUPS_SERVER", ProgramSession::closedLoopbackPort()}};
}

struct Missing {
    const char* what;
    std::map<std::string, std::optional<std::string>> environment;
    const char* named; // what the message must say
};

TEST(WindowFallback, WithoutATerminalEitherItSaysWhyAndEndsWithStatus2)
{
    const ProgramSession::TemporaryDirectory runtime; // no Wayland socket in it
    // A display at a socket that is not there: nothing can answer.
    const std::string noServer = "/nonexistent/X:0";
    for (const Missing& missing : {
             Missing{"no display named", {}, "no display"},
             Missing{"a display that does not answer", {{"DISPLAY", noServer}, {"XDG_RUNTIME_DIR", runtime.path()}},
                     "no display"},
             // Nor a line of a library's (libwayland's, of the missing XDG_RUNTIME_DIR) before the program's own.
             Missing{"a display that does not answer, no runtime directory",
                     {{"DISPLAY", noServer}, {"XDG_RUNTIME_DIR", std::nullopt}},
                     "DISPLAY=/nonexistent/X:0 does not answer"},
             Missing{"no SDL2", {{"DISPLAY", noServer}, {"TALLYREX_SDL2_LIBRARY", "libSDL2-missing.so.0"}}, "SDL2"},
             Missing{"no font", {{"DISPLAY", noServer}, {"TALLYREX_FONTS", "/nonexistent/font.psf.gz"}}, "font"}}) {
        Session session;
        session.arguments = {"--window", "12*3"};
        session.environment = withoutDisplay();
        for (const auto& [name, value] : missing.environment) {
            session.environment[name] = value;
        }
        session.input = {{0ms, "\n\n"}};
        const auto result = ProgramSession::run(session);
        EXPECT_TRUE(result.exited) << missing.what;
        EXPECT_EQ(result.exitStatus, 2) << missing.what;
        EXPECT_EQ(result.output, "") << missing.what;
        EXPECT_EQ(std::count(result.errors.begin(), result.errors.end(), '\n'), 1) << result.errors;
        EXPECT_EQ(result.errors.rfind("tallyrex: --window: ", 0), 0u) << result.errors;
        EXPECT_NE(result.errors.find(missing.named), std::string::npos) << result.errors;
    }
}

TEST(WindowFallback, OnATerminalItSaysSoThenRunsThere)
{
    Session session;
    session.arguments = {"--window", "12*3"};
    session.environment = withoutDisplay();
    // Keys waiting would let the program skip the screen they change: it is drawn first.
    session.inputAfterOutput = "Next Calculation:";
    session.input = {{0ms, "\r\r"}};
    const auto result = ProgramSession::runOnTerminal(session);
    ASSERT_TRUE(result.exited);
    EXPECT_EQ(result.exitStatus, 0);
    const std::size_t said = result.output.find("tallyrex: --window: no display");
    const std::size_t drawn = result.output.find("Next Calculation:");
    ASSERT_NE(said, std::string::npos) << result.output;
    EXPECT_NE(result.output.find("running in the terminal instead", said), std::string::npos) << result.output;
    ASSERT_NE(drawn, std::string::npos) << result.output;
    EXPECT_LT(said, drawn) << "said before the screen takes the terminal";
    EXPECT_NE(result.output.find("36.00000"), std::string::npos) << "the command line's calculation";
}

} // namespace
