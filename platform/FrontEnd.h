#pragma once

#include "ConsoleDevices.h"

#include <memory>
#include <optional>

// The console's devices for the way the program was started: the terminal when
// standard output is one, with its keys from the terminal when standard input is
// one too and from the input's bytes otherwise; the streams when output goes to a
// pipe or file.
struct FrontEnd {
    std::unique_ptr<Console::Display> display;
    std::unique_ptr<Console::Keyboard> keyboard;
    bool redirected = true; // input or output is not the user's terminal
};

// setlocale must have run: the terminal is drawn in the locale's character set.
FrontEnd openFrontEnd(int inputFd, int outputFd);

// --window: the console in a window of its own. Without a display (or a font) it
// says so on standard error and takes the terminal when standard output is one;
// none when it is not.
std::optional<FrontEnd> openWindowFrontEnd(int inputFd, int outputFd);
