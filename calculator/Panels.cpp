#include "Calculator.h"

#include "Console.h"
#include "ErrorTrap.h"
#include "NumberOutput.h"
#include "NumberText.h"

#include <string>

using ErrorTrap::step;

void showMemory(CalculatorState& c)
{
    // ".." into an empty memory copies the total.
    if (c.memory == 0 && c.inputLine == "..") {
        c.memory = c.runningTotal;
    }
    // Otherwise the line's number goes in; one that does not fit leaves it empty, and
    // "-" gives 0, which is how it clears the memory.
    if (c.memory == 0 && c.inputLine != "..") {
        step([&] { c.memory = NumberText::toSingle(NumberText::parse(c.inputLine)); });
    }
    // The MeM box.
    Console::setColor(9, 0);
    Console::moveTo(3, Layout::resultColumn);
    NumberText::formatPicture(resultPicture, c.memory);
}

void drawHistoryPanel(CalculatorState& c, float limit)
{
    constexpr int panelColumn = 68;
    // Row 5 is where the rule goes when the panel has no entries.
    Console::setColor(8, 0);
    Console::moveTo(5, std::nullopt);
    // One entry a row, from row 1; rows 1 to 4 are always empty entries, which blank
    // the panel's head for its title.
    for (int r = 1; r <= whole(limit); ++r) {
        Console::moveTo(r, panelColumn);
        NumberText::formatField("\\         \\", c.history[static_cast<std::size_t>(r)]);
    }
    // The rule below the last entry.
    Console::moveTo(std::nullopt, panelColumn);
    Console::writeLine(std::string(13, '\xC4'));
    // The total of the page.
    Console::moveTo(std::nullopt, panelColumn);
    NumberText::formatPicture("#######.###", c.runningTotal);
}
