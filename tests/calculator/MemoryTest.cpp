/*
 * Checks the memory register: storing a number or the total, clearing it, reading it into a
 * calculation and showing it in the MeM box. Tests that read the register fill it first with a
 * line of their own, which takes no tape row, so the calculation under test still lands on row 5.
 * Whether memory counts as occupied decides what "." and ".." mean: they store into an empty
 * register, while with a positive value there a number is refused and ".." becomes an operand
 * text.
 */
#include "CalculatorFixture.h"

#include <ostream>
#include <string>

using namespace Golden;

namespace {

using CalculatorMemoryTest = CalculatorTest;

struct MemoryBox {
    const char* keys;
    float memory;
    std::string row3;

    friend std::ostream& operator<<(std::ostream& out, const MemoryBox& box) { return out << box.keys; }
};

class CalculatorMemoryBoxTest : public CalculatorTest, public testing::WithParamInterface<MemoryBox> {};

// The memory commands write no tape line; the MeM box shows the register in
// light blue behind its label.
TEST_P(CalculatorMemoryBoxTest, ShowsTheRegister)
{
    const MemoryBox& box = GetParam();
    run(std::string(box.keys) + "{Enter}");

    EXPECT_TRUE(rowsAre(mainPage(), {{3, box.row3}}, {{3, "1-39 7/0, 40-45 1/0, 46-61 9/0, 62-67 7/0, 68-78 8/0, 79-80 7/0"}}));
    EXPECT_EQ(state.memory, box.memory);
    // calcRow is the next free tape row, 5 or 6 depending on whether the keys hold a calculation
    // first; an empty entry there shows that the command recorded nothing.
    EXPECT_EQ(state.history[static_cast<std::size_t>(state.calcRow)], "");
    EXPECT_TRUE(tonesHeard().empty());
}

// "5{Enter}.." copies the total 5, and ".." at the start copies a total of 0. "5-" subtracts 5
// from nothing, which is how the total, and then the register, becomes -5.
INSTANTIATE_TEST_SUITE_P(
    Commands, CalculatorMemoryBoxTest,
    testing::Values(MemoryBox{"456.", 456, row({{40, "MeM: »"}, {53, "456.00000"}, {68, "Prev. Input"}})},
                    MemoryBox{"5{Enter}..", 5, row({{40, "MeM: »"}, {55, "5.00000"}, {68, "Prev. Input"}})},
                    MemoryBox{"..", 0, row({{40, "MeM: »"}, {55, "0.00000"}, {68, "Prev. Input"}})},
                    MemoryBox{"456.{Enter}-", 0, row({{40, "MeM: »"}, {55, "0.00000"}, {68, "Prev. Input"}})},
                    MemoryBox{"5-{Enter}..", -5, row({{40, "MeM: »"}, {54, "-5.00000"}, {68, "Prev. Input"}})},
                    // A negative memory counts as empty.
                    MemoryBox{"5-{Enter}..{Enter}456.", 456, row({{40, "MeM: »"}, {53, "456.00000"}, {68, "Prev. Input"}})}));

struct MemoryLine {
    // Typed after the line that fills the memory, and without the final Enter.
    const char* keys;
    std::string text;
    std::string colours;
    float total;
    // The colour left in state for the next " = ", not the one in the tested row. Reading memory
    // sets it to 9, and writing an " = " puts it back to 15.
    float equalsColor;

