// The kept tape (--tape FILE): what goes into the file, how it is opened, and that
// nothing already on the tape is lost when the program dies or the disk fills.
#include "ProgramRun.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <fstream>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

using namespace std::chrono_literals;
using ProgramRun::endedNormally;
using ProgramSession::Session;
using ProgramSession::TemporaryDirectory;

using ProgramSession::contentsOf;

std::vector<std::string> linesOf(const std::string& path) { return ProgramRun::lines(contentsOf(path)); }

// The offset is matched literally as +00:00, so this holds only for runs made under UTC, which
// tapeSession sets through TZ. The whole line has to match: text before or after the time makes it
// no run start.
bool isRunStart(const std::string& line)
{
    static const std::regex iso(R"(# \d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\+00:00)");
    return std::regex_match(line, iso);
}

// The dummy audio driver lets the run go without a sound device. The input is a single part typed
// at once; tests that need other timing change the returned session before running it.
Session tapeSession(const std::string& tape, std::string input)
{
    Session session;
    session.arguments = {"--tape", tape};
    session.environment = {{"SDL_AUDIODRIVER", "dummy"}, {"TZ", "UTC"}};
    session.input = {{0ms, std::move(input)}};
    return session;
}

TEST(TapeFile, KeepsEveryTapeLineWithItsResultAndTotal)
{
    TemporaryDirectory directory;
    const std::string tape = directory.path() + "/tape.tsv";
    std::string input = "12*3\n5\n1/4\n5/0\n.\n\n0\n7-\n";
    for (int i = 1; i <= 13; ++i) {
        input += "1\n";
    }
    input += "2\n";
    ASSERT_TRUE(endedNormally(ProgramSession::run(tapeSession(tape, input))));
    std::vector<std::string> expected = {
        "", // the run's start, checked below
        "12* 3\t36.00000\t36.00000",
        "5+\t5.00000\t41.00000",
        "1/ 4\t0.25000\t41.25000",
        "5/ 0\t0.00000\t41.25000", // the division by zero leaves the result at 0
        "# tape cleared",
        "0- 7\t-7.00000\t-7.00000",
    };
    // The page is full after the twelfth: the thirteenth starts a fresh one.
    for (int i = 1; i <= 13; ++i) {
        if (i == 13) {
            expected.push_back("# fresh page");
        }
        // Clearing the tape also zeroed the running total, and 0-7 then took it to -7. So the
        // first 1 leaves -6, the seventh 0 and the thirteenth 6, and the closing 2 makes 8. A
        // fresh page does not restart the total.
        expected.push_back("1+\t1.00000\t" + std::to_string(i - 7) + ".00000");
    }
    expected.push_back("2+\t2.00000\t8.00000");
    std::vector<std::string> lines = linesOf(tape);
    // The count is asserted first because lines[0] is read next. The start line differs with each
    // run, so it is checked by its form and then blanked to let the rest compare as one vector.
    ASSERT_EQ(lines.size(), expected.size()) << contentsOf(tape);
    EXPECT_TRUE(isRunStart(lines[0])) << lines[0];
    lines[0] = "";
    EXPECT_EQ(lines, expected);
}

TEST(TapeFile, EachRunAppendsToAFileMadePrivate)
{
    TemporaryDirectory directory;
    const std::string tape = directory.path() + "/tape.tsv";
    ASSERT_TRUE(endedNormally(ProgramSession::run(tapeSession(tape, "1\n"))));
    // The second run must add to the first one's lines instead of truncating them. Its total
    // starts from zero again: 2 gives 2.00000, not 3.00000.
    ASSERT_TRUE(endedNormally(ProgramSession::run(tapeSession(tape, "2\n"))));
    const std::vector<std::string> lines = linesOf(tape);
    ASSERT_EQ(lines.size(), 4u) << contentsOf(tape);
    EXPECT_TRUE(isRunStart(lines[0]));
    EXPECT_EQ(lines[1], "1+\t1.00000\t1.00000");
    EXPECT_TRUE(isRunStart(lines[2]));
    EXPECT_EQ(lines[3], "2+\t2.00000\t2.00000");
    struct stat status {};
    ASSERT_EQ(stat(tape.c_str(), &status), 0);
    // The mask drops the file type bits, leaving the permissions: read and write for the owner,
    // nothing for group and others.
    EXPECT_EQ(status.st_mode & 0777, 0600u);
}

// Refused before anything is drawn, on the terminal as through pipes.
TEST(TapeFile, AFileThatCannotBeOpenedIsRefusedAtStart)
{
    TemporaryDirectory directory;
    const std::string target = directory.path() + "/target";
    // The unnamed stream is closed at the end of this statement, so the text is in the file before
    // the program starts.
    std::ofstream(target) << "kept\n";
    const std::string link = directory.path() + "/link";
    ASSERT_EQ(symlink(target.c_str(), link.c_str()), 0);
    const std::string fifo = directory.path() + "/fifo";
    // Opening a FIFO for writing normally blocks until a reader comes, and none does here. A
    // program that hung on it would be killed at the guard time and fail the check of `exited`.
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    struct Case {
        std::string path;
        std::string reason;
    };
    for (const Case& refused : {Case{link, "symbolic link"}, Case{fifo, "not a regular file"},
                                Case{directory.path(), "not a regular file"},
                                Case{directory.path() + "/none/tape", "No such file or directory"}}) {
        const auto piped = ProgramSession::run(tapeSession(refused.path, "12*3\n"));
        EXPECT_TRUE(piped.exited);
        EXPECT_EQ(piped.exitStatus, 2) << refused.path;
        EXPECT_EQ(piped.output, "");
        EXPECT_NE(piped.errors.find(refused.path + ": "), std::string::npos) << piped.errors;
        EXPECT_NE(piped.errors.find(refused.reason), std::string::npos) << piped.errors;
        // No key is typed, so the refusal must come without waiting for one. On the terminal the
        // error text arrives in `output`, and the absence of an escape byte shows that no screen
        // was set up.
        Session onTerminal = tapeSession(refused.path, "");
        const auto shown = ProgramSession::runOnTerminal(onTerminal);
        EXPECT_EQ(shown.exitStatus, 2) << refused.path;
        EXPECT_EQ(shown.output.find('\x1b'), std::string::npos) << shown.output;
    }
    // The link's target keeps its text: the refusal came before anything was truncated or appended
    // through the link.
    EXPECT_EQ(contentsOf(target), "kept\n");
}

