#include "FakePrintServer.h"
#include "PrintedPages.h"
#include "PrivateCupsServer.h"
#include "ProgramSession.h"
#include "RunningProgram.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <thread>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using ProgramSession::endedNormally;
using ProgramSession::Session;

using ProgramSession::contentsOf;

// Checks the condition every 50 ms until it holds or the wait is over; its last answer.
bool waitUntil(const std::function<bool()>& condition, std::chrono::milliseconds wait)
{
    const auto giveUp = std::chrono::steady_clock::now() + wait;
    while (!condition()) {
        if (std::chrono::steady_clock::now() >= giveUp) {
            return false;
        }
        std::this_thread::sleep_for(50ms);
    }
    return true;
}

class CupsPrintTest : public testing::Test {
protected:
    void SetUp() override
    {
        if (const auto reason = PrivateCupsServer::unavailable()) {
            GTEST_SKIP() << *reason;
        }
        server = std::make_unique<PrivateCupsServer>();
        ASSERT_EQ(server->failure(), "");
    }

    ProgramSession::Result print(const std::map<std::string, std::optional<std::string>>& environment,
                                 const std::string& lines = "12*3\n5\n456.\n/\n")
    {
        Session session;
        session.environment = server->environment();
        for (const auto& [name, value] : environment) {
            session.environment[name] = value;
        }
        session.input = {{0ms, lines}};
        return ProgramSession::run(session);
    }

    fs::path printsFile() const { return fs::path(server->home()) / "state" / "tallyrex" / "prints.txt"; }

    std::unique_ptr<PrivateCupsServer> server;
};

TEST_F(CupsPrintTest, TheDestinationGetsThePageInViewAsOnePlainTextJobTitledTallyrex)
{
    const auto result = print({{"LPDEST", PrivateCupsServer::captureQueue}});
    ASSERT_TRUE(endedNormally(result));
    const auto jobs = server->capturedJobs();
    ASSERT_EQ(jobs.size(), 1u);
    EXPECT_EQ(jobs[0].bytes, PrintedPages::afterThreeLines);
    EXPECT_EQ(jobs[0].title, "Tallyrex");
    // Every row on one line of the paper.
    for (const char* option : {"cpi=12", "lpi=7", "page-left=36", "page-right=36"}) {
        EXPECT_NE(jobs[0].options.find(option), std::string::npos) << jobs[0].options;
    }
    EXPECT_FALSE(fs::exists(printsFile()));
}

TEST_F(CupsPrintTest, ThePdfPrinterPrintsTheScreensText)
{
    ASSERT_TRUE(endedNormally(print({})));
    const auto text = server->textOfNewestPdf();
    ASSERT_TRUE(text.has_value()) << "no PDF arrived";
    // cairo's subset fonts name the box-drawing glyph only now and then: pdftotext
    // reads the rule either as U+2500 or as the unnamed glyph U+0001. The capture
    // queue's job, above, holds the exact characters.
    std::string readBack = *text;
    for (std::size_t at = readBack.find('\x01'); at != std::string::npos; at = readBack.find('\x01', at)) {
        readBack.replace(at, 1, "─");
    }
    EXPECT_EQ(PrintedPages::wordsOfLines(readBack), PrintedPages::wordsOfLines(PrintedPages::afterThreeLines))
        << *text;
    EXPECT_NE(readBack.find("± Tallyrex ±"), std::string::npos);
    EXPECT_NE(readBack.find("MeM: »"), std::string::npos);
    EXPECT_EQ(std::count(readBack.begin(), readBack.end(), '\f'), 1) << "one page";
}

