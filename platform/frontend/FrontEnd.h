#pragma once

#include "ConsoleDevices.h"
#include "FramePlacement.h"
#include "StreamDevices.h"

#include <memory>
#include <optional>
#include <string>

// The console's devices for the way the program was started. The screen is drawn on
// the terminal only where both standard input and output are one that can show it;
// otherwise nothing is drawn while the program runs, and the page in view is written
// to the output at the end: in its colours to a terminal, as text to a pipe or file,
// or to a terminal that cannot move its cursor (TERM=dumb). The keys come from the
// terminal in raw mode whenever standard input is one, and from the input's bytes
// otherwise.
struct FrontEnd {
    std::unique_ptr<Console::Display> display;
    std::unique_ptr<Console::Keyboard> keyboard;
    bool redirected = true; // the screen is not on the user's terminal, or the keys are not from it
    // The display that writes the page out at the end, where one does.
    const StreamDisplay* pageOutput = nullptr;
};

// setlocale must have run: the terminal is drawn in the locale's character set.
// quiet: the bell never rings.
FrontEnd openFrontEnd(int inputFd, int outputFd, bool quiet);

// --window: the console in a window of its own, SDL2's video started on this thread
// before anything else of SDL, its screen in that shape at first. None, with the
// reason in `problem`, when SDL2, a display or a console font is missing.
std::optional<FrontEnd> openWindowFrontEnd(bool quiet, FrameAspect aspect, std::string& problem);

// Whether standard input or output is a terminal the program can run in instead.
bool hasTerminal(int inputFd, int outputFd);
