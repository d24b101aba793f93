#include "TerminalRenderer.h"

#include "TerminalGlyphs.h"

#include <algorithm>

using Console::CursorShape;

const std::uint32_t vgaPalette[16] = {
    0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
    0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF,
};

namespace {

// The PC numbers its colours blue bit first, ANSI red bit first.
constexpr int ansiColor[8] = {0, 4, 2, 6, 1, 5, 3, 7};

// The 256-colour palette's entries nearest to each VGA colour, from its 6x6x6 cube
// (steps 0x00 0x5F 0x87 0xAF 0xD7 0xFF) and its grey ramp (0x08 + 10n): every channel
// within 10 of VGA's. Entries 0 to 15 are left alone: they are the user's theme.
constexpr int indexedColor[16] = {16, 19, 34, 37, 124, 127, 130, 248, 240, 63, 83, 87, 203, 207, 227, 231};

// Rec. 601 luma of a VGA colour, in thousandths of a channel step.
int lumaOf(int color)
{
    const std::uint32_t rgb = vgaPalette[color];
    return static_cast<int>(299 * ((rgb >> 16) & 0xFF) + 587 * ((rgb >> 8) & 0xFF) + 114 * (rgb & 0xFF));
}

bool isLight(int color) { return lumaOf(color) >= 128 * 1000; }

// A cell as it looks in the frame's blink phase. A blank shows its background alone,
// so its foreground and blinking make no difference to it.
struct Look {
    std::uint8_t character = ' ';
    int foreground = 7;
    int background = 0;

    friend bool operator==(const Look&, const Look&) = default;
    bool blank() const { return character == ' '; }
};

Look lookOf(const Console::Cell& cell, bool blinkVisible)
{
    const int background = Console::backgroundOf(cell.attribute);
    if (cell.character == ' ' || cell.character == 0) {
        return {' ', 7, background};
    }
    const bool hidden = Console::blinks(cell.attribute) && !blinkVisible;
    return {cell.character, hidden ? background : Console::foregroundOf(cell.attribute), background};
}

// The pen that draws the look, changing as little of the current one as it can.
Pen penFor(const Look& look, const std::optional<Pen>& current, ColorMode mode)
{
    Pen pen{look.foreground, look.background, false};
    if (look.blank() && current) {
        pen.foreground = current->foreground;
    }
    if (mode == ColorMode::monochrome) {
        // A blank has no text to compare with: it stands out where its background is light.
        pen.reverse = look.blank() ? isLight(look.background) : lumaOf(look.background) > lumaOf(look.foreground);
    }
    return pen;
}

// A pen as the mode draws it: the attributes, and the SGR parameters of each colour
// (empty where the mode leaves the terminal's own).
struct Rendition {
    bool bold = false;
    bool reverse = false;
    std::string foreground;
    std::string background;
};

// SGR 38;2 or 48;2 (foreground or background) with red, green and blue.
std::string rgbParameters(int selector, std::uint32_t rgb)
{
    std::string parameters = std::to_string(selector) + ";2";
    for (const int shift : {16, 8, 0}) {
        parameters += ';' + std::to_string((rgb >> shift) & 0xFF);
    }
    return parameters;
}

// SGR 38;5 or 48;5 (foreground or background) with an entry of the 256-colour palette.
std::string indexedParameters(int selector, int color)
{
    return std::to_string(selector) + ";5;" + std::to_string(indexedColor[color]);
}

Rendition renditionOf(const Pen& pen, ColorMode mode)
{
    Rendition rendition;
    switch (mode) {
    case ColorMode::trueColor:
        rendition.foreground = rgbParameters(38, vgaPalette[pen.foreground]);
        rendition.background = rgbParameters(48, vgaPalette[pen.background]);
        break;
    case ColorMode::indexed256:
        rendition.foreground = indexedParameters(38, pen.foreground);
        rendition.background = indexedParameters(48, pen.background);
        break;
    case ColorMode::sixteen: // 30 to 37 and 90 to 97 foregrounds, 40 to 47 backgrounds
        rendition.foreground = std::to_string((pen.foreground >= 8 ? 90 : 30) + ansiColor[pen.foreground % 8]);
        rendition.background = std::to_string(40 + ansiColor[pen.background]);
        break;
    case ColorMode::eight: // bright foregrounds as bold
        rendition.bold = pen.foreground >= 8;
        rendition.foreground = std::to_string(30 + ansiColor[pen.foreground % 8]);
        rendition.background = std::to_string(40 + ansiColor[pen.background]);
        break;
    case ColorMode::monochrome:
        rendition.reverse = pen.reverse;
        rendition.bold = pen.foreground >= 8 && !pen.reverse;
        break;
    }
    return rendition;
}

// One SGR from what the terminal draws in to `to`: only the parameters that differ,
// or, with the current pen unknown or bold or reverse video to be turned off, all of
// them after a reset (0), so that nothing of an earlier pen is left.
void setPen(std::string& out, const std::optional<Pen>& from, const Pen& to, ColorMode mode)
{
    const Rendition want = renditionOf(to, mode);
    const std::optional<Rendition> have = from ? std::optional(renditionOf(*from, mode)) : std::nullopt;
    const bool full = !have || (have->bold && !want.bold) || (have->reverse && !want.reverse);
    std::string parameters = full ? "0" : "";
    const auto add = [&parameters](const std::string& parameter) {
        if (!parameter.empty()) {
            parameters += parameters.empty() ? "" : ";";
            parameters += parameter;
        }
    };
    if (want.bold && (full || !have->bold)) {
        add("1"); // bold
    }
    if (want.reverse && (full || !have->reverse)) {
        add("7"); // reverse video
    }
    if (full || want.foreground != have->foreground) {
        add(want.foreground);
    }
    if (full || want.background != have->background) {
        add(want.background);
    }
    if (!parameters.empty()) {
        out += "\x1b[" + parameters + "m"; // SGR
    }
}

// Appends the cell's glyph as the capabilities draw it.
void appendGlyph(std::string& out, Look look, const TerminalCapabilities& capabilities)
{
    if (capabilities.colorMode == ColorMode::monochrome && look.foreground == look.background) {
        look.character = ' '; // without colours, only a blank hides the text
    }
    TerminalGlyphs::appendGlyph(out, look.character, capabilities.utf8, capabilities.wideAmbiguous);
}

int shownColumn(const Console::Page& page) { return std::min(page.cursorColumn, Console::columnCount); }

// Writes one frame's bytes: cells and the cursor in the screen's rows and columns,
// placed on the terminal.
class FrameWriter {
public:
    FrameWriter(const TerminalCapabilities& capabilities, TerminalSize size, TerminalState& terminal)
        : capabilities_(capabilities), size_(size), placement_(placementOn(size)), terminal_(terminal)
    {
    }

