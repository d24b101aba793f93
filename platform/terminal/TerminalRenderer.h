#pragma once

#include "ConsoleDevices.h"
#include "Screen.h"
#include "TerminalCapabilities.h"
#include "TerminalCursorMoves.h"
#include "TerminalLooks.h"

#include <optional>
#include <string>

// Cells to terminal bytes. Pure: given what the terminal shows and what it should
// show, the bytes that take it there. The screen stands in the middle of the
// terminal, with a black margin around it, as a PC monitor's border was.

// The terminal's size in cells.
struct TerminalSize {
    int columns = Console::columnCount;
    int rows = Console::rowCount;

    friend bool operator==(const TerminalSize&, const TerminalSize&) = default;
};

// Where the screen stands on a terminal: the terminal's row and column (1-based) of
// the screen's first cell, and how many of the screen's rows the terminal has room
// for: a terminal of fewer rows shows a band of the page (TerminalBand).
struct Placement {
    int firstRow = 1;
    int firstColumn = 1;
    int rowsShown = Console::rowCount;
};

Placement placementOn(TerminalSize size);

// One picture of the terminal.
struct Frame {
    Console::Page page; // the page in view, with its cursor
    Console::CursorShape cursor = Console::CursorShape::hidden;
    bool blinkVisible = true; // false: blinking cells show their foreground in the background colour
    TerminalSize size;
    // The page's row on the screen's first row: 1 but where the terminal shows a band.
    int bandTop = 1;

    friend bool operator==(const Frame&, const Frame&) = default;
};

// The terminal has room for the screen's width and at least a band of its rows
// (TerminalBand::leastRows); otherwise it shows the size notice.
bool fitsTerminal(TerminalSize size);

// What the terminal holds beyond its cells, carried from one frame to the next so
// that a small change costs only its own bytes. Anything else that writes to the
// terminal (or may have, as after a stop or a resize) makes it unknown again.
struct TerminalState {
    CursorPosition cursor; // in the terminal's rows and columns
    std::optional<Pen> pen; // none: not known
    // The width probe has answered, so glyphs outside ASCII take the one column the
    // capabilities promise.
    bool glyphWidthsKnown = false;

    void forget()
    {
        cursor = {};
        pen.reset();
    }
};

// The bytes that turn a terminal showing `previous` into one showing `next`: only
// the cells that look different are written (runs of blanks erased where the
// terminal erases in the current background), the cursor follows. With no previous
// frame, or one for another size (at start, after a resize), the terminal is
// cleared to black first. `terminal` is what the terminal holds before, and after,
// the bytes.
std::string renderFrame(const std::optional<Frame>& previous, const Frame& next, const TerminalCapabilities& capabilities,
                        TerminalState& terminal);
// The same from a terminal of which nothing is known beyond `previous`.
std::string renderFrame(const std::optional<Frame>& previous, const Frame& next, const TerminalCapabilities& capabilities);

bool hasBlinkingCells(const Console::Page& page);

// A window too small for the screen: one line asking for the least size that shows it.
std::string renderSizeNotice(int columns, int rows, const TerminalCapabilities& capabilities);

// The page as 25 lines in its colours, for a terminal that is not taken over: the
// text of pageText, trailing blanks left out, with the SGR of each cell's colours and
// the attributes reset at each line's end. Blinking cells show steadily.
std::string renderPageLines(const Console::Page& page, const TerminalCapabilities& capabilities);
