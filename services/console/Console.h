#pragma once

#include "ConsoleDevices.h"
#include "Screen.h"

#include <optional>
#include <string>
#include <string_view>

// The text screen, the line editor, the command line and the program's end.
// Used from one thread. Argument faults go to ErrorTrap::raise (illegalFunctionCall)
// and leave the console unchanged.
namespace Console {

// Thrown, after close, when the program ends from inside the console (a break,
// or the end of the input). The program's entry catches it and exits with the status.
struct ProgramEnd {
    int exitStatus = 0;
};

// Replaces the devices; until attached the console uses a headless display with
// two pages and a keyboard that has reached the end of its input. `redirected`
// says that the program's input or output is not the user's terminal.
void attach(Display& display, Keyboard& keyboard, bool redirected);

// The whole model, read-only: for the platform (print the page in view) and tests.
const Screen& screen();

// Foreground 0 to 31, background 0 to 15; an omitted one keeps its value, and at
// least one must be given. (The optionals go by reference to the calls made on every
// line: by value, the value and its flag are stored apart and loaded as one word,
// which stalls the processor longer than the call's work takes.)
void setColor(const std::optional<int>& foreground, const std::optional<int>& background);

// Row 1 to 25, column 1 to 80; an omitted one keeps its value (the column may stay
// the pending column 81). Moves the cursor of the active page.
void moveTo(const std::optional<int>& row, const std::optional<int>& column);

// Writes at the cursor in the current attribute; a text that does not fit the rest
// of the row starts on the next line, unless the cursor stands in column 1.
void write(std::string_view text);

// write, then a line end.
void writeLine(std::string_view text);

// Writes character by character with no fit test: a character meeting the pending
// column first makes a line end (number pictures, the prompt and the echo).
void writeCharacters(std::string_view text);

// Column 1 of the next row; on row 24 or 25 the rows 1 to 24 scroll up instead and
// the cursor goes to row 24. Row 25 never moves.
void endLine();

// Blanks the active page in the current attribute; its cursor to row 1, column 1.
void clear();

// Page 0 or 1 becomes both active and shown, with its own cursor; the colours go
// back to 7 on 0. The first call switches the display into the text mode, blanking
// both pages. A display with one page refuses page 1 (the colours are reset all the same).
void setPages(int page);

// Writes the prompt, edits one line on the keyboard and returns its accepted text.
// A line with a comma outside quotes, or text after a closing quote, gets
// "Redo from start" and is read again. A break or the end of the input ends the
// program (ProgramEnd).
std::string readLine(std::string_view prompt);

// The raw text that follows the program name on the command line; handed over once
// by the program's entry.
void setCommandLine(std::string_view rawText);

// That text, at most 127 characters, up to a carriage return or zero byte, leading
// blanks removed and letters a to z upper-cased.
std::string commandTail();

// Shows the current state, then waits durationMs.
void pause(int durationMs);

// pause, ended early once fd is readable (another thread or process that finishes
// something says so on it); true when fd ended it.
bool pauseUntilReadable(int fd, int durationMs);

// Stops the tones and puts the display back as it was found. A second call does nothing.
void close();

// A fresh console as at start, with the default devices; for tests.
void reset();

} // namespace Console
