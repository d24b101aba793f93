// A file that reaches the file size limit (ulimit -f): its write fails as on a full
// disk, and the program ends as after any failed write, never by SIGXFSZ.
#include "ProgramRun.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <optional>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;
using ProgramSession::Session;
using ProgramSession::TemporaryDirectory;

using ProgramSession::contentsOf;

// The tape's lines must be whole: each ends in a line end, none is cut.
testing::AssertionResult wholeLines(const std::string& tape)
{
    if (!tape.empty() && tape.back() != '\n') {
        return testing::AssertionFailure() << "the tape ends in a torn line: " << tape;
    }
    for (const std::string& line : ProgramRun::lines(tape)) {
        if (!line.starts_with("# ") && std::count(line.begin(), line.end(), '\t') != 2) {
            return testing::AssertionFailure() << "a torn line: " << line;
        }
    }
    return testing::AssertionSuccess();
}

// ulimit -f 1; seq 1 60 | tallyrex -q --tape tape.tsv > out
TEST(FileSizeLimit, APipedRunWritesWhatFitsAndEndsWithStatus1)
{
    TemporaryDirectory directory;
    const std::string tape = directory.path() + "/tape.tsv";
    const std::string out = directory.path() + "/out";
    std::string input;
    for (int i = 1; i <= 60; ++i) {
        input += std::to_string(i) + "\n";
    }
    const std::string page = ProgramRun::run({"-q"}, input).output;
    constexpr rlim_t limitBytes = 1024;
    ASSERT_GT(page.size(), limitBytes);

    Session session;
    session.arguments = {"-q", "--tape", tape};
    session.environment = {{"SDL_AUDIODRIVER", "dummy"}};
    session.input = {{0ms, input}};
    session.outputPath = out;
    std::optional<ProgramSession::Result> result;
    {
        const ProgramSession::FileSizeLimit limit(limitBytes);
        result = ProgramSession::run(session);
    }
    ASSERT_TRUE(result->exited) << "ended by signal " << result->signal;
    EXPECT_EQ(result->exitStatus, 1);
    EXPECT_NE(result->errors.find("tallyrex: write error: File too large\n"), std::string::npos) << result->errors;
    EXPECT_NE(result->errors.find("tallyrex: the tape in " + tape + " is missing its last "), std::string::npos)
        << result->errors;
    EXPECT_EQ(contentsOf(out), page.substr(0, limitBytes));
    const std::string kept = contentsOf(tape);
    EXPECT_GT(kept.size(), limitBytes - 40);
    EXPECT_LE(kept.size(), limitBytes);
    EXPECT_TRUE(wholeLines(kept));
}

// At a terminal the tape reaches the limit, and a SIGXFSZ comes from outside as well:
// the calculator goes on to its normal end, gives the terminal back as it found it,
// and then says what the tape is missing.
TEST(FileSizeLimit, AtATerminalTheProgramGoesOnAndGivesTheTerminalBack)
{
    TemporaryDirectory directory;
    const std::string tape = directory.path() + "/tape.tsv";
    Session session;
    session.arguments = {"-q", "--tape", tape};
    session.environment = {{"SDL_AUDIODRIVER", "dummy"}, {"TZ", "UTC"}};
    session.typeOnceRaw = true;
    session.inputAfterOutput = "Next Calculation";
    session.terminateOnceOutputHas = "Next Calculation";
    session.terminateSignal = SIGXFSZ;
    session.input = {{0ms, "1\r2\r3\r\r\r"}};
    std::optional<ProgramSession::Result> result;
    {
        const ProgramSession::FileSizeLimit limit(50); // the run's start (28 bytes) and one line (19)
        result = ProgramSession::runOnTerminal(session);
    }
    ASSERT_TRUE(result->exited) << "ended by signal " << result->signal;
    EXPECT_EQ(result->exitStatus, 1);
    const std::string& shown = result->output;
    // Each mode that was switched on is switched off again after its last switching on.
    for (const auto& [on, off] : {std::pair{"\x1b[?1049h", "\x1b[?1049l"}, std::pair{"\x1b[?2004h", "\x1b[?2004l"}}) {
        const std::size_t lastOn = shown.rfind(on);
        ASSERT_NE(lastOn, std::string::npos) << on + 1;
        EXPECT_NE(shown.find(off, lastOn), std::string::npos) << off + 1;
    }
    const std::size_t message = shown.find("is missing its last 2 lines: File too large");
    ASSERT_NE(message, std::string::npos) << shown;
    EXPECT_GT(message, shown.rfind("\x1b[?1049l")) << "said on the calculator's screen";
    const std::vector<std::string> lines = ProgramRun::lines(contentsOf(tape));
    ASSERT_EQ(lines.size(), 2u) << contentsOf(tape);
    EXPECT_EQ(lines[1], "1+\t1.00000\t1.00000");
}

} // namespace