TEST(TapeFile, ALineOnTheTapeIsInTheFileAtOnce)
{
    TemporaryDirectory directory;
    const std::string tape = directory.path() + "/tape.tsv";
    Session session = tapeSession(tape, "1\n2\n3\n");
    session.waitBeforeEnd = 30s; // the input stays open: the program is busy when killed
    session.terminateAfter = 2s;
    // SIGKILL cannot be caught, so no exit handler or buffer flush can help: what the file holds
    // had already left the program. Two seconds are for working through three short lines, long
    // before the input would close.
    session.terminateSignal = SIGKILL;
    const auto result = ProgramSession::run(session);
    EXPECT_EQ(result.signal, SIGKILL);
    const std::vector<std::string> lines = linesOf(tape);
    ASSERT_EQ(lines.size(), 4u) << contentsOf(tape);
    EXPECT_TRUE(isRunStart(lines[0]));
    EXPECT_EQ(lines[1], "1+\t1.00000\t1.00000");
    EXPECT_EQ(lines[2], "2+\t2.00000\t3.00000");
    EXPECT_EQ(lines[3], "3+\t3.00000\t6.00000");
}

// A disk that fills up, or the file size limit, in the middle of the third line:
// the line is cut back off, so the file holds whole lines only, the program goes
// on, and says at the end what the tape is missing. The next run goes on from the
// last whole line.
struct CutShort {
    const char* name;
    std::optional<std::string> preload; // the short write injected
    rlim_t fileSizeLimitBytes;
    const char* reason;
};

void PrintTo(const CutShort& way, std::ostream* out) { *out << way.name; }

class TapeFileCutShort : public testing::TestWithParam<CutShort> {};

TEST_P(TapeFileCutShort, LeavesWholeLinesOnlyAndSaysWhatIsMissing)
{
    const CutShort way = GetParam();
    TemporaryDirectory directory;
    const std::string tape = directory.path() + "/tape.tsv";
    Session session = tapeSession(tape, "1\n2\n3\n");
    session.environment["LD_PRELOAD"] = way.preload;
    session.environment["TALLYREX_TEST_SHORT_WRITE"] = "3";
    std::optional<ProgramSession::Result> result;
    {
        const ProgramSession::FileSizeLimit limit(way.fileSizeLimitBytes);
        result = ProgramSession::run(session);
    }
    ASSERT_TRUE(result->exited) << "ended by signal " << result->signal;
    EXPECT_EQ(result->exitStatus, 1);
    EXPECT_NE(result->output.find("3+           3.00000"), std::string::npos) << result->output;
    EXPECT_NE(result->errors.find(tape + " is missing its last 2 lines: " + way.reason), std::string::npos)
        << result->errors;
    const std::string kept = contentsOf(tape);
    ASSERT_FALSE(kept.empty());
    EXPECT_EQ(kept.back(), '\n') << kept;
    std::vector<std::string> lines = linesOf(tape);
    ASSERT_EQ(lines.size(), 2u) << kept;
    EXPECT_TRUE(isRunStart(lines[0])) << lines[0];
    EXPECT_EQ(lines[1], "1+\t1.00000\t1.00000");

    ASSERT_TRUE(endedNormally(ProgramSession::run(tapeSession(tape, "4\n"))));
    lines = linesOf(tape);
    ASSERT_EQ(lines.size(), 4u) << contentsOf(tape);
    EXPECT_TRUE(isRunStart(lines[2])) << lines[2];
    EXPECT_EQ(lines[3], "4+\t4.00000\t4.00000");
}

INSTANTIATE_TEST_SUITE_P(
    Ways, TapeFileCutShort,
    testing::Values(CutShort{"short_write", SHORT_WRITE_SHIM, RLIM_INFINITY, "No space left on device"},
                    // The run's start (28 bytes), one line (19) and 6 bytes of the next.
                    CutShort{"file_size_limit", std::nullopt, 53, "File too large"}),
    [](const testing::TestParamInfo<CutShort>& run) { return std::string(run.param.name); });

// A tape that ends in the middle of a line (cut short by a program killed outside
// our control, or edited by hand): this run's lines start on a line of their own.
TEST(TapeFile, ARunAfterALineWithoutItsEndStartsOnANewLine)
{
    TemporaryDirectory directory;
    const std::string tape = directory.path() + "/tape.tsv";
    std::ofstream(tape) << "63171+ 13\t63184.00000\t63589";
    ASSERT_TRUE(endedNormally(ProgramSession::run(tapeSession(tape, "1\n"))));
    const std::vector<std::string> lines = linesOf(tape);
    ASSERT_EQ(lines.size(), 3u) << contentsOf(tape);
    EXPECT_EQ(lines[0], "63171+ 13\t63184.00000\t63589");
    EXPECT_TRUE(isRunStart(lines[1])) << lines[1];
    EXPECT_EQ(lines[2], "1+\t1.00000\t1.00000");
}

} // namespace
