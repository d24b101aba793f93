#pragma once

#include "ConsoleDevices.h"
#include "TerminalDisplay.h"
#include "TerminalInput.h"

// The keys of a terminal in raw mode. Waiting for a key is the display's wait, so
// the screen blinks and follows resizes meanwhile. Keys are taken while the window
// is too small to show the screen too, so that Ctrl+C always ends the program.
class TerminalKeyboard final : public Console::Keyboard {
public:
    TerminalKeyboard(TerminalDisplay& display, int inputFd) : display_(display), inputFd_(inputFd) {}

    Console::Key nextKey() override;
    void discardTypeAhead() override;

    // A terminal sends the bytes of one key together; a pause this long after an
    // ESC means the Esc key itself.
    static constexpr int escapeTimeoutMs = 20;

private:
    void readInput();

    TerminalDisplay& display_;
    int inputFd_;
    TerminalInput input_;
    bool ended_ = false;
};