// As lp chooses: LPDEST before PRINTER before the user's lpoptions before the
// server's default; a named queue that is not there is no destination at all.
TEST_F(CupsPrintTest, TheDefaultDestinationIsTheOneLpWouldUse)
{
    enum class Where { capture, pdf, printsFile };
    struct Choice {
        const char* what;
        std::map<std::string, std::optional<std::string>> environment;
        std::string lpoptions;
        Where where;
    };
    const Choice choices[] = {
        {"server default", {}, "", Where::pdf},
        {"LPDEST", {{"LPDEST", "tallyrex-capture"}}, "", Where::capture},
        {"PRINTER", {{"PRINTER", "tallyrex-capture"}}, "", Where::capture},
        {"LPDEST before PRINTER", {{"LPDEST", "tallyrex-capture"}, {"PRINTER", "tallyrex-pdf"}}, "", Where::capture},
        {"lpoptions", {}, "Default tallyrex-capture\n", Where::capture},
        {"PRINTER before lpoptions", {{"PRINTER", "tallyrex-pdf"}}, "Default tallyrex-capture\n", Where::pdf},
        {"a missing queue", {{"PRINTER", "no-such-queue"}}, "Default tallyrex-capture\n", Where::printsFile},
    };
    std::size_t capturedBefore = 0;
    for (const Choice& choice : choices) {
        SCOPED_TRACE(choice.what);
        const fs::path lpoptions = fs::path(server->home()) / ".cups" / "lpoptions";
        fs::create_directories(lpoptions.parent_path());
        std::ofstream(lpoptions) << choice.lpoptions;
        std::error_code ignored;
        fs::remove(printsFile(), ignored);

        ASSERT_TRUE(endedNormally(print(choice.environment, "/\n")));
        const std::size_t captured = server->capturedJobs().size();
        EXPECT_EQ(captured - capturedBefore, choice.where == Where::capture ? 1u : 0u);
        EXPECT_EQ(fs::exists(printsFile()), choice.where == Where::printsFile);
        if (choice.where == Where::pdf) {
            EXPECT_TRUE(server->textOfNewestPdf().has_value());
        }
        capturedBefore = captured;
    }
}

// The server makes the job and then hears nothing more of it: the page was never
// confirmed, so it is kept in the prints file, within the deadline, and the job the
// server made for it is cancelled rather than left waiting, empty.
TEST_F(CupsPrintTest, AJobTheServerNeverConfirmsIsKeptInThePrintsFileAndCancelled)
{
    FakePrintServer proxy(FakePrintServer::Behaviour::swallowingAfterCreateJob, server->socket());
    const auto result = print({{"CUPS_SERVER", proxy.address()}, {"LPDEST", PrivateCupsServer::captureQueue}});
    ASSERT_TRUE(endedNormally(result));
    EXPECT_LT(result.elapsed, 20s);
    const auto pages = PrintedPages::pagesOf(contentsOf(printsFile()));
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_EQ(pages[0], PrintedPages::afterThreeLines);
    EXPECT_EQ(server->unfinishedJobs(), "");
    EXPECT_TRUE(server->capturedJobs().empty());
}

// The program ends while the server sits on the job it has made for the page, by a
// signal or with its terminal closed: the page is kept in the prints file, and the
// job is cancelled on the way out all the same, by the job process itself, as the
// calculator no longer can. The server would keep it waiting for a quarter of an hour.
// Killed outright, the program keeps nothing, but its job process still cancels the
// job once it finds itself orphaned, a few seconds on.
TEST_F(CupsPrintTest, AJobLeftByAnEndingProgramIsCancelledToo)
{
    struct Ending {
        const char* what;
        RunningProgram::On on;
        int signal; // 0: the terminal is closed
        bool pageKept;
    };
    for (const Ending& ending : {Ending{"SIGTERM", RunningProgram::On::pipes, SIGTERM, true},
                                 Ending{"the terminal closed", RunningProgram::On::terminal, 0, true},
                                 Ending{"SIGKILL", RunningProgram::On::pipes, SIGKILL, false}}) {
        SCOPED_TRACE(ending.what);
        std::error_code ignored;
        fs::remove(printsFile(), ignored);
        FakePrintServer proxy(FakePrintServer::Behaviour::swallowingAfterCreateJob, server->socket());
        auto environment = server->environment();
        environment["CUPS_SERVER"] = proxy.address();
        environment["LPDEST"] = PrivateCupsServer::captureQueue;
        RunningProgram program(ending.on, environment);
        const char* enter = "\n";
        if (ending.on == RunningProgram::On::terminal) {
            ASSERT_TRUE(program.waitForOutput("Next Calculation", 20s));
            enter = "\r";
        }
        program.type(std::string("12*3") + enter + "/" + enter);
        ASSERT_TRUE(proxy.waitUntilSwallowing(20s)) << "no job was made";
        ASSERT_NE(server->unfinishedJobs(), "");

        if (ending.signal != 0) {
            kill(program.pid(), ending.signal);
        } else {
            program.hangUp();
        }
        ASSERT_TRUE(program.waitForEnd(20s).has_value()) << "the program did not end";
        EXPECT_TRUE(waitUntil([&] { return server->unfinishedJobs().empty(); }, 20s)) << server->unfinishedJobs();
        EXPECT_TRUE(proxy.waitUntilClientsGone(10s)) << "a job process lives on";
        if (!ending.pageKept) {
            EXPECT_FALSE(fs::exists(printsFile()));
            continue;
        }
        const auto pages = PrintedPages::pagesOf(contentsOf(printsFile()));
        ASSERT_EQ(pages.size(), 1u);
        EXPECT_NE(pages[0].find("12* 3 ="), std::string::npos) << pages[0];
    }
    EXPECT_TRUE(server->capturedJobs().empty());
}

