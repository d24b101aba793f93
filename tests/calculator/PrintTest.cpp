/*
 * Checks the print command "/": what the printed copy holds and that the calculator goes on as if
 * nothing had been entered. The fixture collects printed pages apart from the main page, so a copy
 * can be compared after the screen has moved on. Printing puts a notice over the prompt, takes the
 * copy and then writes the prompt back.
 */
#include "CalculatorFixture.h"

using namespace Golden;

namespace {

using CalculatorPrintTest = CalculatorTest;

// The printed copy is the start-up screen with the blinking notice where the
// prompt stood; the next line then goes where it would have gone.
TEST_F(CalculatorPrintTest, PrintsTheScreenWithTheNotice)
{
    run("/{Enter}12*3{Enter}");

    // An ASSERT, because the next line indexes the list.
    ASSERT_EQ(printedPages().size(), 1U);
    const Console::Page& printed = printedPages()[0];
    EXPECT_TRUE(textIs(printed, mainFrameText({
                                    {5, row({{68, rule(13)}})},
                                    {6, row({{12, "Printing!"}, {74, "0.000"}})},
                                    {7, row({{55, "0.00000"}})},
                                })));
    // The notice's 21 is colour 5 plus 16, which in text mode stands for blinking.
    EXPECT_TRUE(coloursAre(printed,
                           mainFrameColours("7/0",
                                            {
                                                {5, "1-67 7/0, 68-80 8/0"},
                                                {6, "1-3 7/0, 4-11 6/0, 12-20 21/0, 21-45 6/0, 46-67 4/0, 68-78 8/0, 79-80 7/0"},
                                                {7, "1-45 7/0, 46-61 14/0, 62-80 7/0"},
                                                {20, "1-3 7/0, 4-30 14/0, 31-80 7/0"},
                                            }),
                           "7/0"));
    // Printing took no tape row, so 12*3 is the first line, on row 5.
    EXPECT_TRUE(rowsAre(mainPage(), {{5, row({{17, "Calculation:"}, {38, " 12* 3 =        36.00000"}, {68, rule(13)}})}},
                        {{5, "1-16 7/0, 17-29 2/0, 30-37 7/0, 38-43 14/0, 44-45 15/0, 46-61 4/0, 62-67 7/0, 68-80 8/0"}}));
    EXPECT_EQ(state.calcRow, 6);
    EXPECT_EQ(state.runningTotal, 36);
}

TEST_F(CalculatorPrintTest, EachPrintCommandPrintsOnce)
{
    run("/{Enter}/{Enter}");

    ASSERT_EQ(printedPages().size(), 2U);
    // The second copy shows no trace of the first print, since the prompt was restored in between.
    EXPECT_TRUE(printedPages()[0] == printedPages()[1]);
    // The prompt covers the notice completely.
    EXPECT_TRUE(rowsAre(mainPage(), {{6, row({{12, "Next Calculation:"}, {49, rule(16)}, {74, "0.000"}})}},
                        {{6, "1-3 7/0, 4-64 6/0, 65-67 4/0, 68-78 8/0, 79-80 7/0"}}));
    EXPECT_EQ(state.calcRow, 5);
    EXPECT_EQ(state.runningTotal, 0);
    EXPECT_TRUE(tonesHeard().empty());
}

} // namespace
