// The program's entry: it reads the options, hands the rest of the command line to
// the console, attaches the front end, and runs the calculator to its end.
#include "AudioOutput.h"
#include "Calculator.h"
#include "Console.h"
#include "FrontEnd.h"
#include "PrintJobProcess.h"
#include "PrintNotice.h"
#include "ProgramOptions.h"
#include "TapeFile.h"
#include "TapeListener.h"
#include "ToneClock.h"
#include "UnprintedPages.h"

#include <cerrno>
#include <clocale>
#include <csignal>
#include <cstring>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>
#include <unistd.h>

namespace {

// Exit statuses beside the calculator's own 0.
constexpr int writeFailedStatus = 1;
// Also returned when a tape file fails to open, or --window finds neither a display nor a
// terminal; in each case the calculator has not started.
constexpr int usageStatus = 2;

std::string usage()
{
    return "Usage: tallyrex [OPTION]... [CALCULATION]\n"
           "  tallyrex            start with an empty tape\n"
           "  tallyrex '12*3'     start with 12*3 as the first calculation\n"
           "An adding machine with a paper tape on an 80x25 text screen, in a terminal of\n"
           "at least 80 columns and 25 rows. Type one calculation per line at the\n"
           "\"Next Calculation: \" prompt. An empty line asks \"Press return again to\n"
           "Exit\"; a second one ends the program. Quote the calculation on the command\n"
           "line: the shell would take 12*3 for the names of files.\n"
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
           "With input from a pipe or file, its bytes are the keystrokes, and a last line\n"
           "without a line end counts; each tone still takes its time (-q does not wait).\n"
           "Then, or with output to a pipe or file, nothing is drawn while the program\n"
           "runs, and at the end the page in view is written out as 25 lines of text.\n"
           "\n"
           "With --window the screen is a window of its own in the PC's font and colours,\n"
           "at the largest whole scale that fits; with --aspect 4:3 in the VGA monitor's\n"
           "shape. Alt+Enter switches full screen, Alt+A the shape; Shift+Ins and the\n"
           "middle button paste; dragging with the left button copies a block of the\n"
           "screen. Closing the window ends the program as a hang-up (SIGHUP) does. Without\n"
           "a display it says so and runs in the terminal.\n"
           "\n"
           "Options:\n" +
           optionsHelp() +
           "\n"
           "Exit status: 0, also after Ctrl+C; 1 when the output or the tape could not be\n"
           "written, or a page went neither to a printer nor into the prints file; 2 for a\n"
           "wrong option, a tape file that cannot be opened, or --window with neither a\n"
           "display nor a terminal to run in; 3 when the window's display went away (the X\n"
           "server ended, or another program destroyed the window).\n";
}

// The line is put together first and goes out in a single unbuffered write, so nothing is left
// waiting for a flush when the program returns right after.
void complain(const std::string& message)
{
    const std::string line = "tallyrex: " + message + "\n";
    // Standard error is the last resort: when it fails too there is no one to tell.
    [[maybe_unused]] const ssize_t written = write(STDERR_FILENO, line.data(), line.size());
}

// Writes all of it to standard output; 0, or writeFailedStatus with a message.
int writeOut(std::string_view text)
{
    // One write may take only part of the text, so the view shrinks by what was taken until it is
    // empty: of 3000 bytes with 1000 taken, 2000 go into the next round. An empty text returns 0
    // without a call.
    while (!text.empty()) {
        const ssize_t count = write(STDOUT_FILENO, text.data(), text.size());
        // A signal came before any byte was written; the view is unchanged, so the same bytes are
        // tried again.
        if (count < 0 && errno == EINTR) {
            continue;
        }
        if (count <= 0) {
            // Only a negative count sets errno. A count of 0 leaves it stale, so ENOSPC is named
            // instead.
            complain(std::string("write error: ") + std::strerror(count < 0 ? errno : ENOSPC));
            return writeFailedStatus;
        }
        text.remove_prefix(static_cast<std::size_t>(count));
    }
    return 0;
}

// Passes the calculator's tape events on to a TapeFile. It holds only a reference, so the file
// must outlive it; main declares the file first, and it is therefore destroyed last.
class TapeToFile final : public TapeListener {
public:
    explicit TapeToFile(TapeFile& file) : file_(file) {}

