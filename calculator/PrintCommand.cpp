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
    // 1. Blinking magenta on black.
    Console::setColor(21, 0);
    // 2. and 3. Where the prompt stood.
    Console::moveTo(whole(c.calcRow + 1), 12);
    Console::writeLine("Printing!");
    // 4. The notice stays while the copy is made, and is on the copy.
    printScreen();
}
