// The program's entry: it hands the command line to the console, attaches the front
// end, and runs the calculator to its end.
#include "Calculator.h"
#include "Console.h"
#include "StreamDevices.h"
#include "ToneClock.h"

#include <iostream>
#include <string>
#include <string_view>
#include <unistd.h>

namespace {

void printUsage()
{
    std::cout << "Usage: tallyrex [CALCULATION]\n"
                 "An adding machine with a paper tape. The text after the program name is the\n"
                 "first calculation, as if typed at the \"Next Calculation: \" prompt.\n"
                 "With input from a pipe or file, its bytes are the keystrokes; with output to a\n"
                 "pipe or file, the screen in view at the end is written there as text.\n"
                 "  --help       show this help\n"
                 "  --version    show the version\n";
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 2 && std::string_view(argv[1]) == "--version") {
        std::cout << "Tallyrex " << TALLYREX_VERSION << '\n';
        return 0;
    }
    if (argc == 2 && std::string_view(argv[1]) == "--help") {
        printUsage();
        return 0;
    }
    // The command line as one text, words joined by blanks, as a PC program received it.
    std::string commandLine;
    for (int i = 1; i < argc; ++i) {
        commandLine += ' ';
        commandLine += argv[i];
    }
    Console::setCommandLine(commandLine);

    StreamKeyboard keyboard(STDIN_FILENO);
    StreamDisplay display(STDOUT_FILENO);
    Console::attach(display, keyboard, true);

    CalculatorState calculator;
    int exitStatus = 0;
    try {
        runCalculator(calculator);
    } catch (const Console::ProgramEnd& end) {
        exitStatus = end.exitStatus;
    }
    Tone::shutdown();
    return exitStatus;
}
