#include "CalculatorFixture.h"

#include <string>

using namespace Golden;

namespace {

using CalculatorPromptTest = CalculatorTest;

TEST_F(CalculatorPromptTest, NoticeIsRemovedByALineAndShownAgain)
{
    const bool endedItself = run("{Enter}{Look}5{Enter}{Look}{Enter}");

    ASSERT_EQ(keyboard.looks.size(), 2U);
    const Console::Page& afterEmptyLine = keyboard.looks[0].pages[0];
    EXPECT_TRUE(rowsAre(afterEmptyLine,
                        {{6, row({{12, "Next Calculation:"}, {49, rule(16)}, {74, "0.000"}})},
                         {20, row({{4, "Press return again to Exit"}})}},
                        {{20, "1-3 7/0, 4-30 15/0, 31-80 7/0"}}));
    // The line blanks the notice in the colour it was typed in.
    EXPECT_TRUE(rowsAre(keyboard.looks[1].pages[0], {{20, ""}}, {{20, "1-3 7/0, 4-30 14/0, 31-80 7/0"}}));
    EXPECT_TRUE(rowsAre(mainPage(), {{20, row({{4, "Press return again to Exit"}})}}, {{20, "1-3 7/0, 4-30 15/0, 31-80 7/0"}}));
    EXPECT_EQ((tonesHeard()), (std::vector<int>{exitNoticeTone, exitNoticeTone}));
    EXPECT_FALSE(endedItself);
    EXPECT_TRUE(state.exitArmed);
    EXPECT_EQ(state.runningTotal, 5);
}

TEST_F(CalculatorPromptTest, SecondEmptyLineSaysFarewell)
{
    const bool endedItself = run("{Enter}{Enter}");

    EXPECT_TRUE(endedItself);
    // The screen is cleared in the yellow of the typed line.
    EXPECT_TRUE(textIs(mainPage(), {{2, row({{1, "     Thanks for using ± Tallyrex ±"}})}}));
    EXPECT_TRUE(coloursAre(mainPage(), {{2, "1-22 12/0, 23-80 14/0"}}, "14/0"));
    EXPECT_EQ(tonesHeard(), std::vector<int>{exitNoticeTone});
    ASSERT_FALSE(sink.changes.empty());
    EXPECT_EQ(sink.changes.back().divisor, quiet);
    EXPECT_EQ(display.restores, 1);
}

// A line of 15 characters brings the prompt back without a word, over what was
// typed; one of 14 is taken.
TEST_F(CalculatorPromptTest, LineOfFifteenCharactersIsAskedAgain)
{
    run("1000000+1000000{Enter}");

    EXPECT_TRUE(rowsAre(mainPage(),
                        {
                            {5, row({{68, rule(13)}})},
                            {6, row({{12, "Next Calculation:"}, {30, "000000+1000000"}, {49, rule(16)}, {74, "0.000"}})},
                        },
                        {{6, "1-11 7/0, 12-29 6/0, 30-43 14/0, 44-44 7/0, 45-64 6/0, 65-67 7/0, 68-78 8/0, 79-80 7/0"}}));
    EXPECT_EQ(state.calcRow, 5);
    EXPECT_EQ(state.inputLine, "1000000+1000000");
    EXPECT_TRUE(tonesHeard().empty());
}

TEST_F(CalculatorPromptTest, LineOfFourteenCharactersIsTaken)
{
    run("1000000+1000000{Enter}1000000+100000{Enter}");

    // The 16-character tape text covers the end of the label.
    EXPECT_TRUE(rowsAre(mainPage(),
                        {{5, row({{17, "Calculation"}, {28, " 1000000+ 100000 =   1100000.00000"}, {68, rule(13)}})},
                         {6, row({{74, "0.000"}})}},
                        {{5, "1-16 7/0, 17-27 2/0, 28-43 10/0, 44-45 15/0, 46-61 4/0, 62-67 7/0, 68-80 8/0"}}));
    EXPECT_EQ(state.runningTotal, 1100000);
    EXPECT_EQ(state.calcRow, 6);
}

// The line input refuses a comma on row 6 with "Redo from start" on row 8 and
// reads the next line from row 9; the calculator takes that line as usual.
TEST_F(CalculatorPromptTest, CommaIsRefusedByTheLineInput)
{
    run("1,5{Enter}5{Enter}");

    EXPECT_TRUE(rowsAre(mainPage(),
                        {
                            {5, row({{17, "Calculation:"}, {42, "5+"}, {55, "5.00000"}, {68, rule(13)}})},
                            {6, row({{74, "0.000"}})},
                            {7, row({{12, "Next Calculation:"}, {49, rule(16)}})},
                            {8, row({{1, "Redo from start"}, {55, "5.00000"}})},
                            {9, row({{1, "5"}})},
                        },
                        {
                            {8, "1-15 14/0, 16-45 7/0, 46-61 14/0, 62-80 7/0"},
                            {9, "1-1 14/0, 2-80 7/0"},
                        }));
    EXPECT_EQ(state.runningTotal, 5);
    EXPECT_EQ(state.calcRow, 6);
    EXPECT_TRUE(tonesHeard().empty());
}

class CalculatorLineEndTest : public CalculatorTest, public testing::WithParamInterface<std::string> {};

const std::string fullRowLine = "1," + std::string(50, '2');

// The typed text starts in column 29, so 52 typed characters end in column 80.
// However the line came to end there, its line end leaves no blank row, and
// "Redo from start" stands on row 8 as for any refused line typed on row 6.
TEST_P(CalculatorLineEndTest, LineEndingInColumn80EndsTheSameAfterAnyEdit)
{
    run(GetParam() + "{Enter}{Look}");

    ASSERT_EQ(keyboard.looks.size(), 1U);
    const Console::Page& page = keyboard.looks[0].pages[0];
    EXPECT_TRUE(rowsAre(page,
                        {
                            {6, row({{12, "Next Calculation:"}, {29, fullRowLine}})},
                            {7, row({{55, "0.00000"}})},
                            {8, "Redo from start"},
                            {9, ""},
                        },
                        {
                            {6, "1-11 7/0, 12-28 6/0, 29-80 14/0"},
                            {8, "1-15 14/0, 16-80 7/0"},
                            {9, "1-80 7/0"},
                        }));
    EXPECT_EQ(page.cursorRow, 9);
    EXPECT_EQ(page.cursorColumn, 1);
}

INSTANTIATE_TEST_SUITE_P(Edits, CalculatorLineEndTest,
                         testing::Values(fullRowLine, fullRowLine + "9{Backspace}",
                                         fullRowLine + "99{Left}{Left}{Del}{Del}",
                                         fullRowLine + "999{Left}{Left}{Left}{Ctrl+End}",
                                         fullRowLine + "12345{Home}{Esc}" + fullRowLine));

// "*Break*" is written behind the typed text like any text: where it no longer
// fits on the row, it moves whole to the next one.
TEST_F(CalculatorPromptTest, BreakMarkFillingTheRowStaysOnIt)
{
    const std::string typed(45, '1');
    run(typed + "{^C}");

    EXPECT_TRUE(rowsAre(mainPage(),
                        {{6, row({{12, "Next Calculation:"}, {29, typed + "*Break*"}})},
                         {7, row({{1, "Hit any key to return to system"}, {55, "0.00000"}})}},
                        {{6, "1-11 7/0, 12-28 6/0, 29-80 14/0"}}));
}

TEST_F(CalculatorPromptTest, BreakMarkThatDoesNotFitMovesWholeToTheNextRow)
{
    const std::string typed(46, '1');
    run(typed + "{^C}");

    EXPECT_TRUE(rowsAre(mainPage(),
                        {{6, row({{12, "Next Calculation:"}, {29, typed}, {75, ".000"}})},
                         {7, row({{1, "*Break*"}, {55, "0.00000"}})},
                         {8, "Hit any key to return to system"}},
                        {{6, "1-11 7/0, 12-28 6/0, 29-74 14/0, 75-78 8/0, 79-80 7/0"},
                         {7, "1-7 14/0, 8-45 7/0, 46-61 14/0, 62-80 7/0"},
                         {8, "1-31 14/0, 32-80 7/0"}}));
}

} // namespace
