#include "FakePrintServer.h"
#include "PrintedPages.h"
#include "ProgramSession.h"
#include "RunningProgram.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <sys/resource.h>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using ProgramSession::TemporaryDirectory;
using On = RunningProgram::On;

using ProgramSession::contentsOf;

// Under AddressSanitizer a SIGSEGV sent from outside meets the sanitizer's own handler
// once ours has handed it on, and that one ends with its report and an abort: here
// the signal is to end the program as it would without the sanitizer.
std::optional<std::string> sanitizerOptions()
{
    const char* options = std::getenv("ASAN_OPTIONS");
    if (options == nullptr) {
        return std::nullopt;
    }
    return std::string(options) + ":handle_segv=0";
}

struct Ending {
    const char* name;
    On on;
    int signal; // 0: the terminal is closed
};

void PrintTo(const Ending& ending, std::ostream* out) { *out << ending.name; }

class ASignalWhileAPrintWaits : public testing::TestWithParam<Ending> {
protected:
    // The crash signals would leave a core behind.
    static void SetUpTestSuite()
    {
        const rlimit noCore{0, 0};
        setrlimit(RLIMIT_CORE, &noCore);
    }
};

// The server takes the job's connection and never answers: the page is still on
// its way when the program ends, and must be in the prints file all the same,
// once, and the job must not go on printing it.
TEST_P(ASignalWhileAPrintWaits, LeavesThePageInThePrintsFile)
{
    const Ending ending = GetParam();
    const TemporaryDirectory home;
    FakePrintServer server(FakePrintServer::Behaviour::silent);
    RunningProgram program(ending.on, {{"CUPS_SERVER", server.address()},
                                       {"HOME", home.path()},
                                       {"XDG_STATE_HOME", std::nullopt},
                                       {"PRINTER", std::nullopt},
                                       {"LPDEST", std::nullopt},
                                       {"SDL_AUDIODRIVER", "dummy"},
                                       {"ASAN_OPTIONS", sanitizerOptions()}});
    const char* enter = "\n";
    if (ending.on == On::terminal) {
        // Keys typed before the program has the terminal would reach it cooked.
        ASSERT_TRUE(program.waitForOutput("Next Calculation", 20s));
        enter = "\r";
    }
    program.type(std::string("12*3") + enter + "/" + enter);
    ASSERT_TRUE(server.waitForConnection(20s)) << "the print never started";

    if (ending.signal != 0) {
        kill(program.pid(), ending.signal);
    } else {
        program.hangUp();
    }
    const auto end = program.waitForEnd(20s);
    ASSERT_TRUE(end.has_value()) << "the program did not end";
    if (ending.signal != 0) {
        EXPECT_FALSE(end->exited);
        EXPECT_EQ(end->signal, ending.signal);
    }
    const auto pages =
        PrintedPages::pagesOf(contentsOf(fs::path(home.path()) / ".local/state/tallyrex/prints.txt"));
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_NE(pages[0].find("12* 3 ="), std::string::npos) << pages[0];
    EXPECT_NE(pages[0].find("           Printing!\n"), std::string::npos) << pages[0];
    EXPECT_TRUE(server.waitUntilClientsGone(10s)) << "the print job lives on";
}

INSTANTIATE_TEST_SUITE_P(Endings, ASignalWhileAPrintWaits,
                         testing::Values(Ending{"SIGTERM_on_terminal", On::terminal, SIGTERM},
                                         Ending{"SIGHUP_on_terminal", On::terminal, SIGHUP},
                                         Ending{"SIGINT_on_terminal", On::terminal, SIGINT},
                                         Ending{"SIGQUIT_on_terminal", On::terminal, SIGQUIT},
                                         Ending{"SIGSEGV_on_terminal", On::terminal, SIGSEGV},
                                         Ending{"SIGABRT_on_terminal", On::terminal, SIGABRT},
                                         Ending{"terminal_closed", On::terminal, 0},
                                         Ending{"SIGTERM_on_pipes", On::pipes, SIGTERM},
                                         Ending{"SIGHUP_on_pipes", On::pipes, SIGHUP},
                                         Ending{"SIGINT_on_pipes", On::pipes, SIGINT},
                                         Ending{"SIGQUIT_on_pipes", On::pipes, SIGQUIT},
                                         Ending{"SIGSEGV_on_pipes", On::pipes, SIGSEGV},
                                         Ending{"SIGABRT_on_pipes", On::pipes, SIGABRT},
                                         Ending{"SIGPIPE_on_pipes", On::pipes, SIGPIPE}),
                         [](const testing::TestParamInfo<Ending>& run) { return std::string(run.param.name); });

} // namespace
