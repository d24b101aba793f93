#include "TerminalRenderer.h"

#include "TerminalBand.h"
#include "TerminalFramePlan.h"

#include <algorithm>

using Console::CursorShape;

namespace {

int shownColumn(const Console::Page& page) { return std::min(page.cursorColumn, Console::columnCount); }

// The page's row on the screen's first row, the band kept within the page.
int bandTopOf(const Frame& frame, const Placement& placement)
{
    return std::clamp(frame.bandTop, 1, Console::rowCount - placement.rowsShown + 1);
}

// The cursor's row among the screen's rows shown; none: hidden, or outside the band.
std::optional<int> shownCursorRow(const Frame& frame, const Placement& placement)
{
    const int row = frame.page.cursorRow - bandTopOf(frame, placement) + 1;
    if (frame.cursor == CursorShape::hidden || row < 1 || row > placement.rowsShown) {
        return std::nullopt;
    }
    return row;
}

CursorShape shownCursor(const Frame& frame, const Placement& placement)
{
    return shownCursorRow(frame, placement) ? frame.cursor : CursorShape::hidden;
}

std::optional<int> firstForeground(const Frame& frame, const Placement& placement)
{
    const int top = bandTopOf(frame, placement);
    for (int row = top; row < top + placement.rowsShown; ++row) {
        for (int column = 1; column <= Console::columnCount; ++column) {
            const Look look = lookOf(frame.page.cell(row, column), frame.blinkVisible);
            if (!look.blank()) {
                return look.foreground;
            }
        }
    }
    return std::nullopt;
}

// Writes one frame's bytes: cells and the cursor in the screen's rows and columns,
// placed on the terminal.
class FrameWriter {
public:
    FrameWriter(const TerminalCapabilities& capabilities, TerminalSize size, TerminalState& terminal)
        : capabilities_(capabilities), size_(size), placement_(placementOn(size)), terminal_(terminal)
    {
    }

    std::string take() { return std::move(out_); }

    void clearToBlack(const Frame& next);
    void writeCells(const Frame* previous, const Frame& next);
    void writeCursor(const Frame* previous, const Frame& next);

private:
    void writeBlanks(CursorPosition from, int count);
    void usePen(const Pen& pen);
    void setCursorShape(CursorShape shape);
    CursorMoves moves() const;
    ColorMode mode() const { return capabilities_.colorMode; }

