/*
 * Page selection is tested through the console's state and the display's record of refreshes. The
 * first setPages switches to text mode and blanks everything, repeating the current page does
 * nothing, and a real change shows the other page with its own text and cursor but with the
 * colours back at 7/0. The last test covers a display with a single page, where page 1 is refused
 * through the error trap.
 */
#include "ConsoleFixture.h"

namespace {

using ScreenSupport::pageShows;
using ScreenSupport::rowColours;

using ConsolePagesTest = ConsoleTest;

TEST_F(ConsolePagesTest, FirstSelectionSwitchesTheDisplayAndBlanksBothPages)
{
    // Text, cursor and colours are all moved off their defaults, so that each of them shows
    // whether the selection reset it.
    Console::setColor(14, 4);
    Console::moveTo(3, 5);
    Console::write("written before the text mode");

    Console::setPages(0);

    EXPECT_EQ(display.textModeSwitches, 1);
    for (const Console::Page& each : Console::screen().pages) {
        EXPECT_TRUE(each == Console::Page{});
    }
    EXPECT_EQ(Console::screen().foreground, 7);
    EXPECT_EQ(Console::screen().background, 0);
    ASSERT_FALSE(display.shownPages.empty());
    EXPECT_EQ(display.shownPages.back(), 0);
}

TEST_F(ConsolePagesTest, SelectingThePageInForceDoesNothing)
{
    Console::setPages(0);
    // A selection that did any work would put the colours back to 7/0, so 14/4 must survive the
    // second call.
    Console::setColor(14, 4);
    const std::size_t refreshes = display.shownPages.size();

    Console::setPages(0);

    EXPECT_EQ(display.textModeSwitches, 1);
    EXPECT_EQ(Console::screen().foreground, 14);
    EXPECT_EQ(display.shownPages.size(), refreshes);
}

TEST_F(ConsolePagesTest, Page1IsShownAtOnceAndNeverReachesPage0)
{
    Console::setPages(0);
    Console::setColor(14, 0);
    Console::moveTo(5, 20);
    Console::write("main screen");
    // This has to be a copy: a reference would compare page 0 with itself and miss a stray write.
    const Console::Page mainPage = page();

    Console::setColor(12, 1);
    Console::setPages(1);
    EXPECT_EQ(Console::screen().activePage, 1);
    EXPECT_EQ(Console::screen().shownPage, 1);
    EXPECT_EQ(display.shownPages.back(), 1);
    EXPECT_EQ(Console::screen().foreground, 7);
    EXPECT_EQ(Console::screen().background, 0);
    EXPECT_EQ(page().cursorRow, 1);
    EXPECT_EQ(page().cursorColumn, 1);

    Console::setColor(15, 4);
    Console::writeLine("help text");
    Console::clear();
    Console::moveTo(10, 10);
    Console::write("more help");
    EXPECT_TRUE(Console::screen().pages[0] == mainPage) << "page 1 writing reached page 0";

    Console::setPages(0);
    EXPECT_TRUE(page() == mainPage);
    EXPECT_EQ(page().cursorRow, 5);
    // The 11 characters of "main screen" start in column 20, so the cursor waits in column 31.
    EXPECT_EQ(page().cursorColumn, 31);
    EXPECT_EQ(Console::screen().foreground, 7);
    EXPECT_EQ(Console::screen().background, 0);
    ASSERT_TRUE(display.lastShown.has_value());
    EXPECT_TRUE(*display.lastShown == mainPage);

    Console::setPages(1);
    // Nine empty rows, then 9 blanks before the text in column 10; its 9 characters leave the
    // cursor in column 19.
    EXPECT_TRUE(pageShows(page(), {"", "", "", "", "", "", "", "", "", "         more help"}));
    EXPECT_EQ(page().cursorColumn, 19) << "page 1 keeps its own cursor";
    EXPECT_EQ(rowColours(page(), 10), "1-80 15/4");
}

TEST_F(ConsolePagesTest, OneDisplayPageRefusesPage1AndStillResetsTheColours)
{
    Console::HeadlessDisplay onePage{1};
    Console::attach(onePage, keyboard, false);
    Console::setPages(0);
    Console::moveTo(4, 4);
    Console::write("main");
    Console::setColor(14, 4);
    const Console::Page mainPage = page();
    int handled = 0;
    // A lambda without captures cannot reach a local variable, so the handler counts through a
    // static pointer that is set anew on each run.
    static int* counter = nullptr;
    counter = &handled;
    ErrorTrap::install([] {
        ++*counter;
        ErrorTrap::resumeNext();
    });

    // Unlike a page number out of range, which changes nothing, this refusal comes after the
    // colours were reset: 14/4 is gone while page and cursor stay.
    EXPECT_FALSE(ErrorTrap::step([] { Console::setPages(1); }));

    EXPECT_EQ(handled, 1);
    EXPECT_EQ(Console::screen().activePage, 0);
    EXPECT_EQ(Console::screen().shownPage, 0);
    EXPECT_TRUE(page() == mainPage);
    EXPECT_EQ(Console::screen().foreground, 7);
    EXPECT_EQ(Console::screen().background, 0);
    EXPECT_EQ(Console::screen().attribute, Console::attributeFor(7, 0));
}

} // namespace
