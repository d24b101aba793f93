/*
 * Types lines into the calculator and checks what each leaves on the tape, in the running total
 * and in the row for the next calculation. Accepted lines are table cases that share one test
 * body; a case may type earlier lines first, and then only its last one is compared on screen.
 * Refused lines have their own test, which checks the opposite: one alert sounds, and the tape,
 * total and history stay as they were at start-up.
 */
#include "CalculatorFixture.h"

#include <ostream>
#include <string>

using namespace Golden;

namespace {

struct TapeLine {
    // Without the closing {Enter}, which the test adds. An {Enter} inside separates lines:
    // "6*7{Enter}5#" puts 6*7 on row 5, so the line under test lands on row 6.
    const char* keys;
    int tapeRow;
    // The calculation ends in column 43 whatever its length, so its start column varies: " 0+ 5"
    // has 5 characters and starts in 39, " 1000+ 1" has 8 and starts in 36.
    std::string text;
    // The run ending in column 43 shows the operator: 10/0 for +, 13/0 for - and 14/0 for *. With
    // / it is 7/0, the same as the blanks before it, so the two join into the single run 30-43.
    std::string colours;
    // Compared exactly, without a tolerance, so a new case needs a total that a float holds
    // exactly, as 1.5 is.
    float total;

    // Lets GoogleTest name a failing case by its keys. As a friend defined in the class, it is
    // found through the argument's type.
    friend std::ostream& operator<<(std::ostream& out, const TapeLine& line) { return out << line.keys; }
};

class CalculatorTapeLineTest : public CalculatorTest, public testing::WithParamInterface<TapeLine> {};

TEST_P(CalculatorTapeLineTest, WritesTheLineInTheOperatorsColours)
{
    const TapeLine& line = GetParam();
    run(std::string(line.keys) + "{Enter}");

    EXPECT_TRUE(rowsAre(mainPage(), {{line.tapeRow, line.text}}, {{line.tapeRow, line.colours}}));
    // The total covers earlier lines of the script as well: after "6*7{Enter}5#" it is still 42,
    // because the second line adds nothing.
    EXPECT_EQ(state.runningTotal, line.total);
    EXPECT_EQ(state.calcRow, line.tapeRow + 1);
    EXPECT_TRUE(tonesHeard().empty());
}

// Row 5 keeps the panel's rule in columns 68 to 80; a later row was the prompt row
// before and is blanked in 6 and 4, with the panel's total or nothing at its end.
INSTANTIATE_TEST_SUITE_P(
    Lines, CalculatorTapeLineTest,
    testing::Values(
        TapeLine{"5", 5, row({{17, "Calculation:"}, {42, "5+"}, {55, "5.00000"}, {68, rule(13)}}),
                 "1-16 7/0, 17-29 2/0, 30-41 7/0, 42-43 10/0, 44-45 7/0, 46-61 4/0, 62-67 7/0, 68-80 8/0", 5},
        TapeLine{"5-", 5, row({{17, "Calculation:"}, {39, " 0- 5 =        -5.00000"}, {68, rule(13)}}),
                 "1-16 7/0, 17-29 2/0, 30-38 7/0, 39-43 13/0, 44-61 15/0, 62-67 7/0, 68-80 8/0", -5},
        TapeLine{"*5", 5, row({{17, "Calculation:"}, {39, " 0* 5 =         0.00000"}, {68, rule(13)}}),
                 "1-16 7/0, 17-29 2/0, 30-38 7/0, 39-43 14/0, 44-45 15/0, 46-61 4/0, 62-67 7/0, 68-80 8/0", 0},
        TapeLine{"5*", 5, row({{17, "Calculation:"}, {39, " 5* 0 =         0.00000"}, {68, rule(13)}}),
                 "1-16 7/0, 17-29 2/0, 30-38 7/0, 39-43 14/0, 44-45 15/0, 46-61 4/0, 62-67 7/0, 68-80 8/0", 0},
        TapeLine{"+5", 5, row({{17, "Calculation:"}, {39, " 0+ 5 =         5.00000"}, {68, rule(13)}}),
                 "1-16 7/0, 17-29 2/0, 30-38 7/0, 39-43 10/0, 44-45 15/0, 46-61 4/0, 62-67 7/0, 68-80 8/0", 5},
        TapeLine{"6/4", 5, row({{17, "Calculation:"}, {39, " 6/ 4 =         1.50000"}, {68, rule(13)}}),
                 "1-16 7/0, 17-29 2/0, 30-43 7/0, 44-45 15/0, 46-61 4/0, 62-67 7/0, 68-80 8/0", 1.5f},
        TapeLine{"2+3*4", 5, row({{17, "Calculation:"}, {39, " 2+ 3 =         5.00000"}, {68, rule(13)}}),
                 "1-16 7/0, 17-29 2/0, 30-38 7/0, 39-43 10/0, 44-45 15/0, 46-61 4/0, 62-67 7/0, 68-80 8/0", 5},
        TapeLine{"1 000+1", 5, row({{17, "Calculation:"}, {36, " 1000+ 1 =      1001.00000"}, {68, rule(13)}}),
                 "1-16 7/0, 17-29 2/0, 30-35 7/0, 36-43 10/0, 44-45 15/0, 46-61 4/0, 62-67 7/0, 68-80 8/0", 1001},
        // The line input takes off the blanks around a line and its double quotes.
        TapeLine{"  12+3  ", 5, row({{17, "Calculation:"}, {38, " 12+ 3 =        15.00000"}, {68, rule(13)}}),
                 "1-16 7/0, 17-29 2/0, 30-37 7/0, 38-43 10/0, 44-45 15/0, 46-61 4/0, 62-67 7/0, 68-80 8/0", 15},
        TapeLine{"\"12+3\"", 5, row({{17, "Calculation:"}, {38, " 12+ 3 =        15.00000"}, {68, rule(13)}}),
                 "1-16 7/0, 17-29 2/0, 30-37 7/0, 38-43 10/0, 44-45 15/0, 46-61 4/0, 62-67 7/0, 68-80 8/0", 15},
        // A line ending below "0" computes nothing: the result reset at the prompt,
        // the colours of the line before, no " = ".
        TapeLine{"6*7{Enter}5#", 6, row({{17, "Calculation:"}, {42, "5#"}, {55, "0.00000"}, {74, "0.000"}}),
                 "1-3 7/0, 4-16 6/0, 17-29 2/0, 30-41 6/0, 42-43 14/0, 44-45 6/0, 46-67 4/0, 68-78 8/0, 79-80 7/0", 42}));

class CalculatorRefusedLineTest : public CalculatorTest, public testing::WithParamInterface<const char*> {};

// A longer line with "/" at either end: the alert, the prompt row blanked and drawn
// again, nothing on the tape.
TEST_P(CalculatorRefusedLineTest, SoundsTheAlertAndWritesNothing)
{
    run(std::string(GetParam()) + "{Enter}");

    EXPECT_TRUE(rowsAre(mainPage(),
                        {
                            {5, row({{68, rule(13)}})},
                            {6, row({{12, "Next Calculation:"}, {49, rule(16)}, {74, "0.000"}})},
                            {7, row({{55, "0.00000"}})},
                        },
                        {
                            {5, "1-67 7/0, 68-80 8/0"},
                            {6, "1-3 7/0, 4-64 6/0, 65-67 4/0, 68-78 8/0, 79-80 7/0"},
                            {7, "1-45 7/0, 46-61 14/0, 62-80 7/0"},
                        }));
    // Comparing the whole list also rules out a second alert or an exit notice.
    EXPECT_EQ(tonesHeard(), std::vector<int>{alertTone});
    EXPECT_TRUE(printedPages().empty());
    // Still the start-up row, so the next accepted line will take row 5.
    EXPECT_EQ(state.calcRow, 5);
    EXPECT_EQ(state.runningTotal, 0);
    // History is indexed by tape row; an accepted first line would have left its text in entry 5.
    EXPECT_EQ(state.history[5], "");
}

INSTANTIATE_TEST_SUITE_P(Lines, CalculatorRefusedLineTest, testing::Values("/5", "5/"));

} // namespace