    void lineRecorded(std::string_view tapeText, std::string_view result, std::string_view total) override
    {
        file_.lineRecorded(tapeText, result, total);
    }
    void pageStarted(bool cleared) override { file_.pageStarted(cleared); }

private:
    TapeFile& file_;
};

// Runs one calculator from attaching the devices to stopping the sound, and returns its exit
// status. The front end stays the caller's, which still needs its pageOutput afterwards.
int runCalculatorOn(FrontEnd& frontEnd, bool quiet)
{
    // A borrowed pointer, because the console may get another display than the front end's own:
    // with sound on, it is the one AudioOutput::start returns.
    Console::Display* display = frontEnd.display.get();
    if (quiet) {
        // Time on the virtual clock passes only as the calculator waits for it, so no
        // tone ever holds the program up.
        Tone::useVirtualClock(Tone::silentSink());
    } else {
        // The tones' audio device opens in the background.
        display = &AudioOutput::start(*display);
    }
    Console::attach(*display, *frontEnd.keyboard, frontEnd.redirected);
    usePrintScreen(printPageWithNotice);

    CalculatorState calculator;
    int exitStatus = 0;
    // The calculator can end in two ways: by returning, which leaves the status at 0, or by a
    // ProgramEnd thrown from anywhere below, which brings its own status. Both go on to the
    // shutdown below.
    try {
        runCalculator(calculator);
    } catch (const Console::ProgramEnd& end) {
        exitStatus = end.exitStatus;
    }
    // The tones are shut down before the audio output they may be playing through. The output is
    // stopped only when it was started, which the quiet branch does not do.
    Tone::shutdown();
    if (!quiet) {
        AudioOutput::stop();
    }
    return exitStatus;
}

} // namespace

int main(int argc, char** argv)
{
    // A print job runs in a process of its own, started from this same program.
    if (PrintJobProcess::startedAsOne(argc, argv)) {
        return PrintJobProcess::run(argc, argv);
    }
    // A file that grows past the size limit (the tape, a redirected standard output,
    // the prints file) must fail its write with EFBIG and be reported as any failed
    // write is: the signal's default would end the program with its page unwritten
    // and the terminal still taken.
    static_cast<void>(std::signal(SIGXFSZ, SIG_IGN));
    const ParsedOptions parsed = parseOptions({argv + 1, static_cast<std::size_t>(argc > 0 ? argc - 1 : 0)});
    if (!parsed.error.empty()) {
        complain(parsed.error + " (see tallyrex --help)");
        return usageStatus;
    }
    const ProgramOptions& options = parsed.options;
    if (options.help) {
        return writeOut(usage());
    }
    if (options.version) {
        return writeOut("Tallyrex " TALLYREX_VERSION "\n");
    }

    // Before anything is drawn, so that a refusal stands alone on the terminal.
    std::string whyNot;
    std::optional<TapeFile> tape = options.tapeFile ? TapeFile::open(*options.tapeFile, whyNot) : std::nullopt;
    if (options.tapeFile && !tape) {
        complain("cannot keep the tape in " + *options.tapeFile + ": " + whyNot);
        return usageStatus;
    }
    std::optional<TapeToFile> tapeListener;
    if (tape) {
        tape->runStarted(std::time(nullptr));
        useTapeListener(&tapeListener.emplace(*tape));
    }

    // The terminal is drawn in the user's character set; where the locale is not
    // known the "C" locale stays, and the terminal gets ASCII stand-ins.
    static_cast<void>(std::setlocale(LC_ALL, ""));
    Console::setCommandLine(options.calculation);
    std::optional<FrontEnd> window;
    if (options.window) {
        std::string problem;
        window = openWindowFrontEnd(options.quiet, options.fourByThree ? FrameAspect::fourByThree : FrameAspect::square,
                                    problem);
        if (!window) {
            const bool inTerminal = hasTerminal(STDIN_FILENO, STDOUT_FILENO);
            complain("--window: " + problem + (inTerminal ? "; running in the terminal instead" : ""));
            if (!inTerminal) {
                return usageStatus;
            }
        }
    }
    FrontEnd frontEnd = window ? std::move(*window) : openFrontEnd(STDIN_FILENO, STDOUT_FILENO, options.quiet);
    int exitStatus = runCalculatorOn(frontEnd, options.quiet);
    useTapeListener(nullptr);

    // Said once the terminal is the user's again.
    if (frontEnd.pageOutput != nullptr && frontEnd.pageOutput->writeError() != 0) {
        complain(std::string("write error: ") + std::strerror(frontEnd.pageOutput->writeError()));
        exitStatus = writeFailedStatus;
    }
    // Told once main has returned (UnprintedPages.h), but a failure all the same.
    if (UnprintedPages::any()) {
        exitStatus = writeFailedStatus;
    }
    if (tape && tape->writeError() != 0) {
        complain("the tape in " + *options.tapeFile + " is missing its last " + std::to_string(tape->linesLost()) +
                 (tape->linesLost() == 1 ? " line: " : " lines: ") + std::strerror(tape->writeError()));
        exitStatus = writeFailedStatus;
    }
    return exitStatus;
}
