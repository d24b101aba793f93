#pragma once

#include "ConsoleDevices.h"

#include <memory>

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