    const TerminalCapabilities& capabilities_;
    TerminalSize size_;
    Placement placement_;
    TerminalState& terminal_;
    std::string out_;
    // Cleared, and every cell black since: the erase paints in the current
    // background (bce), or without colours the terminal's own is the black.
    bool clearedToBlack_ = false;
};

// The margin around the screen is black, as a PC monitor's border was. The erase
// paints it where the terminal fills erased cells with the current background (bce);
// elsewhere its blanks are written. Without colours the terminal's own background
// is the black.
void FrameWriter::clearToBlack(const Frame& next)
{
    terminal_.forget();
    // The erase's pen is black; its foreground may as well be the first glyph's.
    Pen pen;
    if (mode() != ColorMode::monochrome) {
        pen.foreground = firstForeground(next, placement_).value_or(pen.foreground);
    }
    usePen(pen);
    out_ += "\x1b[H\x1b[J"; // CUP home, ED (erase from the cursor to the end)
    terminal_.cursor = {1, 1};
    clearedToBlack_ = capabilities_.backColorErase || mode() == ColorMode::monochrome;
    if (clearedToBlack_) {
        return;
    }
    const int lastScreenRow = placement_.firstRow + placement_.rowsShown - 1;
    const int rightMarginColumn = placement_.firstColumn + Console::columnCount;
    for (int row = 1; row <= size_.rows; ++row) {
        if (row < placement_.firstRow || row > lastScreenRow) {
            writeBlanks({row, 1}, size_.columns);
            continue;
        }
        if (placement_.firstColumn > 1) {
            writeBlanks({row, 1}, placement_.firstColumn - 1);
        }
        if (rightMarginColumn <= size_.columns) {
            writeBlanks({row, rightMarginColumn}, size_.columns - rightMarginColumn + 1);
        }
    }
}

void FrameWriter::writeBlanks(CursorPosition from, int count)
{
    appendMove(out_, moves(), terminal_.cursor, from);
    out_.append(static_cast<std::size_t>(count), ' ');
    // After the last column the cursor waits to wrap.
    const int column = from.column + count;
    terminal_.cursor = {from.row, column > size_.columns ? 0 : column};
}

void FrameWriter::writeCells(const Frame* previous, const Frame& next)
{
    CellChanges cells;
    cells.firstRow = placement_.firstRow;
    cells.firstColumn = placement_.firstColumn;
    cells.terminalColumns = size_.columns;
    cells.terminalRows = size_.rows;
    cells.rowsShown = placement_.rowsShown;
    // Each of the screen's rows shows the page's row of its place in the band.
    const int nextTop = bandTopOf(next, placement_);
    const int previousTop = previous ? bandTopOf(*previous, placement_) : nextTop;
    // A row of the same cells in the same blink phase is drawn already. Where more than
    // one row changes, those below the first are listed all the same, for an erase to
    // the end of the screen; a key's echo plans its own row alone.
    const auto drawn = [&](int row) {
        const auto shownIndex = static_cast<std::size_t>(previousTop + row - 2);
        const auto pageIndex = static_cast<std::size_t>(nextTop + row - 2);
        return previous && previous->page.cells[shownIndex] == next.page.cells[pageIndex] &&
               previous->blinkVisible == next.blinkVisible;
    };
    int firstChanged = 0;
    int changedRows = 0;
    for (int row = 1; row <= placement_.rowsShown; ++row) {
        if (!drawn(row)) {
            firstChanged = firstChanged == 0 ? row : firstChanged;
            ++changedRows;
        }
    }
    for (int row = 1; row <= placement_.rowsShown; ++row) {
        const int pageRow = nextTop + row - 1;
        const int shownRow = previousTop + row - 1;
        if (drawn(row) && (changedRows < 2 || row < firstChanged)) {
            continue;
        }
        RowChange& change = cells.rows.emplace_back();
        change.row = row - 1;
        for (int column = 1; column <= Console::columnCount; ++column) {
            const auto at = static_cast<std::size_t>(column - 1);
            change.wanted[at] = lookOf(next.page.cell(pageRow, column), next.blinkVisible);
            if (previous) {
                change.shown[at] = lookOf(previous->page.cell(shownRow, column), previous->blinkVisible);
            } else if (clearedToBlack_) {
                change.shown[at] = Look{};
            }
        }
    }
    PlanTerms terms{capabilities_, moves()};
    // Without colours an erase would drop the reverse video that stands for a light
    // background.
    terms.eraseInBackground =
        capabilities_.backColorErase && capabilities_.eraseCharacters && mode() != ColorMode::monochrome;
    terms.glyphWidthsKnown = terminal_.glyphWidthsKnown;
    std::optional<CursorPosition> cursorAt;
    if (const std::optional<int> cursorRow = shownCursorRow(next, placement_)) {
        cursorAt = CursorPosition{placement_.firstRow + *cursorRow - 1,
                                  placement_.firstColumn + shownColumn(next.page) - 1};
    }
    writeChanges(out_, cells, terms, terminal_.cursor, terminal_.pen, cursorAt);
}

// The cursor is already where it shows: the cells' bytes end there.
void FrameWriter::writeCursor(const Frame* previous, const Frame& next)
{
    const CursorShape shape = shownCursor(next, placement_);
    const CursorShape before = previous ? shownCursor(*previous, placement_) : shape;
    const bool shapeChanged = !previous || before != shape;
    if (!shapeChanged) {
        return;
    }
    if (shape == CursorShape::hidden) {
        out_ += capabilities_.hideCursor;
        return;
    }
    if (!previous || before == CursorShape::hidden) {
        out_ += capabilities_.normalCursor;
    }
    setCursorShape(shape);
}

void FrameWriter::usePen(const Pen& pen)
{
    setPen(out_, terminal_.pen, pen, mode());
    terminal_.pen = pen;
}

CursorMoves FrameWriter::moves() const
{
    CursorMoves moves;
    moves.carriageReturn = capabilities_.outputUnprocessed;
    moves.lineFeed = capabilities_.outputUnprocessed && capabilities_.lineFeedDown;
    moves.columnAddress = capabilities_.columnAddress;
    moves.rowAddress = capabilities_.rowAddress;
    return moves;
}

void FrameWriter::setCursorShape(CursorShape shape)
{
    const bool block = shape == CursorShape::block;
    switch (capabilities_.cursorStyle) {
    case CursorStyle::decscusr: out_ += block ? "\x1b[2 q" : "\x1b[4 q"; break; // DECSCUSR: steady block or underline
    case CursorStyle::linuxConsole: out_ += block ? "\x1b[?4c" : "\x1b[?2c"; break; // Linux: lower half or underline
    case CursorStyle::fixed: break;
    }
}

} // namespace

