#pragma once

#include "TerminalCapabilities.h"
#include "TerminalCursorMoves.h"
#include "TerminalLooks.h"

#include <array>
#include <optional>
#include <string>
#include <vector>

// The fewest bytes that change what the terminal shows into a frame: in the order
// of the rows, each changed cell written, or a run of blanks erased, the cursor
// taken between them by its shortest move and the pen changed only where it must.

// A row of the screen as the terminal shows it and as it should look.
struct RowChange {
    int row = 0; // from 0
    std::array<std::optional<Look>, Console::columnCount> shown; // none: not known, to be written whatever it should be
    std::array<Look, Console::columnCount> wanted;
};

// The rows of the screen that may have changed, in order, the screen's rowsShown
// rows standing at firstRow and firstColumn of a terminal of terminalColumns by
// terminalRows (0: not known, and nothing is erased to the end of the screen).
struct CellChanges {
    int firstRow = 1;
    int firstColumn = 1;
    int terminalColumns = 0;
    int terminalRows = 0;
    int rowsShown = Console::rowCount;
    std::vector<RowChange> rows;
};

struct PlanTerms {
    const TerminalCapabilities& capabilities;
    CursorMoves moves;
    // ECH, EL and ED paint the current background, and the terminal takes them.
    bool eraseInBackground = false;
    // A glyph outside ASCII takes the one column promised: the cursor's column after
    // it is known.
    bool glyphWidthsKnown = false;
};

// Appends the bytes that make the terminal show `wanted`, from the cursor and pen
// it has (both updated), leaving the cursor at `cursorAt` where given.
void writeChanges(std::string& out, const CellChanges& cells, const PlanTerms& terms, CursorPosition& cursor,
                  std::optional<Pen>& pen, std::optional<CursorPosition> cursorAt);
