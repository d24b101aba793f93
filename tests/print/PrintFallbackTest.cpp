#include "FakePrintServer.h"
#include "PrintedPages.h"
#include "ProgramSession.h"
#include "RunningProgram.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <sys/resource.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Behaviour = FakePrintServer::Behaviour;
using ProgramSession::endedNormally;
using ProgramSession::Session;
using ProgramSession::TemporaryDirectory;

using ProgramSession::closedLoopbackPort;
using ProgramSession::contentsOf;

std::map<std::string, std::optional<std::string>> withoutPrinter(const std::string& server, const std::string& home)
{
    return {{"CUPS_SERVER", server},   {"HOME", home},           {"XDG_STATE_HOME", std::nullopt},
            {"PRINTER", std::nullopt}, {"LPDEST", std::nullopt}, {"SDL_AUDIODRIVER", "dummy"}};
}

fs::path printsFileIn(const std::string& home) { return fs::path(home) / ".local/state/tallyrex/prints.txt"; }

struct Failing {
    const char* name;
    std::optional<Behaviour> behaviour; // none: a closed port
};

void PrintTo(const Failing& failing, std::ostream* out) { *out << failing.name; }

class NoPrintServer : public testing::TestWithParam<Failing> {};

// However the server fails, even one that answers a byte a second for ever, a print
// ends within a few seconds with the page in the prints file, and the calculator goes on.
TEST_P(NoPrintServer, ThePagesGoToThePrintsFileAndTheCalculatorGoesOn)
{
    const Failing failing = GetParam();
    const TemporaryDirectory home;
    std::optional<FakePrintServer> server;
    if (failing.behaviour) {
        server.emplace(*failing.behaviour);
    }
    Session session;
    session.environment = withoutPrinter(server ? server->address() : closedLoopbackPort(), home.path());
    session.input = {{0ms, "12*3\n/\n2+2\n/\n"}};
    const auto result = ProgramSession::run(session);
    ASSERT_TRUE(endedNormally(result));
    EXPECT_LT(result.elapsed, 20s);
    EXPECT_NE(result.output.find("2+ 2 ="), std::string::npos) << result.output;

    const auto pages = PrintedPages::pagesOf(contentsOf(printsFileIn(home.path())));
    ASSERT_EQ(pages.size(), 2u);
    EXPECT_NE(pages[0].find("12* 3 ="), std::string::npos);
    EXPECT_NE(pages[1].find("2+ 2 ="), std::string::npos);
    if (server) {
        EXPECT_TRUE(server->waitUntilClientsGone(5s)) << "a print job lives on";
    }
}

INSTANTIATE_TEST_SUITE_P(Ways, NoPrintServer,
                         testing::Values(Failing{"closed_port", std::nullopt},
                                         Failing{"silent_server", Behaviour::silent},
                                         Failing{"trickling_server", Behaviour::trickling},
                                         Failing{"resetting_server", Behaviour::resetting},
                                         Failing{"server_closing_at_once", Behaviour::closingAfterAccept}),
                         [](const testing::TestParamInfo<Failing>& run) { return std::string(run.param.name); });

// The same page, a form feed between it and the next, from programs printing at once.
TEST(PrintFallback, ProgramsPrintingAtOnceKeepEveryPageWhole)
{
    const TemporaryDirectory home;
    const std::string server = closedLoopbackPort();
    std::vector<ProgramSession::Result> results(4);
    std::vector<std::thread> programs;
    for (std::size_t i = 0; i < results.size(); ++i) {
        programs.emplace_back([&, i] {
            Session session;
            session.environment = withoutPrinter(server, home.path());
            session.input = {{0ms, "1\n/\n2\n/\n3\n/\n"}};
            results[i] = ProgramSession::run(session);
        });
    }
    for (std::thread& program : programs) {
        program.join();
    }
    for (const auto& result : results) {
        EXPECT_TRUE(endedNormally(result));
    }
    const std::string prints = contentsOf(printsFileIn(home.path()));
    EXPECT_EQ(std::count(prints.begin(), prints.end(), '\f'), 11);
    const auto pages = PrintedPages::pagesOf(prints);
    ASSERT_EQ(pages.size(), 12u);
    for (const std::string& page : pages) {
        EXPECT_EQ(std::count(page.begin(), page.end(), '\n'), 25) << page;
        EXPECT_NE(page.find("           Printing!\n"), std::string::npos) << page;
    }
}

// A print that goes nowhere: no printer, and a prints file that cannot be written.
class APrintThatWentNowhere : public testing::Test {
protected:
    APrintThatWentNowhere()
    {
        // A plain file where the state directory would be made.
        std::ofstream(fs::path(home.path()) / "state") << "not a directory\n";
        environment = withoutPrinter(closedLoopbackPort(), home.path());
        environment["XDG_STATE_HOME"] = home.path() + "/state";
    }

    TemporaryDirectory home;
    std::map<std::string, std::optional<std::string>> environment;
};