Placement placementOn(TerminalSize size)
{
    Placement placement;
    placement.rowsShown = std::min(size.rows, Console::rowCount);
    placement.firstRow = 1 + std::max(0, (size.rows - Console::rowCount) / 2);
    placement.firstColumn = 1 + std::max(0, (size.columns - Console::columnCount) / 2);
    return placement;
}

bool fitsTerminal(TerminalSize size)
{
    return size.columns >= Console::columnCount && size.rows >= TerminalBand::leastRows;
}

std::string renderFrame(const std::optional<Frame>& previous, const Frame& next, const TerminalCapabilities& capabilities,
                        TerminalState& terminal)
{
    FrameWriter writer(capabilities, next.size, terminal);
    const Frame* before = previous && previous->size == next.size ? &*previous : nullptr;
    if (before == nullptr) {
        writer.clearToBlack(next);
    }
    writer.writeCells(before, next);
    writer.writeCursor(before, next);
    return writer.take();
}

std::string renderFrame(const std::optional<Frame>& previous, const Frame& next, const TerminalCapabilities& capabilities)
{
    TerminalState terminal;
    return renderFrame(previous, next, capabilities, terminal);
}

bool hasBlinkingCells(const Console::Page& page)
{
    return std::any_of(page.cells.begin(), page.cells.end(), [](const auto& row) {
        return std::any_of(row.begin(), row.end(), [](const Console::Cell& cell) { return Console::blinks(cell.attribute); });
    });
}

std::string renderSizeNotice(int columns, int rows, const TerminalCapabilities& capabilities)
{
    std::string text = "Please enlarge the window to " + std::to_string(Console::columnCount) + "x" +
                       std::to_string(TerminalBand::leastRows) + " or more (now " + std::to_string(columns) + "x" +
                       std::to_string(rows) + ").";
    if (columns > 0 && text.size() > static_cast<std::size_t>(columns)) {
        text.resize(static_cast<std::size_t>(columns));
    }
    // SGR 0, CUP home, ED 2: the notice alone on the terminal's own colours.
    return capabilities.hideCursor + "\x1b[0m\x1b[H\x1b[2J" + text;
}

std::string renderPageLines(const Console::Page& page, const TerminalCapabilities& capabilities)
{
    std::string out;
    for (int row = 1; row <= Console::rowCount; ++row) {
        int lastColumn = Console::columnCount;
        while (lastColumn > 0 && lookOf(page.cell(row, lastColumn), true).blank()) {
            --lastColumn;
        }
        std::optional<Pen> pen;
        for (int column = 1; column <= lastColumn; ++column) {
            const Look look = lookOf(page.cell(row, column), true);
            const Pen next = penFor(look, pen, capabilities.colorMode);
            setPen(out, pen, next, capabilities.colorMode);
            pen = next;
            appendGlyph(out, look, capabilities);
        }
        // The terminal's own colours again before the line end, which may scroll and
        // paint the new line in the current background.
        if (pen) {
            out += capabilities.resetAttributes;
        }
        out += '\n';
    }
    return out;
}
