/*
 * Fills the thirteen tape rows and checks what the next input does. The page turns when that next
 * line is entered, not when the thirteenth line is written: until then the full page stays up with
 * a changed prompt and an alert tone. The tests after the first append one more input to the same
 * key script, so they differ just in what follows the page turn: a calculation, a fault, an empty
 * line, help or print. Those that write no tape line share one check of the fresh page.
 */
#include "CalculatorFixture.h"

#include <string>

using namespace Golden;

namespace {

using CalculatorFullPageTest = CalculatorTest;

// Thirteen calculations fill rows 5 to 17; their total is 120.
constexpr const char* thirteenLines =
    "1{Enter}2{Enter}3{Enter}4{Enter}5{Enter}6{Enter}7{Enter}8{Enter}9{Enter}10{Enter}11{Enter}12{Enter}6*7{Enter}";

TEST_F(CalculatorFullPageTest, PromptOfAFullPageIsWhiteOnRed)
{
    // 1 to 12 add up to 78, and 6*7 brings the total to 120.
    run(thirteenLines);

    // Operands are right-aligned to end in column 43 and numbers in column 61, so "1+" starts in
    // 42 but "10+" in 41. The prompt stands two rows below the last line, on 19, with the total
    // under it.
    EXPECT_TRUE(textIs(mainPage(), mainFrameText({
                                       {5, row({{17, "Calculation:"}, {42, "1+"}, {55, "1.00000"}, {68, rule(13)}})},
                                       {6, row({{17, "Calculation:"}, {42, "2+"}, {55, "2.00000"}, {74, "0.000"}})},
                                       {7, row({{17, "Calculation:"}, {42, "3+"}, {55, "3.00000"}})},
                                       {8, row({{17, "Calculation:"}, {42, "4+"}, {55, "4.00000"}})},
                                       {9, row({{17, "Calculation:"}, {42, "5+"}, {55, "5.00000"}})},
                                       {10, row({{17, "Calculation:"}, {42, "6+"}, {55, "6.00000"}})},
                                       {11, row({{17, "Calculation:"}, {42, "7+"}, {55, "7.00000"}})},
                                       {12, row({{17, "Calculation:"}, {42, "8+"}, {55, "8.00000"}})},
                                       {13, row({{17, "Calculation:"}, {42, "9+"}, {55, "9.00000"}})},
                                       {14, row({{17, "Calculation:"}, {41, "10+"}, {54, "10.00000"}})},
                                       {15, row({{17, "Calculation:"}, {41, "11+"}, {54, "11.00000"}})},
                                       {16, row({{17, "Calculation:"}, {41, "12+"}, {54, "12.00000"}})},
                                       {17, row({{17, "Calculation:"}, {39, " 6* 7 =        42.00000"}})},
                                       {19, row({{12, "Next Calculation:"}, {49, rule(16)}})},
                                       {20, row({{53, "120.00000"}})},
                                   })));
    // Fits rows with a one-digit addition and nothing of the side panel; rows 5 and 6 are spelled
    // out below because the panel's 8/0 cells reach into them.
    const std::string plainLine = "1-3 7/0, 4-16 6/0, 17-29 2/0, 30-41 6/0, 42-43 10/0, 44-45 6/0, 46-67 4/0, 68-80 7/0";
    // Differs from plainLine just in the operand, which starts one column earlier.
    const std::string wideLine = "1-3 7/0, 4-16 6/0, 17-29 2/0, 30-40 6/0, 41-43 10/0, 44-45 6/0, 46-67 4/0, 68-80 7/0";
    // Row 18 is where the prompt stood after the twelfth line, now erased to blanks that keep
    // their colours. On row 19 the label is 15/4 instead of the 6/0 it has while the page has
    // room.
    EXPECT_TRUE(coloursAre(
        mainPage(),
        mainFrameColours(
            "7/0",
            {
                {5, "1-16 7/0, 17-29 2/0, 30-41 7/0, 42-43 10/0, 44-45 7/0, 46-61 4/0, 62-67 7/0, 68-80 8/0"},
                {6, "1-3 7/0, 4-16 6/0, 17-29 2/0, 30-41 6/0, 42-43 10/0, 44-45 6/0, 46-67 4/0, 68-78 8/0, 79-80 7/0"},
                {7, plainLine}, {8, plainLine}, {9, plainLine}, {10, plainLine}, {11, plainLine}, {12, plainLine},
                {13, plainLine}, {14, wideLine}, {15, wideLine}, {16, wideLine},
                {17, "1-3 7/0, 4-16 6/0, 17-29 2/0, 30-38 6/0, 39-43 14/0, 44-45 15/0, 46-67 4/0, 68-80 7/0"},
                {18, "1-3 7/0, 4-45 6/0, 46-67 4/0, 68-80 7/0"},
                {19, "1-11 7/0, 12-29 15/4, 30-44 7/0, 45-64 6/0, 65-80 7/0"},
                {20, "1-3 7/0, 4-30 14/0, 31-45 7/0, 46-61 14/0, 62-80 7/0"},
            }),
        "7/0"));
    EXPECT_EQ(tonesHeard(), std::vector<int>{alertTone});
    // One past the last tape row: 5 + 13.
    EXPECT_EQ(state.calcRow, 18);
    EXPECT_EQ(state.runningTotal, 120);
}

// The next line starts a fresh page, blanked in the yellow the line was typed in;
// the panel lists the page just finished with its total, and the tape's total
// carries on.
TEST_F(CalculatorFullPageTest, NextLineGoesToAFreshPage)
{
    // One operand must be a std::string, since two character pointers cannot be joined with +.
    run(std::string(thirteenLines) + "7{Enter}");

    // The panel shows the finished page's entries on the rows they had on the tape, 5 to 17, with
    // that page's total on row 20 to three decimals. The running total on row 8 is 120 + 7 = 127.
    EXPECT_TRUE(textIs(mainPage(), mainFrameText({
                                       {5, row({{17, "Calculation:"}, {42, "7+"}, {55, "7.00000"}, {68, "1+"}})},
                                       {6, row({{68, "2+"}})},
                                       {7, row({{12, "Next Calculation:"}, {49, rule(16)}, {68, "3+"}})},
                                       {8, row({{53, "127.00000"}, {68, "4+"}})},
                                       {9, row({{68, "5+"}})},
                                       {10, row({{68, "6+"}})},
                                       {11, row({{68, "7+"}})},
                                       {12, row({{68, "8+"}})},
                                       {13, row({{68, "9+"}})},
                                       {14, row({{68, "10+"}})},
                                       {15, row({{68, "11+"}})},
                                       {16, row({{68, "12+"}})},
                                       {17, row({{68, " 6* 7"}})},
                                       {19, row({{68, rule(13)}})},
                                       {20, row({{72, "120.000"}})},
                                   })));
    // Panel columns 68-78 keep their 8/0 while the cells around them take the new blank colour.
    // Row 19 needs its own entry because the rule there reaches column 80.
    const std::string panelEntry = "1-67 14/0, 68-78 8/0, 79-80 14/0";
    EXPECT_TRUE(coloursAre(
        mainPage(),
        mainFrameColours(
            "14/0",
            {
                {1, panelEntry}, {2, panelEntry}, {4, panelEntry},
                {5, "1-16 14/0, 17-29 2/0, 30-41 14/0, 42-43 10/0, 44-45 14/0, 46-61 4/0, 62-67 14/0, 68-78 8/0, 79-80 14/0"},
                {6, "1-3 14/0, 4-44 6/0, 45-45 14/0, 46-67 4/0, 68-78 8/0, 79-80 14/0"},
                {7, "1-11 14/0, 12-29 6/0, 30-44 14/0, 45-64 6/0, 65-67 14/0, 68-78 8/0, 79-80 14/0"},
                {8, panelEntry}, {9, panelEntry}, {10, panelEntry}, {11, panelEntry}, {12, panelEntry},
                {13, panelEntry}, {14, panelEntry}, {15, panelEntry}, {16, panelEntry}, {17, panelEntry},
                {18, panelEntry},
                {19, "1-67 14/0, 68-80 8/0"},
                {20, panelEntry},
            }),
        "14/0"));
    // The alert belongs to the prompt of the full page; turning the page adds no tone.
    EXPECT_EQ(tonesHeard(), std::vector<int>{alertTone});
    // The row count went back to 5 for the fresh page and moved on by one line.
    EXPECT_EQ(state.calcRow, 6);
    EXPECT_EQ(state.runningTotal, 127);
    // The new page reuses the history from row 5, so "1+" has been replaced here.
    EXPECT_EQ(state.history[5], "7+");
}

// The prompt of a full page does not reset the result: a faulting division keeps 42.
TEST_F(CalculatorFullPageTest, FirstLineOfAFreshPageKeepsTheResult)
{
    run(std::string(thirteenLines) + "5/0{Enter}");

    // The operand's 7/0 is a run of its own here, because the blanks beside it are 14/0.
    EXPECT_TRUE(rowsAre(
        mainPage(), {{5, row({{17, "Calculation:"}, {39, " 5/ 0 =        42.00000"}, {68, "1+"}})}},
        {{5, "1-16 14/0, 17-29 2/0, 30-38 14/0, 39-43 7/0, 44-45 15/0, 46-61 4/0, 62-67 14/0, 68-78 8/0, 79-80 14/0"}}));
    // The order counts: the alert sounds at the full page's prompt, before the faulting line is
    // typed.
    EXPECT_EQ((tonesHeard()), (std::vector<int>{alertTone, faultTone}));
    // The kept 42 is added once more: 120 + 42 = 162.
    EXPECT_EQ(state.runningTotal, 162);
}

// A fresh page with the prompt back on row 6 and the panel's first entries beside it.
testing::AssertionResult freshPagePromptOnRow6(const Console::Page& page)
{
    // Compares four rows and no colours. The prompt is one row below the next free tape row, 5,
    // and the old total appears twice: under the prompt and at the foot of the panel.
    return rowsAre(page,
                   {
                       {5, row({{68, "1+"}})},
                       {6, row({{12, "Next Calculation:"}, {49, rule(16)}, {68, "2+"}})},
                       {7, row({{53, "120.00000"}, {68, "3+"}})},
                       {20, row({{72, "120.000"}})},
                   },
                   {});
}

TEST_F(CalculatorFullPageTest, EmptyLineOnAFullPageOnlyStartsAFreshPage)
{
    run(std::string(thirteenLines) + "{Enter}");

    EXPECT_TRUE(freshPagePromptOnRow6(mainPage()));
    EXPECT_EQ(tonesHeard(), std::vector<int>{alertTone});
    // At the prompt of a page with room an empty line would arm the exit; here it is used up by
    // the page turn.
    EXPECT_FALSE(state.exitArmed);
    EXPECT_EQ(state.calcRow, 5);
}

TEST_F(CalculatorFullPageTest, HelpOnAFullPageReturnsToTheFreshPage)
{
    // {Look} keeps a copy of the screen while the help waits at its continue prompt; the last
    // {Enter} leaves the help.
    run(std::string(thirteenLines) + ".{Enter}{Look}{Enter}");

    // An ASSERT, because looks[0] below must exist.
    ASSERT_EQ(keyboard.looks.size(), 1U);
    EXPECT_EQ(keyboard.looks[0].shownPage, 1);
    EXPECT_EQ(Console::screen().shownPage, 0);
    EXPECT_TRUE(freshPagePromptOnRow6(mainPage()));
    EXPECT_EQ(state.calcRow, 5);
}

TEST_F(CalculatorFullPageTest, PrintOnAFullPagePrintsTheFreshPage)
{
    run(std::string(thirteenLines) + "/{Enter}");

    ASSERT_EQ(printedPages().size(), 1U);
    // The copy already holds the panel entries, so the page was turned before printing. The notice
    // stands on row 6 in place of the prompt, which is back there afterwards.
    EXPECT_TRUE(rowsAre(printedPages()[0], {{5, row({{68, "1+"}})}, {6, row({{12, "Printing!"}, {68, "2+"}})}},
                        {{6, "1-3 14/0, 4-11 6/0, 12-20 21/0, 21-44 6/0, 45-45 14/0, 46-67 4/0, 68-78 8/0, 79-80 14/0"}}));
    EXPECT_TRUE(freshPagePromptOnRow6(mainPage()));
}

} // namespace
