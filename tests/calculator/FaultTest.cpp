/*
 * Drives the calculator into faults and checks how it carries on afterwards. A test hands its
 * input to run(), then checks the rows it cares about, as text and colour runs, along with tones
 * or state. Faults confined to one tape line share a parameterised body; separate tests cover an
 * overflowing total, a memory number out of range and texts too long for their place on the tape.
 */
#include "CalculatorFixture.h"

#include <ostream>
#include <string>

using namespace Golden;

namespace {

using CalculatorFaultTest = CalculatorTest;

struct FaultLine {
    const char* keys;
    // The tape starts on row 5, so a case with one good line before the faulting one expects 6.
    int tapeRow;
    std::string text;
    // Column runs with foreground/background, such as 39-43 14/0; together they cover columns 1 to
    // 80.
    std::string colours;
    float total;

    // GoogleTest prints a parameter through this operator, so a failing case is named by its keys.
    friend std::ostream& operator<<(std::ostream& out, const FaultLine& line) { return out << line.keys; }
};

class CalculatorFaultLineTest : public CalculatorTest, public testing::WithParamInterface<FaultLine> {};

// One fault tone, and the line is written and totalled with what the faulting
// step left: the old operand, or the result 0 set at the prompt.
TEST_P(CalculatorFaultLineTest, SoundsTheFaultToneAndGoesOn)
{
    const FaultLine& line = GetParam();
    run(std::string(line.keys) + "{Enter}");

    EXPECT_TRUE(rowsAre(mainPage(), {{line.tapeRow, line.text}}, {{line.tapeRow, line.colours}}));
    EXPECT_EQ(tonesHeard(), std::vector<int>{faultTone});
    EXPECT_EQ(state.runningTotal, line.total);
    EXPECT_EQ(state.calcRow, line.tapeRow + 1);
}

// 1E39 is above the float limit of about 3.4E38. After 6*7 the left operand still holds 6, so
// 1E39*2 is worked out as 6*2 = 12 and the total is 42 + 12 = 54. Without an earlier line the
// value left is 0. The operand colour follows the operator (14 for *, 10 for +, 7 for /), so a
// division merges with the blanks before it into 30-43.
INSTANTIATE_TEST_SUITE_P(
    Lines, CalculatorFaultLineTest,
    testing::Values(
        FaultLine{"5/0", 5, row({{17, "Calculation:"}, {39, " 5/ 0 =         0.00000"}, {68, rule(13)}}),
                  "1-16 7/0, 17-29 2/0, 30-43 7/0, 44-45 15/0, 46-61 4/0, 62-67 7/0, 68-80 8/0", 0},
        FaultLine{"0/0", 5, row({{17, "Calculation:"}, {39, " 0/ 0 =         0.00000"}, {68, rule(13)}}),
                  "1-16 7/0, 17-29 2/0, 30-43 7/0, 44-45 15/0, 46-61 4/0, 62-67 7/0, 68-80 8/0", 0},
        FaultLine{"6*7{Enter}1E39*2", 6, row({{17, "Calculation:"}, {39, " 6* 2 =        12.00000"}, {74, "0.000"}}),
                  "1-3 7/0, 4-16 6/0, 17-29 2/0, 30-38 6/0, 39-43 14/0, 44-45 15/0, 46-67 4/0, 68-78 8/0, 79-80 7/0", 54},
        FaultLine{"1E39", 5, row({{17, "Calculation:"}, {39, "1E39+"}, {55, "0.00000"}, {68, rule(13)}}),
                  "1-16 7/0, 17-29 2/0, 30-38 7/0, 39-43 10/0, 44-45 7/0, 46-61 4/0, 62-67 7/0, 68-80 8/0", 0},
        FaultLine{"2.5%*2", 5, row({{17, "Calculation:"}, {39, " 0* 2 =         0.00000"}, {68, rule(13)}}),
                  "1-16 7/0, 17-29 2/0, 30-38 7/0, 39-43 14/0, 44-45 15/0, 46-61 4/0, 62-67 7/0, 68-80 8/0", 0}));

TEST_F(CalculatorFaultTest, DivisionByZeroIsRecorded)
{
    run("5/0{Enter}");

    EXPECT_EQ(state.history[5], " 5/ 0");
    EXPECT_EQ(state.result, 0);
    EXPECT_TRUE(rowsAre(mainPage(), {{7, row({{12, "Next Calculation:"}, {49, rule(16)}})}}, {}));
}

TEST_F(CalculatorFaultTest, TotalThatWouldOverflowStays)
{
    // The sum would be 6E38, above the float limit: adding the second line to the total faults,
    // yet both lines reach the tape.
    run("3E38{Enter}3E38{Enter}");

    // These 21 characters run from column 46 to 66, five past the usual number field of 46-61.
    const std::string tooWide = "% 300000000.54978E+30";
    EXPECT_TRUE(rowsAre(
        mainPage(),
        {
            {5, row({{17, "Calculation:"}, {39, "3E38+"}, {46, tooWide}, {68, rule(13)}})},
            {6, row({{17, "Calculation:"}, {39, "3E38+"}, {46, tooWide}, {74, "0.000"}})},
            {7, ""},
            // The new rule covers the old total only to column 64.
            {8, row({{12, "Next Calculation:"}, {49, rule(16)}, {65, "30"}})},
            {9, row({{46, tooWide}})},
        },
        {
            {5, "1-16 7/0, 17-29 2/0, 30-38 7/0, 39-43 10/0, 44-45 7/0, 46-66 4/0, 67-67 7/0, 68-80 8/0"},
            {6, "1-3 7/0, 4-16 6/0, 17-29 2/0, 30-38 6/0, 39-43 10/0, 44-45 6/0, 46-67 4/0, 68-78 8/0, 79-80 7/0"},
            {7, "1-3 7/0, 4-45 6/0, 46-67 4/0, 68-80 7/0"},
            {8, "1-11 7/0, 12-29 6/0, 30-44 7/0, 45-64 6/0, 65-66 14/0, 67-80 7/0"},
            {9, "1-45 7/0, 46-66 14/0, 67-80 7/0"},
        }));
    EXPECT_EQ(tonesHeard(), std::vector<int>{faultTone});
    // The f suffix matters: the nearest float is about 3.0000000054978E38, as the tape shows, so a
    // double 3E38 would not compare equal.
    EXPECT_EQ(state.runningTotal, 3E38f);
}

TEST_F(CalculatorFaultTest, NumberBeyondRangeLeavesMemoryEmpty)
{
    // The final "." asks for the number to go into memory; no tape row is used, so calcRow stays
    // 5.
    run("4E38.{Enter}");

    EXPECT_TRUE(rowsAre(mainPage(), {{3, row({{40, "MeM: »"}, {55, "0.00000"}, {68, "Prev. Input"}})}},
                        {{3, "1-39 7/0, 40-45 1/0, 46-61 9/0, 62-67 7/0, 68-78 8/0, 79-80 7/0"}}));
    EXPECT_EQ(tonesHeard(), std::vector<int>{faultTone});
    EXPECT_EQ(state.memory, 0);
    EXPECT_EQ(state.calcRow, 5);
}

const std::string digits48 = "123456789012345678901234567890123456789012345678";

// The number does not fit, and its 49-character text cannot end in column 43:
// it is written from behind the label, over the result, up to column 78.
TEST_F(CalculatorFaultTest, LongCommandLineIsWrittenBehindTheLabel)
{
    run("", digits48);

    EXPECT_TRUE(rowsAre(mainPage(),
                        {
                            {5, row({{17, "Calculation: " + digits48 + "+"}, {79, rule(2)}})},
                            {6, row({{74, "0.000"}})},
                            {7, row({{12, "Next Calculation:"}, {49, rule(16)}})},
                            {8, row({{55, "0.00000"}})},
                        },
                        {
                            {5, "1-16 7/0, 17-29 2/0, 30-78 10/0, 79-80 8/0"},
                            {6, "1-3 7/0, 4-44 6/0, 45-45 7/0, 46-67 4/0, 68-78 8/0, 79-80 7/0"},
                        }));
    // One tone is for the number above the float range, the other for the text that does not fit;
    // a short number such as 1E39 gives just the first.
    EXPECT_EQ((tonesHeard()), (std::vector<int>{faultTone, faultTone}));
    EXPECT_EQ(state.history[5], digits48 + "+");
    EXPECT_EQ(state.calcRow, 6);
    EXPECT_EQ(state.runningTotal, 0);
}

// A text longer than the 51 cells behind the label starts on the next row.
TEST_F(CalculatorFaultTest, TooLongTapeTextGoesToTheNextRow)
{
    // With the "+" this makes 61 characters, ten more than columns 30 to 80 can hold.
    const std::string digits60 = digits48 + "901234567890";
    run("", digits60);

    EXPECT_TRUE(rowsAre(mainPage(),
                        {
                            {5, row({{17, "Calculation:"}, {55, "0.00000"}, {68, rule(13)}})},
                            {6, row({{1, digits60 + "+"}, {74, "0.000"}})},
                            {7, row({{12, "Next Calculation:"}, {49, rule(16)}})},
                        },
                        {
                            {5, "1-16 7/0, 17-29 2/0, 30-45 7/0, 46-61 4/0, 62-67 7/0, 68-80 8/0"},
                            {6, "1-61 10/0, 62-67 4/0, 68-78 8/0, 79-80 7/0"},
                        }));
    EXPECT_EQ((tonesHeard()), (std::vector<int>{faultTone, faultTone}));
    EXPECT_EQ(state.calcRow, 6);
}

} // namespace
