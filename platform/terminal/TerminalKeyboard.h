#pragma once

#include "ConsoleDevices.h"
#include "TerminalDisplay.h"
#include "TerminalInput.h"
#include "TerminalKeyStrings.h"

#include <chrono>
#include <optional>
#include <vector>

// The keys of a terminal in raw mode. Waiting for a key is the display's wait, so
// the screen blinks and follows resizes meanwhile. Keys are taken while the window
// is too small to show the screen too, so that Ctrl+C always ends the program. The
// input is read during the display's pauses too, so that every byte is timed from
// its arrival: an ESC and a key typed apart stay two keys, however busy the
// calculator was when they came.
class TerminalKeyboard final : public Console::Keyboard {
public:
    // With the key strings of TERM's terminfo entry and the Esc delay of ESCDELAY.
    TerminalKeyboard(TerminalDisplay& display, int inputFd);
    TerminalKeyboard(TerminalDisplay& display, int inputFd, std::vector<KeyString> keyStrings, int escapeDelayMs);
    ~TerminalKeyboard() override;
    TerminalKeyboard(const TerminalKeyboard&) = delete;
    TerminalKeyboard& operator=(const TerminalKeyboard&) = delete;

    Console::Key nextKey() override;
    void discardTypeAhead() override;

private:
    using Clock = std::chrono::steady_clock;

    bool typeAheadFull() const;
    // Reads what the terminal has sent; false once there is no more to read for now
    // (the input has ended, or the type-ahead is full).
    bool readInput();

    TerminalDisplay& display_;
    int inputFd_;
    TerminalInput input_;
    bool ended_ = false;
    bool unread_ = false; // the input was left unread while the keys read ahead were full
};
