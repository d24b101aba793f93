/*
 * Types one or more sums and then the line "0", and checks what that line leaves on the main page:
 * the panel with the entries and their total, beside a tape that has begun again. The keys run out
 * right after it, so the page and the state stay as they were while the calculator waited for its
 * next line. Text and colours are compared separately, with columns counted from 1.
 */
#include "CalculatorFixture.h"

#include <string>

using namespace Golden;

namespace {

using CalculatorClearCommandTest = CalculatorTest;

// After three lines, "0" redraws the screen, blanked in the red of the blanked
// prompt row; the panel lists rows 5 to 7 with their total, the tape starts at 0.
TEST_F(CalculatorClearCommandTest, ClearCommandListsThePageAndResetsTheTotal)
{
    run("1{Enter}2{Enter}3{Enter}0{Enter}");

    // The panel's total is 1 + 2 + 3 = 6.000, while the tape in the middle already shows its new
    // 0.00000.
    EXPECT_TRUE(textIs(mainPage(), mainFrameText({
                                       {5, row({{68, "1+"}})},
                                       {6, row({{12, "Next Calculation:"}, {49, rule(16)}, {68, "2+"}})},
                                       {7, row({{55, "0.00000"}, {68, "3+"}})},
                                       {8, row({{68, rule(13)}})},
                                       {9, row({{74, "6.000"}})},
                                   })));
    // An entry colours the 11 columns 68 to 78. Row 8 needs a string of its own because its rule
    // is 13 characters wide and reaches column 80.
    const std::string panelEntry = "1-67 4/0, 68-78 8/0, 79-80 4/0";
    EXPECT_TRUE(coloursAre(mainPage(),
                           mainFrameColours("4/0",
                                            {
                                                {1, "1-13 4/0, 14-38 14/0, 39-67 4/0, 68-78 8/0, 79-80 4/0"},
                                                {2, panelEntry},
                                                {4, panelEntry},
                                                {5, panelEntry},
                                                {6, "1-11 4/0, 12-29 6/0, 30-44 4/0, 45-64 6/0, 65-67 4/0, 68-78 8/0, 79-80 4/0"},
                                                {7, "1-45 4/0, 46-61 14/0, 62-67 4/0, 68-78 8/0, 79-80 4/0"},
                                                {8, "1-67 4/0, 68-80 8/0"},
                                                {9, panelEntry},
                                            }),
                           "4/0"));
    // The old total survives only as text in the panel; the next line starts again at row 5.
    EXPECT_EQ(state.runningTotal, 0);
    EXPECT_EQ(state.calcRow, 5);
    EXPECT_TRUE(tonesHeard().empty());
}

// The panel shows an entry's first 11 characters; a total too wide for its
// columns runs on to the start of the next row.
TEST_F(CalculatorClearCommandTest, PanelCutsLongEntries)
{
    // The entry is cut after " 1000000+ 1", but the sum still uses the whole second number. Its
    // total, 1100000.000, has 11 characters and fits.
    run("1000000+100000{Enter}0{Enter}");

    EXPECT_TRUE(rowsAre(mainPage(), {{5, row({{68, " 1000000+ 1"}})}, {7, row({{55, "0.00000"}, {68, "1100000.000"}})}}, {}));
}

TEST_F(CalculatorClearCommandTest, PanelTotalTooWideWrapsToTheNextRow)
{
    // With the leading % the total has 14 characters for the 13 columns from 68 to 80, so its last
    // 0 lands in column 1 of row 8 and takes the panel's colour with it.
    run("100000000{Enter}0{Enter}");

    EXPECT_TRUE(rowsAre(mainPage(),
                        {
                            {5, row({{68, "100000000+"}})},
                            {6, row({{12, "Next Calculation:"}, {49, rule(16)}, {68, rule(13)}})},
                            {7, row({{55, "0.00000"}, {68, "%100000000.00"}})},
                            {8, row({{1, "0"}})},
                        },
                        {
                            {7, "1-45 4/0, 46-61 14/0, 62-67 4/0, 68-80 8/0"},
                            {8, "1-1 8/0, 2-80 4/0"},
                        }));
}

} // namespace
