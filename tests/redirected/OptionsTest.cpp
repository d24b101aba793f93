// The options that come before the first calculation, through the real program.
#include "ProgramRun.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;
using ProgramRun::endedNormally;
using ProgramRun::mainScreen;
using ProgramRun::run;
using ProgramSession::Session;

// One command line with the line its output must begin with. Text after the first line is not
// compared here.
struct ShownText {
    std::vector<std::string> arguments;
    std::string firstLine;
};

TEST(Options, HelpAndVersionInTheirShortAndLongForms)
{
    // The third form puts -q before --help and a calculation after it: the help must still come
    // out, and not a page with 12*3 on it. On a failure this form is reported as "-q", because
    // only the first argument goes into the message.
    for (const ShownText& form : {ShownText{{"--help"}, "Usage: tallyrex [OPTION]... [CALCULATION]"},
                                  ShownText{{"-h"}, "Usage: tallyrex [OPTION]... [CALCULATION]"},
                                  ShownText{{"-q", "--help", "12*3"}, "Usage: tallyrex [OPTION]... [CALCULATION]"},
                                  ShownText{{"--version"}, "Tallyrex 1.23"},
                                  ShownText{{"-V"}, "Tallyrex 1.23"}}) {
        const auto result = run(form.arguments, "");
        ASSERT_TRUE(endedNormally(result)) << form.arguments[0];
        // at(0) throws when the output holds no line, so an empty output fails the test instead of
        // reading past the end of the vector.
        EXPECT_EQ(ProgramRun::lines(result.output).at(0), form.firstLine) << form.arguments[0];
    }
}

TEST(Options, TheHelpNamesEveryOption)
{
    const auto result = run({"--help"}, "");
    ASSERT_TRUE(endedNormally(result));
    // The blanks around the last entry make it match the bare "--" alone; without them it would be
    // found inside "--help".
    for (const char* option : {"-h, --help", "-V, --version", "-q, --quiet", "--window", "--aspect SHAPE", "--tape FILE",
                               "  --  "}) {
        EXPECT_NE(result.output.find(option), std::string::npos) << option;
    }
}

// A command line the program must turn down, with the text its message has to contain.
struct Refused {
    std::vector<std::string> arguments;
    std::string named; // the word the message must name
};

// One line on standard error, nothing drawn, status 2.
TEST(Options, AWrongOptionIsRefusedWithAHint)
{
    // The cases are an unknown option, a shortened one with a value, a missing value, a value
    // where none is taken, and two bad shapes. A bad shape given as its own word is looked for by
    // that word, 16:9, but one joined with "=" by its option, --aspect.
    for (const Refused& wrong : {Refused{{"--bogus"}, "--bogus"}, Refused{{"-q", "--tap=x"}, "--tap"},
                                 Refused{{"--tape"}, "--tape"}, Refused{{"--quiet=yes"}, "--quiet"},
                                 Refused{{"--aspect", "16:9"}, "16:9"}, Refused{{"--aspect=4:3x"}, "--aspect"}}) {
        // A calculation waits on the input, so the empty output below also shows that it was never
        // worked out.
        const auto result = run(wrong.arguments, "12*3\n");
        EXPECT_TRUE(result.exited) << wrong.named;
        EXPECT_EQ(result.exitStatus, 2) << wrong.named;
        EXPECT_EQ(result.output, "") << wrong.named;
        // Exactly one line end: the refused word and the pointer to --help have to share a single
        // line.
        EXPECT_EQ(std::count(result.errors.begin(), result.errors.end(), '\n'), 1) << result.errors;
        EXPECT_NE(result.errors.find(wrong.named), std::string::npos) << result.errors;
        EXPECT_NE(result.errors.find("--help"), std::string::npos) << result.errors;
    }
}

