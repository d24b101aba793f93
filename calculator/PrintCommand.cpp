#include "Calculator.h"

#include "Console.h"

namespace {

void noPrinter() {}

PrintScreen printService = noPrinter;

} // namespace

void usePrintScreen(PrintScreen service) { printService = service != nullptr ? service : noPrinter; }

void printScreen() { printService(); }

void sendScreenToPrinter(CalculatorState& c)
{
    // Blinking magenta on black.
    Console::setColor(21, 0);
    // Where the prompt stood: the interpreter has blanked that row, and the next
    // prompt covers the notice completely.
    Console::moveTo(whole(c.calcRow + 1), 12);
    Console::writeLine("Printing!");
    // The notice stays while the copy is made, and is on the copy.
    printScreen();
}
