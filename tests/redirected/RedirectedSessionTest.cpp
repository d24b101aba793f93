// Whole sessions through pipes: the typed lines go in, the screen in view at the
// end comes out as text.
#include "ProgramRun.h"

#include <gtest/gtest.h>

namespace {

using ProgramRun::endedNormally;
using ProgramRun::mainScreen;
using ProgramRun::run;

// Ruler:         1         2         3         4         5         6         7         8
//       12345678901234567890123456789012345678901234567890123456789012345678901234567890

TEST(Redirected, TypedLinesGoOnTheTape)
{
    const auto result = run({}, "12*3\n5\n");
    ASSERT_TRUE(endedNormally(result));
    // The total is 36 + 5 = 41. Below the tape one row stays free before the prompt: two entries
    // in rows 5 and 6 put it in row 8 and the total in row 9.
    EXPECT_EQ(result.output, mainScreen({
        {5, "                Calculation:          12* 3 =        36.00000      ─────────────"},
        {6, "                Calculation:             5+           5.00000            0.000"},
        {8, "           Next Calculation:                    ────────────────"},
        {9, "                                                     41.00000"},
    }));
}

TEST(Redirected, TheCommandLineIsTheFirstCalculation)
{
    // The input is empty, so the one entry can only come from the argument, and the end of input
    // then ends the program.
    const auto result = run({"12*3"}, "");
    ASSERT_TRUE(endedNormally(result));
    EXPECT_EQ(result.output, mainScreen({
        {5, "                Calculation:          12* 3 =        36.00000      ─────────────"},
        {6, "                                                                         0.000"},
        {7, "           Next Calculation:                    ────────────────"},
        {8, "                                                     36.00000"},
    }));
}

// The farewell is in view only while its pause runs: what stays is the tape before it.
TEST(Redirected, TwoEmptyLinesLeaveThePageBeforeTheFarewell)
{
    // The first empty line brings up the exit notice in row 20, the second one leaves. The notice
    // therefore belongs to the expected page.
    const auto result = run({}, "12*3\n\n\n");
    ASSERT_TRUE(endedNormally(result));
    EXPECT_EQ(result.output, mainScreen({
        {5, "                Calculation:          12* 3 =        36.00000      ─────────────"},
        {6, "                                                                         0.000"},
        {7, "           Next Calculation:                    ────────────────"},
        {8, "                                                     36.00000"},
        {20, "   Press return again to Exit"},
    }));
}

// As line tools take it: the last line counts without its line end.
TEST(Redirected, TheEndOfInputTakesALastLineWithoutItsLineEnd)
{
    const auto result = run({}, "12*3\n7+");
    ASSERT_TRUE(endedNormally(result));
    // The end of input acts as Enter on "7+". The missing operand counts as 0, so the entry is 7
    // and the total 36 + 7 = 43.
    EXPECT_EQ(result.output, mainScreen({
        {5, "                Calculation:          12* 3 =        36.00000      ─────────────"},
        {6, "                Calculation:           7+ 0 =         7.00000            0.000"},
        {8, "           Next Calculation:                    ────────────────"},
        {9, "                                                     43.00000"},
    }));
    // The same with a plain number: 1 + 2 = 3. The total stands in row 9 of the screen, which is
    // index 8 here.
    const auto sum = run({}, "1\n2");
    ASSERT_TRUE(endedNormally(sum));
    EXPECT_EQ(ProgramRun::lines(sum.output).at(8), "                                                      3.00000");
}

// Redirected, a break waits for no key; what was typed after it is never taken.
TEST(Redirected, CtrlCEndsTheProgramAfterBreak)
{
    // The literal is split after \x03 because a hexadecimal escape takes all the digits that
    // follow: "\x035" would be the single character "5" and no Ctrl+C.
    const auto result = run({}, "12\x03" "5\n");
    ASSERT_TRUE(endedNormally(result));
    // The interrupted 12 never becomes an entry: it stays at the prompt with the break mark behind
    // it, and the total is 0. Had the 5 been taken, it would show as a tape row.
    EXPECT_EQ(result.output, mainScreen({
        {5, "                                                                   ─────────────"},
        {6, "           Next Calculation:12*Break*           ────────────────         0.000"},
        {7, "                                                      0.00000"},
    }));
}

TEST(Redirected, Utf8InputIsCodePage437)
{
    // "±" is a character of the page; "€" has none: it rings the bell and is dropped.
    const auto result = run({}, "\xc2\xb1\n1\xe2\x82\xac" "2\n");
    ASSERT_TRUE(endedNormally(result));
    // The two bytes of "±" take up one column and count as 0. The second line loses the three
    // bytes of "€" between its digits and becomes 12, which is also the total.
    EXPECT_EQ(result.output, mainScreen({
        {5, "                Calculation:             ±+           0.00000      ─────────────"},
        {6, "                Calculation:            12+          12.00000            0.000"},
        {8, "           Next Calculation:                    ────────────────"},
        {9, "                                                     12.00000"},
    }));
}

TEST(Redirected, WritesThePageInView)
{
    // The dot opens the help page and the input ends there, so it is this page that must come out
    // and not the tape.
    const auto result = run({}, ".\n");
    ASSERT_TRUE(endedNormally(result));
    const auto rows = ProgramRun::lines(result.output);
    // A full screen is required before single rows are read, as rows[23], the screen's row 24,
    // would otherwise lie outside the vector.
    ASSERT_EQ(rows.size(), 25u) << result.output;
    EXPECT_EQ(rows[0], "± Tallyrex ±  VER. 1.23          COMMAND EXAMPLES:");
    EXPECT_EQ(rows[23], "Press <rtn> to Continue");
}

TEST(Redirected, AReaderThatHasGoneIsNoFailure)
{
    // Writing to a pipe without a reader raises SIGPIPE or fails with EPIPE. Neither may show in
    // how the program ends, unlike a full device, which must give status 1.
    const auto result = run({"12*3"}, "", {.outputReaderGone = true});
    EXPECT_TRUE(endedNormally(result));
}

TEST(Redirected, Version)
{
    const auto result = run({"--version"}, "");
    ASSERT_TRUE(endedNormally(result));
    // The whole output is compared, so nothing may be drawn before or after the line.
    EXPECT_EQ(result.output, "Tallyrex 1.23\n");
}

TEST(Redirected, Help)
{
    const auto result = run({"--help"}, "");
    ASSERT_TRUE(endedNormally(result));
    const auto rows = ProgramRun::lines(result.output);
    ASSERT_FALSE(rows.empty());
    EXPECT_EQ(rows[0], "Usage: tallyrex [OPTION]... [CALCULATION]");
    EXPECT_NE(result.output.find("--help"), std::string::npos);
    EXPECT_NE(result.output.find("--version"), std::string::npos);
    // This text is part of the main screen's title row, so its absence shows that no page was
    // written along with the help.
    EXPECT_EQ(result.output.find("VER. 1.23"), std::string::npos); // the screen is not drawn
}

} // namespace
