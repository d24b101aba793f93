#pragma once

#include "ConsoleDevices.h"
#include "Screen.h"
#include "TerminalCapabilities.h"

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
// the screen's first cell, and how many of the screen's rows the terminal has room for.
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

    friend bool operator==(const Frame&, const Frame&) = default;
};

// The terminal has room for all that the frame shows: the whole screen, or all but
// its last row while that row is blank on black and holds no cursor. The calculator
// never writes row 25, and 80x24 is the size most terminals open at.
bool fitsTerminal(const Frame& frame);

// The colours the terminal's SGR state draws in, as the screen numbers them.
struct Pen {
    int foreground = 7;
    int background = 0;
    // Without colours, reverse video stands for a background lighter than the text.
    bool reverse = false;

    friend bool operator==(const Pen&, const Pen&) = default;
};

// What the terminal holds beyond its cells, carried from one frame to the next so
// that a small change costs only its own bytes. Anything else that writes to the
// terminal (or may have, as after a stop or a resize) makes it unknown again.
struct TerminalState {
    // In the screen's rows and columns. 0: where the cursor stands is not known.
    int cursorRow = 0;
    int cursorColumn = 0;
    std::optional<Pen> pen; // none: not known
    // The width probe has answered, so glyphs outside ASCII take the one column the
    // capabilities promise.
    bool glyphWidthsKnown = false;

    void forget()
    {
        cursorRow = 0;
        cursorColumn = 0;
        pen.reset();
    }
};

// The 16 colours of the VGA text palette as 0xRRGGBB.
extern const std::uint32_t vgaPalette[16];

// The bytes that turn a terminal showing `previous` into one showing `next`: only
// the cells that look different are written, the cursor follows. With no previous
// frame, or one for another size (at start, after a resize), the terminal is
// cleared to black and every cell written. `terminal` is what the terminal holds
// before, and after, the bytes.
std::string renderFrame(const std::optional<Frame>& previous, const Frame& next, const TerminalCapabilities& capabilities,
                        TerminalState& terminal);
// The same from a terminal of which nothing is known beyond `previous`.
std::string renderFrame(const std::optional<Frame>& previous, const Frame& next, const TerminalCapabilities& capabilities);

bool hasBlinkingCells(const Console::Page& page);

// A window too small for the screen: one line asking for a larger one.
std::string renderSizeNotice(int columns, int rows, const TerminalCapabilities& capabilities);

// The page as 25 lines in its colours, for a terminal that is not taken over: the
// text of pageText, trailing blanks left out, with the SGR of each cell's colours and
// the attributes reset at each line's end. Blinking cells show steadily.
std::string renderPageLines(const Console::Page& page, const TerminalCapabilities& capabilities);