// Anything that is not an option is the calculation, as the command line always was.
TEST(Options, EverythingElseIsTheFirstCalculation)
{
    // A dash before a digit is a minus sign: -5 is worked out from zero and drawn as 0- 5 =
    // -5.00000.
    const auto negative = run({"-5"}, "");
    ASSERT_TRUE(endedNormally(negative));
    EXPECT_EQ(negative.output, mainScreen({
        {5, "                Calculation:           0- 5 =        -5.00000      ─────────────"},
        {6, "                                                                         0.000"},
        {7, "           Next Calculation:                    ────────────────"},
        {8, "                                                     -5.00000"},
    }));
    // After "--" and after the first calculation word, option names are calculation text.
    const auto quietThenNegative = run({"-q", "-5"}, "");
    // An option in front must not change how -5 is read, so the page has to equal the one above to
    // the byte.
    ASSERT_TRUE(endedNormally(quietThenNegative));
    EXPECT_EQ(quietThenNegative.output, negative.output);
    // The leading blank in the comparison run keeps its word from starting with a dash, so it
    // reaches the calculation without the help of "--". Both runs must draw the same page.
    const auto afterDashes = run({"--", "--tape"}, "");
    ASSERT_TRUE(endedNormally(afterDashes));
    EXPECT_EQ(afterDashes.output, run({" --tape"}, "").output);
    // Words after the first are joined to it with one blank: 12*3 and --bogus must give the page
    // of the single argument "12*3 --bogus".
    const auto afterCalculation = run({"12*3", "--bogus"}, "");
    ASSERT_TRUE(endedNormally(afterCalculation));
    EXPECT_EQ(afterCalculation.output, run({"12*3 --bogus"}, "").output);
}

TEST(Options, AFailedWriteOnStandardOutputIsStatus1)
{
    for (const std::vector<std::string>& arguments : {std::vector<std::string>{"--help"},
                                                      std::vector<std::string>{"--version"},
                                                      std::vector<std::string>{"12*3"}}) {
        // The session is filled in by hand because ProgramRun::run has no parameter for the output
        // path.
        Session session;
        session.arguments = arguments;
        session.environment = {{"SDL_AUDIODRIVER", "dummy"}};
        // On Linux this device can be opened, but writes to it fail with ENOSPC, whose message is
        // looked for below.
        session.outputPath = "/dev/full";
        const auto result = ProgramSession::run(session);
        EXPECT_TRUE(result.exited) << arguments[0];
        EXPECT_EQ(result.exitStatus, 1) << arguments[0];
        EXPECT_NE(result.errors.find("No space left on device"), std::string::npos) << result.errors;
    }
}

// Every full page and every fault would wait for its tone: 30 pages of the alert
// alone are twelve seconds.
TEST(Options, QuietWaitsForNoTone)
{
    // Each tenth entry divides by zero, which makes 39 faults among 351 plain numbers. Entry 390
    // is itself a fault, so 389 is the last number, and finding "389+" shows that the input was
    // read to its end.
    std::string lines;
    for (int i = 1; i <= 390; ++i) {
        lines += i % 10 == 0 ? "5/0\n" : std::to_string(i) + "\n";
    }
    const auto result = run({"-q"}, lines);
    ASSERT_TRUE(endedNormally(result));
    // The limit lies well under the twelve seconds of waiting named above, yet leaves a slow
    // machine some room.
    EXPECT_LT(result.elapsed, 5s);
    EXPECT_NE(result.output.find("389+"), std::string::npos) << result.output;
}

TEST(Options, QuietMakesNoSound)
{
    ProgramSession::TemporaryDirectory directory;
    // SDL's disk driver writes the samples to this file and creates it when the device is opened,
    // so a missing file shows that no device was opened at all.
    const std::string samples = directory.path() + "/tones.raw";
    Session session;
    session.arguments = {"--quiet"};
    session.environment = {{"SDL_AUDIODRIVER", "disk"}, {"SDL_DISKAUDIOFILE", samples}};
    session.input = {{0ms, "/5\n5/0\n\n\n"}};
    ASSERT_TRUE(endedNormally(ProgramSession::run(session)));
    EXPECT_FALSE(std::filesystem::exists(samples));
}

// Without a sound device each tone rings the terminal's bell, and so do keys like Up.
TEST(Options, QuietRingsNoBell)
{
    // Runs the program on a terminal with a driver name SDL does not know, so that opening the
    // sound fails, and counts the BEL bytes in what the terminal received.
    const auto bells = [](std::vector<std::string> arguments) {
        Session session;
        session.arguments = std::move(arguments);
        session.environment = {{"SDL_AUDIODRIVER", "no-such-driver"}};
        session.typeOnceRaw = true;
        session.input = {{0ms, "/5\r5/0\r2\x1b[A\r"}, {1000ms, "\r"}, {500ms, "\r"}};
        const auto result = ProgramSession::runOnTerminal(session);
        EXPECT_TRUE(endedNormally(result));
        return std::count(result.output.begin(), result.output.end(), '\a');
    };
    // The loud run comes first to show that these keys do ring; without it, a count of 0 for -q
    // would prove nothing.
    EXPECT_GT(bells({}), 0);
    EXPECT_EQ(bells({"-q"}), 0);
}

} // namespace
