/*
 * Shows the help page on a second display page and waits for Enter, leaving the calculator's own
 * screen untouched on page 0. The page is a constant table of coloured runs of text, which
 * showHelp writes from top to bottom with no cursor moves of its own. Each run therefore starts
 * where the one before it stopped, so the order of the entries and their lengths are the layout.
 */
#include "Calculator.h"

#include "Console.h"
#include "ErrorTrap.h"

#include <string>
#include <string_view>

using ErrorTrap::step;

namespace {

// One run of text in a single colour pair; a row in several colours takes several entries, with
// endsLine set only on its last. Blanks inside the texts keep the columns aligned: the entry
// before " -" is one blank shorter than the one before ".", so "<rtn>" starts in the same column
// on both rows.
struct HelpWrite {
    int foreground;
    int background;
    std::string_view text;
    bool endsLine;
};

// The help page, written from row 1, column 1 of page 1: where each text lands
// follows from the lengths and the line ends alone.
constexpr HelpWrite helpPage[] = {
    {1, 7, "\xF1" " Tallyrex \xF1" "  VER. 1.23 ", false},
    {4, 7, "         COMMAND EXAMPLES:                             ", true},
    {4, 7, "", true},
    {4, 7, "", true},
    {15, 0, "      Operators ", false},
    {12, 0, "*/+-", true},
    {14, 0, "                                  If you enter;          Result", true},
    {14, 0, "", true},
    {2, 0, "      Calculation:                       ", false},
    {12, 0, ".", false},
    {10, 0, " <rtn>", false},
    {15, 0, "      Help Screen", true},
    {2, 0, "      Calculation:                       ", false},
    {12, 0, "0", false},
    {10, 0, " <rtn>", false},
    {15, 0, "      Clear-return to top", true},
    {2, 0, "      Calculation:                      ", false},
    {12, 0, " -", false},
    {10, 0, " <rtn>", false},
    {15, 0, "      Clear MeMory", true},
    {2, 0, "      Calculation:                      ", false},
    {12, 0, " /", false},
    {10, 0, " <rtn>", false},
    {15, 0, "      Print screen to printer", true},
    {2, 0, "      Calculation:              ", false},
    {12, 0, "<numbers>.", false},
    {10, 0, " <rtn>", false},
    {15, 0, "      ", false},
    {12, 0, ".", false},
    {15, 0, " at end = add to MeM", true},
    {15, 0, "                                                        (if MeM is empty)", true},
    {2, 0, "      Calculation:                     ", false},
    {12, 0, " ..", false},
    {10, 0, " <rtn>", false},
    {15, 0, "    Total transferred to MeM", true},
    {2, 0, "      Calculation:    ", false},
    {12, 0, ".<operator><numbers", false},
    {10, 0, "  <rtn>", false},
    {15, 0, "    Input calculated with MeM", false},
    {15, 0, "", true},
    {2, 0, "      Calculation:    ", false},
    {12, 0, "<numbers><operator>.", false},
    {10, 0, " <rtn>", false},
    {15, 0, "    Input calculated with MeM", false},
    {15, 0, "", true},
    {15, 0, "                                                    as in ", false},
    {12, 0, "1234+.", false},
    {10, 0, "<return>", true},
    {15, 0, "                                                    if", false},
    {12, 0, " 456", false},
    {15, 0, " is in MeM - your", true},
    {15, 0, "                                                    result will be", false},
    {12, 0, " 1690 ", true},
    {15, 0, "                                                    (if you dont add the ", true},
    {15, 0, "                                                    operator and MeM is occu-", true},
    {15, 0, "                                                    pied you'll get a foghorn", true},
    {15, 0, "                                                    for your trouble)", true},
    {15, 0, "", true},
};

} // namespace

// Reached from interpretLine when the line is a lone ".". It takes no calculator state, so the
// memory, total and tape rows are the same when the prompt returns.
void showHelp()
{
    // Page 1 comes into view; a display without it keeps page 0.
    step([] { Console::setPages(1); });
    for (const HelpWrite& write : helpPage) {
        Console::setColor(write.foreground, write.background);
        // An empty text still counts here: it ends a row already begun, or leaves a blank one. The
        // table holds 23 line ends, and one more would push the closing prompt down a row.
        if (write.endsLine) {
            Console::writeLine(write.text);
        } else {
            Console::write(write.text);
        }
    }
    // Whatever is typed only closes the page.
    Console::setColor(6, 0);
    Console::readLine("Press <rtn> to Continue ");
    // Page 1 is left blank, and the main screen is back as it was.
    Console::clear();
    // This has to follow the clear, which would otherwise wipe the main screen instead of the help
    // page.
    Console::setPages(0);
}
