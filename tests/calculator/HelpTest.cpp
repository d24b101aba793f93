#include "CalculatorFixture.h"

#include "ScreenText.h"

#include <string>

using namespace Golden;

namespace {

using CalculatorHelpTest = CalculatorTest;

// The help page as it stands at its continue prompt.
Rows helpText()
{
    return {
        {1, row({{1, "± Tallyrex ±  VER. 1.23"}, {34, "COMMAND EXAMPLES:"}})},
        {4, row({{7, "Operators"}, {17, "*/+-"}})},
        {5, row({{35, "If you enter;          Result"}})},
        {7, row({{7, "Calculation:"}, {42, "."}, {44, "<rtn>"}, {55, "Help Screen"}})},
        {8, row({{7, "Calculation:"}, {42, "0"}, {44, "<rtn>"}, {55, "Clear-return to top"}})},
        {9, row({{7, "Calculation:"}, {42, "-"}, {44, "<rtn>"}, {55, "Clear MeMory"}})},
        {10, row({{7, "Calculation:"}, {42, "/"}, {44, "<rtn>"}, {55, "Print screen to printer"}})},
        {11, row({{7, "Calculation:"}, {33, "<numbers>."}, {44, "<rtn>"}, {55, "."}, {57, "at end = add to MeM"}})},
        {12, row({{57, "(if MeM is empty)"}})},
        {13, row({{7, "Calculation:"}, {41, ".."}, {44, "<rtn>"}, {53, "Total transferred to MeM"}})},
        {14, row({{7, "Calculation:"}, {23, ".<operator><numbers"}, {44, "<rtn>"}, {53, "Input calculated with MeM"}})},
        {15, row({{7, "Calculation:"}, {23, "<numbers><operator>."}, {44, "<rtn>"}, {53, "Input calculated with MeM"}})},
        {16, row({{53, "as in"}, {59, "1234+."}, {65, "<return>"}})},
        {17, row({{53, "if"}, {56, "456"}, {60, "is in MeM - your"}})},
        {18, row({{53, "result will be"}, {68, "1690"}})},
        {19, row({{53, "(if you dont add the"}})},
        {20, row({{53, "operator and MeM is occu-"}})},
        {21, row({{53, "pied you'll get a foghorn"}})},
        {22, row({{53, "for your trouble)"}})},
        {24, row({{1, "Press <rtn> to Continue"}})},
    };
}

// Its colours; cells no write reaches keep the blank they had, `blank`.
Rows helpColours(const std::string& blank)
{
    return {
        {1, "1-24 1/7, 25-79 4/7, 80-80 " + blank},
        {4, "1-16 15/0, 17-20 12/0, 21-80 " + blank},
        {5, "1-63 14/0, 64-80 " + blank},
        {7, "1-41 2/0, 42-42 12/0, 43-48 10/0, 49-65 15/0, 66-80 " + blank},
        {8, "1-41 2/0, 42-42 12/0, 43-48 10/0, 49-73 15/0, 74-80 " + blank},
        {9, "1-40 2/0, 41-42 12/0, 43-48 10/0, 49-66 15/0, 67-80 " + blank},
        {10, "1-40 2/0, 41-42 12/0, 43-48 10/0, 49-77 15/0, 78-80 " + blank},
        {11, "1-32 2/0, 33-42 12/0, 43-48 10/0, 49-54 15/0, 55-55 12/0, 56-75 15/0, 76-80 " + blank},
        {12, "1-73 15/0, 74-80 " + blank},
        {13, "1-39 2/0, 40-42 12/0, 43-48 10/0, 49-76 15/0, 77-80 " + blank},
        {14, "1-22 2/0, 23-41 12/0, 42-48 10/0, 49-77 15/0, 78-80 " + blank},
        {15, "1-22 2/0, 23-42 12/0, 43-48 10/0, 49-77 15/0, 78-80 " + blank},
        {16, "1-58 15/0, 59-64 12/0, 65-72 10/0, 73-80 " + blank},
        {17, "1-54 15/0, 55-58 12/0, 59-75 15/0, 76-80 " + blank},
        {18, "1-66 15/0, 67-72 12/0, 73-80 " + blank},
        {19, "1-73 15/0, 74-80 " + blank},
        {20, "1-77 15/0, 78-80 " + blank},
        {21, "1-77 15/0, 78-80 " + blank},
        {22, "1-69 15/0, 70-80 " + blank},
        // On blanks of the prompt's own brown the row is one run.
        {24, blank == "6/0" ? "1-80 6/0" : "1-24 6/0, 25-80 " + blank},
    };
}

TEST_F(CalculatorHelpTest, ShowsTheHelpPage)
{
    run(".{Enter}");

    EXPECT_EQ(Console::screen().shownPage, 1);
    EXPECT_TRUE(textIs(helpPage(), helpText()));
    EXPECT_TRUE(coloursAre(helpPage(), helpColours("7/0"), "7/0"));
    EXPECT_EQ(helpPage().cursorRow, 24);
    EXPECT_EQ(helpPage().cursorColumn, 25);
}

// The second time the page is the same, written over the blanks that the first
// one left in its prompt's brown.
TEST_F(CalculatorHelpTest, ShowsTheSamePageTheSecondTime)
{
    run(".{Enter}{Enter}.{Enter}");

    EXPECT_EQ(Console::screen().shownPage, 1);
    EXPECT_TRUE(textIs(helpPage(), helpText()));
    EXPECT_TRUE(coloursAre(helpPage(), helpColours("6/0"), "6/0"));
    EXPECT_EQ(helpPage().cursorRow, 24);
    EXPECT_EQ(helpPage().cursorColumn, 25);
}

TEST_F(CalculatorHelpTest, MainScreenComesBackCellForCell)
{
    run("12*3{Enter}.{Enter}{Enter}5{Enter}");

    // At start-up, into the help, back to the main screen.
    ASSERT_EQ(display.pageChanges.size(), 3U);
    const Console::Screen& intoHelp = display.pageChanges[1];
    const Console::Screen& back = display.pageChanges[2];
    EXPECT_EQ(intoHelp.shownPage, 1);
    EXPECT_EQ(back.shownPage, 0);
    EXPECT_EQ(ScreenSupport::pageText(back.pages[0]), ScreenSupport::pageText(intoHelp.pages[0]));
    EXPECT_EQ(ScreenSupport::pageColours(back.pages[0]), ScreenSupport::pageColours(intoHelp.pages[0]));
    EXPECT_TRUE(back.pages[0] == intoHelp.pages[0]) << "cursor or cells differ";
    EXPECT_TRUE(textIs(back.pages[1], {}));
    EXPECT_EQ(back.pages[1].cursorRow, 1);
    EXPECT_EQ(back.pages[1].cursorColumn, 1);

    // The next line goes to the row it would have had without the help.
    EXPECT_TRUE(rowsAre(mainPage(), {{6, row({{17, "Calculation:"}, {42, "5+"}, {55, "5.00000"}, {74, "0.000"}})}}, {}));
    EXPECT_EQ(state.calcRow, 7);
    EXPECT_EQ(state.runningTotal, 41);
    EXPECT_TRUE(tonesHeard().empty());
}

TEST_F(CalculatorHelpTest, EmptyLineAtTheContinuePromptDoesNotArmTheExit)
{
    const bool endedItself = run(".{Enter}{Enter}{Enter}");

    EXPECT_FALSE(endedItself);
    EXPECT_TRUE(state.exitArmed);
    EXPECT_EQ(tonesHeard(), std::vector<int>{exitNoticeTone});
    EXPECT_TRUE(rowsAre(mainPage(), {{20, row({{4, "Press return again to Exit"}})}}, {}));
}

TEST_F(CalculatorHelpTest, CalculationAtTheContinuePromptIsDiscarded)
{
    run(".{Enter}5+5{Enter}");

    EXPECT_EQ(state.runningTotal, 0);
    EXPECT_EQ(state.calcRow, 5);
    EXPECT_EQ(state.inputLine, ".");
    EXPECT_TRUE(rowsAre(mainPage(), {{5, row({{68, rule(13)}})}}, {}));
}

// Without page 1 the fault tone sounds and the help is written over the main
// screen from its cursor (row 7), scrolling it up by six rows: only the end of
// the key line is left, on row 17. Leaving the help clears the page.
TEST_F(CalculatorHelpTest, OnePageDisplayGetsTheHelpOverTheMainScreen)
{
    display.offeredPages = 1;
    run(".{Enter}{Look}{Enter}");

    ASSERT_EQ(keyboard.looks.size(), 1U);
    const Console::Screen& atContinuePrompt = keyboard.looks[0];
    EXPECT_EQ(atContinuePrompt.shownPage, 0);
    Rows overMainScreen = helpText();
    overMainScreen[17] = row({{53, "if"}, {56, "456"}, {60, "is in MeM - your"}, {76, "MeM"}});
    EXPECT_TRUE(textIs(atContinuePrompt.pages[0], overMainScreen));
    EXPECT_EQ(tonesHeard(), std::vector<int>{faultTone});

    EXPECT_TRUE(textIs(mainPage(), {{6, row({{12, "Next Calculation:"}, {49, rule(16)}})}, {7, row({{55, "0.00000"}})}}));
    EXPECT_TRUE(coloursAre(mainPage(), {{7, "1-45 6/0, 46-61 14/0, 62-80 6/0"}}, "6/0"));
    EXPECT_TRUE(textIs(helpPage(), {}));
    EXPECT_EQ(state.calcRow, 5);
}

} // namespace