// Without libcups there is no job: the page goes to the prints file, as it does
// without a server.
TEST_F(CupsPrintTest, WithoutLibcupsThePageGoesToThePrintsFile)
{
    const auto result = print({{"LPDEST", PrivateCupsServer::captureQueue},
                               {"LD_PRELOAD", MISSING_LIBRARY_SHIM},
                               {"TALLYREX_TEST_MISSING_LIBRARY", "libcups.so.2"}});
    ASSERT_TRUE(endedNormally(result));
    EXPECT_TRUE(server->capturedJobs().empty());
    const auto pages = PrintedPages::pagesOf(contentsOf(printsFile()));
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_EQ(pages[0], PrintedPages::afterThreeLines);
}

// Whatever keeps the page from a printer, it is kept in the prints file, the
// calculator goes on at once, and the next print comes after a form feed.
class WithoutAPrinter : public CupsPrintTest, public testing::WithParamInterface<const char*> {};

TEST_P(WithoutAPrinter, ThePagesGoToThePrintsFileAndTheCalculatorGoesOn)
{
    const std::string way = GetParam();
    std::map<std::string, std::optional<std::string>> environment;
    if (way == "stopped server") {
        server->stop();
    } else if (way == "refused job") {
        ASSERT_TRUE(server->administer({"cupsreject", PrivateCupsServer::captureQueue}));
        environment["LPDEST"] = PrivateCupsServer::captureQueue;
    } else if (way == "no destination") {
        ASSERT_TRUE(server->administer({"lpadmin", "-x", PrivateCupsServer::pdfQueue}));
    }
    const auto result = print(environment, "12*3\n/\n2+2\n/\n");
    ASSERT_TRUE(endedNormally(result));
    EXPECT_LT(result.elapsed, 20s);
    EXPECT_NE(result.output.find("2+ 2 ="), std::string::npos) << result.output;

    const auto pages = PrintedPages::pagesOf(contentsOf(printsFile()));
    ASSERT_EQ(pages.size(), 2u);
    EXPECT_NE(pages[0].find("12* 3 ="), std::string::npos);
    EXPECT_EQ(pages[0].find("2+ 2 ="), std::string::npos);
    EXPECT_NE(pages[1].find("2+ 2 ="), std::string::npos);
    for (const std::string& page : pages) {
        EXPECT_EQ(std::count(page.begin(), page.end(), '\n'), 25);
        EXPECT_NE(page.find("           Printing!\n"), std::string::npos);
    }
}

INSTANTIATE_TEST_SUITE_P(Ways, WithoutAPrinter, testing::Values("stopped server", "refused job", "no destination"),
                         [](const testing::TestParamInfo<const char*>& run) {
                             std::string name = run.param;
                             std::replace(name.begin(), name.end(), ' ', '_');
                             return name;
                         });

} // namespace