// Whatever keeps the prints file from taking the page, the calculator goes on, says
// so at the end, and ends with status 1: a page neither printed nor kept is a
// failure, as a tape that could not be written is.
TEST(PrintFallback, APageNeitherPrintedNorKeptIsToldAtTheEndWithStatus1)
{
    struct Way {
        const char* what;
        std::function<void(const fs::path& state)> prepare; // the directory is XDG_STATE_HOME
        const char* reason;
        bool rootWritesAnyway = false; // the mode says no, but not to root
    };
    const Way ways[] = {
        {"a plain file for the state directory", [](const fs::path& state) { std::ofstream(state) << "x\n"; },
         "/tallyrex/prints.txt: Not a directory)"},
        {"a directory for the prints file",
         [](const fs::path& state) {
             fs::create_directories(state / "tallyrex" / "prints.txt");
             fs::permissions(state / "tallyrex", fs::perms::owner_all);
         },
         "/tallyrex/prints.txt: Is a directory)"},
        {"a FIFO for the prints file",
         [](const fs::path& state) {
             fs::create_directories(state / "tallyrex");
             fs::permissions(state / "tallyrex", fs::perms::owner_all);
             mkfifo((state / "tallyrex" / "prints.txt").c_str(), 0600);
         },
         "/tallyrex/prints.txt: No such device or address)"},
        {"a link for the program's own directory",
         [](const fs::path& state) {
             fs::create_directories(state);
             fs::create_directory_symlink(state, state / "tallyrex");
         },
         "/tallyrex: it is a symbolic link)"},
        {"a read-only directory",
         [](const fs::path& state) {
             fs::create_directories(state / "tallyrex");
             fs::permissions(state / "tallyrex", fs::perms::owner_read | fs::perms::owner_exec);
         },
         "/tallyrex/prints.txt: Permission denied)", true},
        {"no home", nullptr, "there is no home directory to keep the prints file in)"},
    };
    for (const Way& way : ways) {
        SCOPED_TRACE(way.what);
        if (way.rootWritesAnyway && geteuid() == 0) {
            continue;
        }
        const TemporaryDirectory home;
        const fs::path state = fs::path(home.path()) / "state";
        Session session;
        session.environment = withoutPrinter(closedLoopbackPort(), home.path());
        if (way.prepare) {
            way.prepare(state);
            session.environment["XDG_STATE_HOME"] = state.string();
        } else {
            session.environment["HOME"] = "not-absolute";
        }
        session.input = {{0ms, "/\n2+2\n/\n"}};
        const auto result = ProgramSession::run(session);
        ASSERT_TRUE(result.exited);
        EXPECT_EQ(result.exitStatus, 1);
        EXPECT_NE(result.output.find("2+ 2 ="), std::string::npos) << result.output;
        EXPECT_TRUE(result.errors.starts_with(
            "tallyrex: 2 pages were not printed (no print server answered) nor kept in the prints file ("))
            << result.errors;
        EXPECT_TRUE(result.errors.ends_with(std::string(way.reason) + "\n")) << result.errors;
        std::error_code ignored;
        fs::permissions(state / "tallyrex", fs::perms::owner_all, ignored); // so that it can be removed
    }
}

// On a terminal without a sound device each tone rings the bell: the print that went
// nowhere rings once, the exit notice once, and the message comes after the terminal
// is the shell's again.
TEST_F(APrintThatWentNowhere, SoundsTheFaultToneAndIsToldAfterTheScreenIsPutBack)
{
    environment["SDL_AUDIODRIVER"] = "no-such-driver";
    RunningProgram program(RunningProgram::On::terminal, environment);
    // Keys typed before the program has the terminal would reach it cooked.
    ASSERT_TRUE(program.waitForOutput("Next Calculation", 20s));
    program.type("/\r");
    ASSERT_TRUE(program.waitForOutput("Printing!", 20s));
    program.type("\r\r");
    const auto end = program.waitForEnd(20s);
    ASSERT_TRUE(end.has_value());
    EXPECT_TRUE(end->exited);
    EXPECT_EQ(end->exitStatus, 1);
    const std::string screen = program.output();
    const std::size_t notice = screen.find("Printing!");
    const std::size_t leftScreen = screen.rfind("\x1b[?1049l"); // the alternate screen left
    ASSERT_NE(leftScreen, std::string::npos) << screen;
    EXPECT_EQ(std::count(screen.begin() + static_cast<std::ptrdiff_t>(notice), screen.end(), '\a'), 2) << screen;
    EXPECT_LT(screen.find('\a', notice), leftScreen);
    const std::size_t message = screen.find("tallyrex: 1 page was not printed");
    EXPECT_NE(message, std::string::npos) << screen;
    EXPECT_GT(message, leftScreen) << screen;
}

// A job that ends at once lets the calculator go on once the notice has had its
// second, on a terminal as well as with the bell kept quiet, not at the job's
// deadline (4 s): every display wakes for the job's news.
class APrintThatEndsAtOnce : public testing::TestWithParam<std::vector<std::string>> {};

