#include "Calculator.h"

#include "Console.h"
#include "ErrorTrap.h"
#include "NumberOutput.h"
#include "NumberText.h"

#include <string>

using ErrorTrap::step;

void showMemory(CalculatorState& c)
{
    // 1. ".." into an empty memory copies the total.
    if (c.memory == 0 && c.inputLine == "..") {
        c.memory = c.runningTotal;
    }
    // 2. Otherwise the line's number goes in; one that does not fit leaves it empty.
    if (c.memory == 0 && c.inputLine != "..") {
        step([&] { c.memory = NumberText::toSingle(NumberText::parse(c.inputLine)); });
    }
    // 3. The MeM box.
    Console::setColor(9, 0);
    Console::moveTo(3, Layout::resultColumn);
    NumberText::formatPicture(resultPicture, c.memory);
}

void drawHistoryPanel(CalculatorState& c, float limit)
{
    constexpr int panelColumn = 68;
    // 1.
    Console::setColor(8, 0);
    Console::moveTo(5, std::nullopt);
    // 2. One entry a row, from row 1; rows 1 to 4 are always empty entries.
    for (int r = 1; r <= whole(limit); ++r) {
        Console::moveTo(r, panelColumn);
        NumberText::formatField("\\         \\", c.history[static_cast<std::size_t>(r)]);
    }
    // 3. The rule below the last entry.
    Console::moveTo(std::nullopt, panelColumn);
    Console::writeLine(std::string(13, '\xC4'));
    // 4. The total of the page.
    Console::moveTo(std::nullopt, panelColumn);
    NumberText::formatPicture("#######.###", c.runningTotal);
}
