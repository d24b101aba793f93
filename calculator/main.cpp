// The program's entry: it hands the command line to the console, attaches the front
// end, and runs the calculator to its end.
#include "AudioOutput.h"
#include "Calculator.h"
#include "Console.h"
#include "FrontEnd.h"
#include "Printer.h"
#include "PageText.h"
#include "ToneClock.h"

#include <chrono>
#include <clocale>
#include <future>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>
#include <unistd.h>

namespace {

// The print notice blinks while the copy is made, and stays at least this long so
// that a print that ends at once (into the prints file) can still be seen.
constexpr int printNoticeMs = 1000;
constexpr int printNoticeStepMs = 50;

void printWithNotice()
{
    // The page is taken here, on the calculator's thread; only the job runs beside it,
    // so the notice keeps blinking while a slow print server answers.
    std::future<void> job = std::async(std::launch::async, Printer::printPageText, pageText(Console::screen().shown()));
    Console::pause(printNoticeMs);
    while (job.wait_for(std::chrono::milliseconds(printNoticeStepMs)) != std::future_status::ready) {
        Console::pause(printNoticeStepMs);
    }
    job.get();
}

void printUsage()
{
    std::cout << "Usage: tallyrex [CALCULATION]\n"
                 "  tallyrex            start with an empty tape\n"
                 "  tallyrex '12*3'     start with 12*3 as the first calculation\n"
                 "An adding machine with a paper tape on an 80x25 text screen, in a terminal of\n"
                 "at least 80 columns and 25 rows. Type one calculation per line at the\n"
                 "\"Next Calculation: \" prompt. An empty line asks \"Press return again to\n"
                 "Exit\"; a second one ends the program.\n"
                 "\n"
                 "Input:\n"
                 "  12*3  7/8  1.5+2  9-4   one operation on two numbers; the result is added\n"
                 "                          to the total under the tape\n"
                 "  42    5-                a number alone is added; a trailing - negates it\n"
                 "  456.  ..                into the memory (MeM), when it is empty: the number,\n"
                 "                          or the total\n"
                 "  1234+.  .*3             the memory as the right or the left operand\n"
                 "  -                       clear the memory\n"
                 "  0                       clear the tape and the total\n"
                 "  .                       the help page\n"
                 "  /                       print the screen\n"
                 "\n"
                 "Keys: Left, Right, Home, End, Ctrl+Left and Ctrl+Right move; Backspace and Del\n"
                 "delete; Ctrl+End deletes to the end of the line; Esc erases the line; Ins\n"
                 "switches insert mode (block cursor); Tab types blanks; Enter takes the line.\n"
                 "Pasted text is typed, one line per line. Ctrl+C ends the program.\n"
                 "\n"
                 "Tones sound through the system's audio (SDL: PulseAudio, PipeWire or ALSA;\n"
                 "SDL_AUDIODRIVER chooses); without a sound device each tone rings the bell.\n"
                 "\"/\" prints the screen on the default CUPS printer (LPDEST, PRINTER and\n"
                 "lpoptions choose it). Without a printer the page is added to\n"
                 "$XDG_STATE_HOME/tallyrex/prints.txt, or ~/.local/state/tallyrex/prints.txt\n"
                 "when XDG_STATE_HOME is not set, with a form feed between pages.\n"
                 "\n"
                 "With input from a pipe or file, its bytes are the keystrokes; with output to a\n"
                 "pipe or file, the screen in view at the end is written there as text.\n"
                 "  --window     the screen in a window of its own (X11 or Wayland); without a\n"
                 "               display it runs in the terminal\n"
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
    // The terminal is drawn in the user's character set; where the locale is not
    // known the "C" locale stays, and the terminal gets ASCII stand-ins.
    static_cast<void>(std::setlocale(LC_ALL, ""));

    // --window first: the screen in a window of its own; what follows is the calculation.
    const bool window = argc >= 2 && std::string_view(argv[1]) == "--window";

    // The command line as one text, words joined by blanks, as a PC program received it.
    std::string commandLine;
    for (int i = window ? 2 : 1; i < argc; ++i) {
        commandLine += ' ';
        commandLine += argv[i];
    }
    Console::setCommandLine(commandLine);

    std::optional<FrontEnd> opened =
        window ? openWindowFrontEnd(STDIN_FILENO, STDOUT_FILENO) : openFrontEnd(STDIN_FILENO, STDOUT_FILENO);
    if (!opened) {
        return 2; // --window with neither a display nor a terminal
    }
    FrontEnd frontEnd = std::move(*opened);
    // The tones' audio device opens in the background; "/" prints through CUPS.
    Console::Display& display = AudioOutput::start(*frontEnd.display);
    Console::attach(display, *frontEnd.keyboard, frontEnd.redirected);
    usePrintScreen(printWithNotice);

    CalculatorState calculator;
    int exitStatus = 0;
    try {
        runCalculator(calculator);
    } catch (const Console::ProgramEnd& end) {
        exitStatus = end.exitStatus;
    }
    Tone::shutdown();
    AudioOutput::stop();
    return exitStatus;
}
