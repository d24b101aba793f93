#include "Calculator.h"

#include "Console.h"
#include "ErrorTrap.h"
#include "NumberOutput.h"
#include "NumberText.h"
#include "TapeListener.h"
#include "Tone.h"

#include <string>

using ErrorTrap::step;

namespace {

struct KeyLinePiece {
    int color;
    std::string_view text;
};

// Row 23, from column 4: the commands in short.
constexpr KeyLinePiece keyLine[] = {
    {12, "."}, {10, " ="}, {15, " Help: "}, {12, " 0"}, {10, " =(clear)"}, {9, "  XXX"},
    {12, "."}, {10, " = add to MeM "}, {9, " XXX"}, {12, "(-+/*). "}, {10, "= > MeM"},
    {12, "  -"}, {10, " = Clear MeM"},
};

const std::string tapeRule = "    " + std::string(16, '\xC4');

} // namespace

std::string_view blanks(std::size_t count)
{
    static constexpr std::string_view row = "                                        "
                                            "                                        ";
    return row.substr(0, count);
}

void soundAlert() { Tone::play(100, 7); }

void alertAndResume()
{
    Tone::play(50, 7);
    ErrorTrap::resumeNext();
}

Next drawMainScreen(CalculatorState& c)
{
    // A clear page 0, written and shown; the first drawing switches the display
    // into its text mode.
    Console::clear();
    Console::setPages(0);
    // Installed again at every redraw, which changes nothing.
    ErrorTrap::install(alertAndResume);
    // The title.
    Console::setColor(14, 0);
    Console::moveTo(1, 14);
    Console::writeLine("\xF1 Tallyrex \xF1  VER. 1.23  ");
    // The key line.
    Console::moveTo(Layout::keyLineRow, 4);
    for (const KeyLinePiece& piece : keyLine) {
        Console::setColor(piece.color, 0);
        Console::write(piece.text);
    }
    Console::writeLine("");
    // The memory's label.
    Console::setColor(1, 0);
    Console::moveTo(3, 40);
    Console::writeLine("MeM: \xAF           ");
    drawHistoryPanel(c, c.calcRow);
    // The panel's title goes on after the panel, whose empty entries blank its row.
    Console::setColor(8, 0);
    Console::moveTo(3, 68);
    Console::writeLine("Prev. Input");
    // A zero or negative memory is not shown.
    if (c.memory > 0) {
        showMemory(c);
    }
    tellTapeOfPage(c);
    // The clear command also clears the total.
    if (c.inputLine == "0") {
        c.inputLine.clear();
        c.runningTotal = 0;
    }
    c.calcRow = Layout::firstCalcRow;
    // A line still waiting (from the command line, or typed on a full page) is
    // interpreted on the fresh page.
    return c.inputLine.empty() ? Next::promptForCalculation : Next::interpretLine;
}

Next promptForCalculation(CalculatorState& c)
{
    // The rule under the tape.
    Console::setColor(6, 0);
    Console::moveTo(whole(c.calcRow + 1), Layout::ruleColumn);
    Console::writeLine(tapeRule);
    // The running total under it.
    Console::setColor(14, 0);
    Console::moveTo(whole(c.calcRow + 2), Layout::resultColumn);
    NumberText::formatPicture(resultPicture, c.runningTotal);
    // A full page is announced.
    const bool pageFull = c.calcRow == Layout::fullPageRow;
    if (pageFull) {
        soundAlert();
    }
    // The prompt.
    Console::setColor(pageFull ? 15 : 6, pageFull ? 12 : 0);
    Console::moveTo(whole(c.calcRow + 1), 12);
    Console::write("Next Calculation: ");
    // The typed text starts on the prompt's last, blank, cell.
    Console::setColor(14, 0);
    Console::moveTo(whole(c.calcRow + 1), 29);
    c.inputLine = Console::readLine("");
    // Too long: asked again, without a word. The text stays where it was typed: the
    // prompt overwrites only its own cells.
    if (c.inputLine.size() > Layout::longestTypedLine) {
        return Next::promptForCalculation;
    }
    // A full page: the line goes to a fresh one.
    if (c.calcRow == Layout::fullPageRow) {
        return Next::drawMainScreen;
    }
    // A calculation or a command; any exit notice goes.
    if (!c.inputLine.empty()) {
        c.result = 0;
        c.exitArmed = false;
        Console::moveTo(Layout::exitNoticeRow, 4);
        Console::writeLine(blanks(27));
        return Next::interpretLine;
    }
    // The first empty line asks for a second.
    if (!c.exitArmed) {
        c.exitArmed = true;
        Console::setColor(15, 0);
        Console::moveTo(Layout::exitNoticeRow, 4);
        Console::writeLine("Press return again to Exit ");
        Tone::play(800, 3);
        return Next::promptForCalculation;
    }
    // The second one ends the program, with a farewell.
    Console::clear();
    Console::setColor(12, 0);
    Console::writeLine("");
    Console::write("     Thanks for using ");
    Console::setColor(14, 0);
    Console::writeLine("\xF1 Tallyrex \xF1 ");
    Console::setColor(7, 0);
    Console::pause(farewellPauseMs);
    Console::close();
    return Next::end;
}

void runCalculator(CalculatorState& c)
{
    c.inputLine = Console::commandTail();
    Next next = Next::drawMainScreen;
    while (next != Next::end) {
        // A fault is handled inside the step that meets it; one that escaped a
        // routine anyway ends only that routine, and the calculator asks again.
        const bool finished = step([&] {
            switch (next) {
            case Next::drawMainScreen: next = drawMainScreen(c); break;
            case Next::promptForCalculation: next = promptForCalculation(c); break;
            case Next::interpretLine: next = interpretLine(c); break;
            case Next::end: break;
            }
        });
        if (!finished) {
            next = Next::promptForCalculation;
        }
    }
}