    friend std::ostream& operator<<(std::ostream& out, const MemoryLine& line) { return out << line.keys; }
};

class CalculatorMemoryOperandTest : public CalculatorTest, public testing::WithParamInterface<MemoryLine> {};

// With 456 in memory a "." beside an operator stands for it, and the " = " of
// such a line is light blue.
TEST_P(CalculatorMemoryOperandTest, ReadsTheRegisterIntoTheLine)
{
    const MemoryLine& line = GetParam();
    // The stored 456 must come first: with an empty register ".." would copy the total instead.
    run("456.{Enter}" + std::string(line.keys) + "{Enter}");

    EXPECT_TRUE(rowsAre(mainPage(), {{5, line.text}}, {{5, line.colours}}));
    EXPECT_EQ(state.runningTotal, line.total);
    EXPECT_EQ(state.memory, 456);
    EXPECT_EQ(state.equalsColor, line.equalsColor);
    EXPECT_TRUE(tonesHeard().empty());
}

// 1234 + 456 = 1690 and 456 - 6 = 450. A subtraction differs in two colours: its operands are 13
// and its result is 15 instead of 4. The last case writes no " = ", so its colour stays at 9.
INSTANTIATE_TEST_SUITE_P(
    Lines, CalculatorMemoryOperandTest,
    testing::Values(
        MemoryLine{"1234+.", row({{17, "Calculation:"}, {34, " 1234+ 456 =      1690.00000"}, {68, rule(13)}}),
                   "1-16 7/0, 17-29 2/0, 30-33 7/0, 34-43 10/0, 44-45 9/0, 46-61 4/0, 62-67 7/0, 68-80 8/0", 1690, 15},
        MemoryLine{".-6", row({{17, "Calculation:"}, {37, " 456- 6 =       450.00000"}, {68, rule(13)}}),
                   "1-16 7/0, 17-29 2/0, 30-36 7/0, 37-43 13/0, 44-45 9/0, 46-61 15/0, 62-67 7/0, 68-80 8/0", 450, 15},
        // ".." is rewritten twice into the memory's text twice over: one plain number,
        // and the light blue stays for the next " = ".
        MemoryLine{"..", row({{17, "Calculation:"}, {35, " 456 456+"}, {50, "456456.00000"}, {68, rule(13)}}),
                   "1-16 7/0, 17-29 2/0, 30-34 7/0, 35-43 10/0, 44-45 7/0, 46-61 4/0, 62-67 7/0, 68-80 8/0", 456456, 9}));

class CalculatorExponentMemoryTest : public CalculatorTest, public testing::WithParamInterface<MemoryLine> {};

// 12345678 stands in the line as " 1.234568E+07": the sign of its exponent is part
// of the operand, never the line's operator. A typed exponent is read as before.
TEST_P(CalculatorExponentMemoryTest, KeepsTheMemoryTextWhole)
{
    const MemoryLine& line = GetParam();
    // 12345678 is below 2^24, so a float holds it exactly; rounding enters when it is turned into
    // text.
    run("12345678.{Enter}" + std::string(line.keys) + "{Enter}");

    EXPECT_TRUE(rowsAre(mainPage(), {{5, line.text}}, {{5, line.colours}}));
    EXPECT_EQ(state.runningTotal, line.total);
    // The register keeps its full value although the line worked with the rounded text.
    EXPECT_EQ(state.memory, 12345678);
    EXPECT_EQ(state.equalsColor, line.equalsColor);
    EXPECT_TRUE(tonesHeard().empty());
}

// The text has seven digits, so the line reckons with 12345680: adding 1 gives 12345681, not
// 12345679. In "1 ." the digits join to 11.234568E+07, which is 112345680. The typed "1E+5" is
// split at its plus into 1 + 5 = 6. A 16-character operand text starts in column 28 and covers the
// label's colon, hence "Calculation" without it.
INSTANTIATE_TEST_SUITE_P(
    Lines, CalculatorExponentMemoryTest,
    testing::Values(
        MemoryLine{".+1", row({{17, "Calculation"}, {28, " 1.234568E+07+ 1 =  12345681.00000"}, {68, rule(13)}}),
                   "1-16 7/0, 17-27 2/0, 28-43 10/0, 44-45 9/0, 46-61 4/0, 62-67 7/0, 68-80 8/0", 12345681, 15},
        MemoryLine{".-6", row({{17, "Calculation"}, {28, " 1.234568E+07- 6 =  12345674.00000"}, {68, rule(13)}}),
                   "1-16 7/0, 17-27 2/0, 28-43 13/0, 44-45 9/0, 46-61 15/0, 62-67 7/0, 68-80 8/0", 12345674, 15},
        MemoryLine{"2*.", row({{17, "Calculation"}, {28, " 2* 1.234568E+07 =  24691360.00000"}, {68, rule(13)}}),
                   "1-16 7/0, 17-27 2/0, 28-43 14/0, 44-45 9/0, 46-61 4/0, 62-67 7/0, 68-80 8/0", 24691360, 15},
        // Behind a number without an operator the memory's text joins it into one number.
        MemoryLine{"1 .", row({{17, "Calculation"}, {28, "1  1.234568E+07+"}, {47, "112345680.00000"}, {68, rule(13)}}),
                   "1-16 7/0, 17-27 2/0, 28-43 10/0, 44-45 7/0, 46-61 4/0, 62-67 7/0, 68-80 8/0", 112345680, 9},
        MemoryLine{"1E+5", row({{17, "Calculation:"}, {39, " 1+ 5 =         6.00000"}, {68, rule(13)}}),
                   "1-16 7/0, 17-29 2/0, 30-38 7/0, 39-43 10/0, 44-45 15/0, 46-61 4/0, 62-67 7/0, 68-80 8/0", 6, 15}));

TEST_F(CalculatorMemoryTest, EqualsAfterOccupiedMemoryCopyStaysLightBlue)
{
    // ".." on an occupied register writes the plain number 456456, which has no " = " to use up
    // the light blue; 2*3 then uses it. The total is 456456 + 6 = 456462.
    run("456.{Enter}..{Enter}2*3{Enter}");

    EXPECT_TRUE(rowsAre(mainPage(), {{6, row({{17, "Calculation:"}, {39, " 2* 3 =         6.00000"}, {74, "0.000"}})}},
                        {{6, "1-3 7/0, 4-16 6/0, 17-29 2/0, 30-38 6/0, 39-43 14/0, 44-45 9/0, 46-67 4/0, 68-78 8/0, 79-80 7/0"}}));
    EXPECT_EQ(state.runningTotal, 456462);
    EXPECT_EQ(state.equalsColor, 15);
}

TEST_F(CalculatorMemoryTest, NumberIntoOccupiedMemoryIsRefused)
{
    run("456.{Enter}1234.{Enter}");

    // A refusal sounds the alert tone, not the fault tone, and leaves both register and tape as
    // they were.
    EXPECT_EQ(tonesHeard(), std::vector<int>{alertTone});
    EXPECT_EQ(state.memory, 456);
    EXPECT_EQ(state.calcRow, 5);
    EXPECT_TRUE(rowsAre(mainPage(), {{5, row({{68, rule(13)}})}}, {{5, "1-67 7/0, 68-80 8/0"}}));
}

TEST_F(CalculatorMemoryTest, OccupiedMemoryIsShownOnRedraw)
{
    // "0" clears the screen and redraws it; the register survives and is written into its box
    // again.
    run("456.{Enter}0{Enter}");

    EXPECT_TRUE(rowsAre(mainPage(), {{3, row({{40, "MeM: »"}, {53, "456.00000"}, {68, "Prev. Input"}})}},
                        {{3, "1-39 4/0, 40-45 1/0, 46-61 9/0, 62-67 4/0, 68-78 8/0, 79-80 4/0"}}));
}

TEST_F(CalculatorMemoryTest, NegativeMemoryIsNotShownOnRedraw)
{
    run("5-{Enter}..{Enter}0{Enter}");

    // The clear command's redraw blanks the screen in the red of the blanked prompt row.
    EXPECT_TRUE(rowsAre(mainPage(), {{3, row({{40, "MeM: »"}, {68, "Prev. Input"}})}},
                        {{3, "1-39 4/0, 40-56 1/0, 57-67 4/0, 68-78 8/0, 79-80 4/0"}}));
    // The box holds just its label, but the value is still in the register: a redraw shows
    // positive values and does not reset others.
    EXPECT_EQ(state.memory, -5);
}

} // namespace
