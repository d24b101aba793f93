#pragma once

#include "TerminalCapabilities.h"

#include <string>

// Takes the terminal over and gives it back: the mode of its input (raw where the
// program reads its keys there, only without echo where the keys come from
// elsewhere), the alternate screen, bracketed paste, the keypad's transmit mode
// (terminfo's smkx and rmkx), the cursor and the colours.
// The way back is a prebuilt string and the saved mode, so that a signal handler
// can take it too: on every signal whose default action ends the program (SIGTERM,
// SIGHUP, SIGINT, SIGPIPE, SIGUSR1, a crash, ...), the terminal is put back and the
// signal raised again with its default action.
// SIGTSTP suspends with the terminal put back; SIGCONT and SIGWINCH are handed to
// the program's loop as events.
namespace TerminalSetup {

std::string enterCodes(const TerminalCapabilities& capabilities, bool readsKeys);
std::string restoreCodes(const TerminalCapabilities& capabilities, bool readsKeys);

// ttyFd is the terminal whose mode changes; the codes go to outputFd.
void enter(int ttyFd, int outputFd, bool readsKeys, const TerminalCapabilities& capabilities);
// The way back again, for what was found out about the terminal since enter (its
// cursor style).
void updateRestore(const TerminalCapabilities& capabilities);
// After a stop: the program's mode and the entering codes again.
void reenter();
// Puts the terminal back and the signal actions found at enter.
void leave();

// Readable while a signal event waits to be taken.
int wakeFd();

struct SignalEvents {
    bool resized = false;
    bool continued = false; // after a stop: the terminal must be taken over again
};
SignalEvents takeSignalEvents();

// Writes all of it, going on after signals; false when the terminal has gone.
// Safe in a signal handler.
bool writeAll(int fd, const char* data, std::size_t length);

} // namespace TerminalSetup
