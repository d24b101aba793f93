#include "CalculatorFixture.h"

using namespace Golden;

namespace {

using CalculatorTypicalLineTest = CalculatorTest;

class CalculatorStartUpTest : public CalculatorTest, public testing::WithParamInterface<const char*> {};

// An empty command line and the clear command "0" on it start the same way:
// an empty tape with the total 0, the panel's rule and total, the prompt on row 6.
TEST_P(CalculatorStartUpTest, ShowsTheMainScreenWithAnEmptyTape)
{
    run("", GetParam());

    EXPECT_TRUE(textIs(mainPage(), mainFrameText({
                                       {5, row({{68, rule(13)}})},
                                       {6, row({{12, "Next Calculation:"}, {49, rule(16)}, {74, "0.000"}})},
                                       {7, row({{55, "0.00000"}})},
                                   })));
    EXPECT_TRUE(coloursAre(mainPage(),
                           mainFrameColours("7/0",
                                            {
                                                {5, "1-67 7/0, 68-80 8/0"},
                                                {6, "1-11 7/0, 12-29 6/0, 30-44 7/0, 45-64 6/0, 65-67 7/0, 68-78 8/0, 79-80 7/0"},
                                                {7, "1-45 7/0, 46-61 14/0, 62-80 7/0"},
                                            }),
                           "7/0"));
    EXPECT_EQ(mainPage().cursorRow, 6);
    EXPECT_EQ(mainPage().cursorColumn, 29);
    EXPECT_EQ(Console::screen().shownPage, 0);
    EXPECT_EQ(state.calcRow, 5);
    EXPECT_EQ(state.runningTotal, 0);
    EXPECT_TRUE(tonesHeard().empty());
}

INSTANTIATE_TEST_SUITE_P(CommandLines, CalculatorStartUpTest, testing::Values("", " 0"));

// Rows 5 to 8 after '12*3', as typed or from the command line: the tape line on
// row 5, the rule and the prompt on row 7, the total on row 8.
Rows typicalLineText()
{
    return mainFrameText({
        {5, row({{17, "Calculation:"}, {38, " 12* 3 =        36.00000"}, {68, rule(13)}})},
        {6, row({{74, "0.000"}})},
        {7, row({{12, "Next Calculation:"}, {49, rule(16)}})},
        {8, row({{54, "36.00000"}})},
    });
}

Rows typicalLineColours(const Rows& promptRowAndExitNotice)
{
    Rows colours = mainFrameColours(
        "7/0", {
                   {5, "1-16 7/0, 17-29 2/0, 30-37 7/0, 38-43 14/0, 44-45 15/0, 46-61 4/0, 62-67 7/0, 68-80 8/0"},
                   {7, "1-11 7/0, 12-29 6/0, 30-44 7/0, 45-64 6/0, 65-80 7/0"},
                   {8, "1-45 7/0, 46-61 14/0, 62-80 7/0"},
               });
    for (const auto& [r, runs] : promptRowAndExitNotice) {
        colours[r] = runs;
    }
    return colours;
}

TEST_F(CalculatorTypicalLineTest, TypicalLineIsWrittenToTheCell)
{
    run("12*3{Enter}");

    EXPECT_TRUE(textIs(mainPage(), typicalLineText()));
    // Row 6 is the blanked prompt row, the rule's first blank left in column 45;
    // the exit notice's row was blanked in the typing colour.
    EXPECT_TRUE(coloursAre(mainPage(),
                           typicalLineColours({
                               {6, "1-3 7/0, 4-45 6/0, 46-67 4/0, 68-78 8/0, 79-80 7/0"},
                               {20, "1-3 7/0, 4-30 14/0, 31-80 7/0"},
                           }),
                           "7/0"));
    EXPECT_EQ(mainPage().cursorRow, 7);
    EXPECT_EQ(mainPage().cursorColumn, 29);
    EXPECT_EQ(state.calcRow, 6);
    EXPECT_EQ(state.runningTotal, 36);
    EXPECT_EQ(state.history[5], " 12* 3");
    EXPECT_EQ(state.inputLine, " 12* 3");
    EXPECT_EQ(state.operandA, 12);
    EXPECT_EQ(state.operandB, 3);
    EXPECT_EQ(state.operatorText, "*");
    EXPECT_EQ(state.result, 36);
    EXPECT_TRUE(tonesHeard().empty());
}

TEST_F(CalculatorTypicalLineTest, CommandLineIsTheFirstCalculation)
{
    run("", " 12*3");

    EXPECT_TRUE(textIs(mainPage(), typicalLineText()));
    // No prompt stood on row 6 before it was blanked, and no line was typed.
    EXPECT_TRUE(coloursAre(mainPage(), typicalLineColours({{6, "1-3 7/0, 4-44 6/0, 45-45 7/0, 46-67 4/0, 68-78 8/0, 79-80 7/0"}}),
                           "7/0"));
    EXPECT_EQ(state.calcRow, 6);
    EXPECT_EQ(state.runningTotal, 36);
    EXPECT_EQ(state.history[5], " 12* 3");
}

} // namespace
