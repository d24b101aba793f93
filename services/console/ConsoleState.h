#pragma once

#include "ConsoleDevices.h"
#include "Screen.h"

#include <string>

// The console's single state object and the primitives its operations share.
// Only the console's own sources include this.
namespace Console::detail {

struct ConsoleState {
    Screen screen;
    Display* display = nullptr; // never null once state() has returned
    Keyboard* keyboard = nullptr;
    bool redirected = false;
    bool closed = false;
    std::string commandLine;
};

ConsoleState& state();

Page& activePage();
Display& display();
Keyboard& keyboard();

// The line end on one page; true when it scrolled the window.
bool endLine(Page& page);

// Brings the display up to date with the model.
void refresh();

// The console's beep; it waits for a sounding tone to end.
void ringBell();

// close, then the program ends with status 0.
[[noreturn]] void endProgram();

} // namespace Console::detail