    std::string take() { return std::move(out_); }

    void clearToBlack();
    void writeCells(const Frame* previous, const Frame& next);
    void writeCursor(const Frame* previous, const Frame& next);

private:
    void moveTo(int row, int column);
    void moveToTerminal(int row, int column); // the terminal's own row and column
    void usePen(const Pen& pen);
    bool appendCell(std::string& out, const Look& look) const;
    bool bridgeGap(const Frame& next, int row, int fromColumn, int toColumn);
    void setCursorShape(CursorShape shape);
    ColorMode mode() const { return capabilities_.colorMode; }

    const TerminalCapabilities& capabilities_;
    TerminalSize size_;
    Placement placement_;
    TerminalState& terminal_;
    std::string out_;
};

// The margin around the screen is black, as a PC monitor's border was. The erase
// paints it where the terminal fills erased cells with the current background (bce);
// elsewhere its blanks are written. Without colours the terminal's own background
// is the black.
void FrameWriter::clearToBlack()
{
    terminal_.forget();
    usePen(Pen{});
    out_ += "\x1b[H\x1b[2J"; // CUP home, ED 2 (erase the display)
    // Home is the screen's first cell where the screen fills the terminal.
    const bool atScreenHome = placement_.firstRow == 1 && placement_.firstColumn == 1;
    terminal_.cursorRow = atScreenHome ? 1 : 0;
    terminal_.cursorColumn = atScreenHome ? 1 : 0;
    const bool marginWritten = !capabilities_.backColorErase && mode() != ColorMode::monochrome;
    const int lastScreenRow = placement_.firstRow + placement_.rowsShown - 1;
    const int rightMarginColumn = placement_.firstColumn + Console::columnCount;
    for (int row = 1; marginWritten && row <= size_.rows; ++row) {
        if (row < placement_.firstRow || row > lastScreenRow) {
            moveToTerminal(row, 1);
            out_.append(static_cast<std::size_t>(size_.columns), ' ');
            continue;
        }
        if (placement_.firstColumn > 1) {
            moveToTerminal(row, 1);
            out_.append(static_cast<std::size_t>(placement_.firstColumn - 1), ' ');
        }
        if (rightMarginColumn <= size_.columns) {
            moveToTerminal(row, rightMarginColumn);
            const int rightMarginWidth = size_.columns - rightMarginColumn + 1;
            out_.append(static_cast<std::size_t>(rightMarginWidth), ' ');
        }
    }
}

void FrameWriter::writeCells(const Frame* previous, const Frame& next)
{
    for (int row = 1; row <= placement_.rowsShown; ++row) {
        for (int column = 1; column <= Console::columnCount; ++column) {
            const Look look = lookOf(next.page.cell(row, column), next.blinkVisible);
            if (previous && lookOf(previous->page.cell(row, column), previous->blinkVisible) == look) {
                continue;
            }
            // Cells between the cursor and this one on its row are unchanged.
            const bool bridged = row == terminal_.cursorRow && column > terminal_.cursorColumn &&
                                 bridgeGap(next, row, terminal_.cursorColumn, column);
            if (!bridged) {
                moveTo(row, column);
            }
            usePen(penFor(look, terminal_.pen, mode()));
            const bool oneColumnSure = appendCell(out_, look);
            // After the last column the cursor may wait to wrap.
            const bool known = column < Console::columnCount && oneColumnSure;
            terminal_.cursorRow = known ? row : 0;
            terminal_.cursorColumn = known ? column + 1 : 0;
        }
    }
}

void FrameWriter::writeCursor(const Frame* previous, const Frame& next)
{
    const bool shapeChanged = !previous || previous->cursor != next.cursor;
    if (next.cursor == CursorShape::hidden) {
        if (shapeChanged) {
            out_ += capabilities_.hideCursor;
        }
        return;
    }
    moveTo(next.page.cursorRow, shownColumn(next.page));
    if (shapeChanged) {
        if (!previous || previous->cursor == CursorShape::hidden) {
            out_ += capabilities_.normalCursor;
        }
        setCursorShape(next.cursor);
    }
}

// Takes the terminal's cursor to the screen's cell in the fewest bytes.
void FrameWriter::moveTo(int row, int column)
{
    if (terminal_.cursorRow == row && terminal_.cursorColumn == column) {
        return;
    }
    if (terminal_.cursorRow == row && terminal_.cursorColumn == column + 1) {
        out_ += '\b'; // BS: one column left
    } else {
        moveToTerminal(row + placement_.firstRow - 1, column + placement_.firstColumn - 1);
    }
    terminal_.cursorRow = row;
    terminal_.cursorColumn = column;
}

void FrameWriter::moveToTerminal(int row, int column)
{
    out_ += "\x1b[" + std::to_string(row) + ';' + std::to_string(column) + 'H'; // CUP
    terminal_.cursorRow = 0; // in the screen's terms, not known
    terminal_.cursorColumn = 0;
}

void FrameWriter::usePen(const Pen& pen)
{
    setPen(out_, terminal_.pen, pen, mode());
    terminal_.pen = pen;
}

// Appends the cell's glyph; false when the terminal's cursor may not have moved one
// column: a glyph outside ASCII may take two before the width probe has answered.
bool FrameWriter::appendCell(std::string& out, const Look& look) const
{
    const std::size_t before = out.size();
    appendGlyph(out, look, capabilities_);
    // Beside the probed ambiguous ones, the glyphs of 0x80 to 0xFF are letters,
    // lines and signs that every terminal draws narrow.
    return out.size() - before == 1 || (terminal_.glyphWidthsKnown && look.character >= 0x80);
}

// Rewriting a few unchanged cells in the pen at hand is shorter than a cursor move
// over them.
bool FrameWriter::bridgeGap(const Frame& next, int row, int fromColumn, int toColumn)
{
    constexpr int longestBridge = 4;
    if (toColumn - fromColumn > longestBridge || !terminal_.pen) {
        return false;
    }
    std::string bridge;
    for (int column = fromColumn; column < toColumn; ++column) {
        const Look look = lookOf(next.page.cell(row, column), next.blinkVisible);
        std::string sgr;
        setPen(sgr, terminal_.pen, penFor(look, terminal_.pen, mode()), mode());
        if (!sgr.empty() || !appendCell(bridge, look)) {
            return false;
        }
    }
    out_ += bridge;
    return true;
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

bool fitsTerminal(const Frame& frame)
{
    if (frame.size.columns < Console::columnCount || frame.size.rows < Console::rowCount - 1) {
        return false;
    }
    if (frame.size.rows >= Console::rowCount) {
        return true;
    }
    const auto& lastRow = frame.page.cells.back();
    const bool lastRowBlank = std::all_of(lastRow.begin(), lastRow.end(), [](const Console::Cell& cell) {
        return lookOf(cell, true) == Look{};
    });
    const bool cursorThere = frame.cursor != CursorShape::hidden && frame.page.cursorRow == Console::rowCount;
    return lastRowBlank && !cursorThere;
}

std::string renderFrame(const std::optional<Frame>& previous, const Frame& next, const TerminalCapabilities& capabilities,
                        TerminalState& terminal)
{
    FrameWriter writer(capabilities, next.size, terminal);
    const Frame* before = previous && previous->size == next.size ? &*previous : nullptr;
    if (before == nullptr) {
        writer.clearToBlack();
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
    std::string text = "Please enlarge the window to 80x25 or more (now " + std::to_string(columns) + "x" +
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