TEST_P(APrintThatEndsAtOnce, LetsTheCalculatorGoOnAtOnce)
{
    const TemporaryDirectory home;
    RunningProgram program(RunningProgram::On::terminal, withoutPrinter(closedLoopbackPort(), home.path()), GetParam());
    ASSERT_TRUE(program.waitForOutput("Next Calculation", 20s));
    const auto typed = std::chrono::steady_clock::now();
    program.type("/\r");
    ASSERT_TRUE(program.waitForOutput("Printing!", 20s));
    const std::size_t notice = program.output().rfind("Printing!");
    ASSERT_TRUE(program.waitForOutput("Next Calculation", 20s, notice));
    const auto noticeShown = std::chrono::steady_clock::now() - typed;
    EXPECT_GE(noticeShown, 1s);
    EXPECT_LT(noticeShown, 3s);
    program.type("\r\r");
    const auto end = program.waitForEnd(20s);
    ASSERT_TRUE(end.has_value());
    EXPECT_TRUE(end->exited);
}

INSTANTIATE_TEST_SUITE_P(Ways, APrintThatEndsAtOnce,
                         testing::Values(std::vector<std::string>{}, std::vector<std::string>{"-q"}),
                         [](const testing::TestParamInfo<std::vector<std::string>>& run) {
                             return run.param.empty() ? std::string("with_the_bell") : std::string("quiet");
                         });

// No library, no job: as without a server, the page goes to the prints file.
TEST(PrintFallback, WithoutLibcupsThePageGoesToThePrintsFile)
{
    const TemporaryDirectory home;
    FakePrintServer server(Behaviour::silent);
    Session session;
    session.environment = withoutPrinter(server.address(), home.path());
    session.environment["LD_PRELOAD"] = MISSING_LIBRARY_SHIM;
    session.environment["TALLYREX_TEST_MISSING_LIBRARY"] = "libcups.so.2";
    session.input = {{0ms, "12*3\n/\n"}};
    const auto result = ProgramSession::run(session);
    ASSERT_TRUE(endedNormally(result));
    const auto pages = PrintedPages::pagesOf(contentsOf(printsFileIn(home.path())));
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_NE(pages[0].find("12* 3 ="), std::string::npos);
    EXPECT_FALSE(server.waitForConnection(0ms)) << "a job reached the server";
}

bool mapsLibcups(pid_t pid)
{
    return contentsOf("/proc/" + std::to_string(pid) + "/maps").find("libcups.so") != std::string::npos;
}

std::vector<pid_t> childrenOf(pid_t pid)
{
    std::vector<pid_t> children;
    for (const auto& task : fs::directory_iterator("/proc/" + std::to_string(pid) + "/task")) {
        std::istringstream listed(contentsOf(task.path() / "children"));
        for (pid_t child = 0; listed >> child;) {
            children.push_back(child);
        }
    }
    return children;
}

// The calculator never maps libcups, not even while it prints: the job process does.
TEST(PrintFallback, LibcupsIsLoadedOnlyByThePrintJob)
{
    const TemporaryDirectory home;
    FakePrintServer server(Behaviour::silent);
    RunningProgram program(RunningProgram::On::terminal, withoutPrinter(server.address(), home.path()));
    ASSERT_TRUE(program.waitForOutput("Next Calculation", 20s));
    program.type("12*3\r");
    ASSERT_TRUE(program.waitForOutput("36.00000", 20s));
    EXPECT_FALSE(mapsLibcups(program.pid())) << "at the prompt, after a line";
    program.type("/\r");
    ASSERT_TRUE(server.waitForConnection(20s));
    EXPECT_FALSE(mapsLibcups(program.pid())) << "while printing";
    const auto jobs = childrenOf(program.pid());
    ASSERT_EQ(jobs.size(), 1u);
    EXPECT_TRUE(mapsLibcups(jobs[0])) << "the print job";
}

// A file past RLIMIT_FSIZE fails its write, as on a full disk: the prints file keeps
// its pages whole, the calculator goes on, says so at the end, and ends with status 1.
TEST(PrintFallback, APrintsFileAtItsSizeLimitStaysWhole)
{
    const TemporaryDirectory home;
    const fs::path prints = printsFileIn(home.path());
    fs::create_directories(prints.parent_path());
    fs::permissions(prints.parent_path(), fs::perms::owner_all);
    const std::string earlier(1000, 'x');
    std::ofstream(prints) << earlier;
    Session session;
    session.environment = withoutPrinter(closedLoopbackPort(), home.path());
    session.input = {{0ms, "/\n2+2\n"}};

    std::optional<ProgramSession::Result> run;
    {
        const ProgramSession::FileSizeLimit limit(earlier.size() + 200);
        run = ProgramSession::run(session);
    }
    const ProgramSession::Result& result = *run;

    ASSERT_TRUE(result.exited) << "ended by signal " << result.signal;
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_NE(result.output.find("2+ 2 ="), std::string::npos) << result.output;
    EXPECT_EQ(contentsOf(prints), earlier);
    EXPECT_NE(result.errors.find("File too large"), std::string::npos) << result.errors;
}

} // namespace
