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

// A cell as it looks in the frame's blink phase.
struct Look {
    std::uint8_t character = ' ';
    int foreground = 7;
    int background = 0;

    friend bool operator==(const Look&, const Look&) = default;
    bool drawnWith(const Look& pen) const { return foreground == pen.foreground && background == pen.background; }
};

Look lookOf(const Console::Cell& cell, bool blinkVisible)
{
    const int background = Console::backgroundOf(cell.attribute);
    const bool hidden = Console::blinks(cell.attribute) && !blinkVisible;
    return {cell.character, hidden ? background : Console::foregroundOf(cell.attribute), background};
}

void appendNumber(std::string& out, int number) { out += std::to_string(number); }

// CUP: the cursor to a 1-based row and column.
void moveCursor(std::string& out, int row, int column)
{
    out += "\x1b[";
    appendNumber(out, row);
    out += ';';
    appendNumber(out, column);
    out += 'H';
}

// SGR 38;2 or 48;2 (foreground or background) with red, green and blue.
void appendRgb(std::string& out, int selector, std::uint32_t rgb)
{
    out += ';';
    appendNumber(out, selector);
    out += ";2";
    for (const int shift : {16, 8, 0}) {
        out += ';';
        appendNumber(out, static_cast<int>((rgb >> shift) & 0xFF));
    }
}

// One SGR that starts from a reset (0), so that nothing of an earlier pen is left.
void setPen(std::string& out, int foreground, int background, ColorMode mode)
{
    out += "\x1b[0";
    const bool bright = foreground >= 8;
    switch (mode) {
    case ColorMode::trueColor:
        appendRgb(out, 38, vgaPalette[foreground]);
        appendRgb(out, 48, vgaPalette[background]);
        break;
    case ColorMode::sixteen:
        // 30 to 37 and 90 to 97 foregrounds, 40 to 47 backgrounds.
        out += ';';
        appendNumber(out, (bright ? 90 : 30) + ansiColor[foreground % 8]);
        out += ';';
        appendNumber(out, 40 + ansiColor[background]);
        break;
    case ColorMode::eight:
        out += bright ? ";1;" : ";"; // 1: bold, which such terminals show bright
        appendNumber(out, 30 + ansiColor[foreground % 8]);
        out += ';';
        appendNumber(out, 40 + ansiColor[background]);
        break;
    case ColorMode::monochrome: out += bright ? ";1" : ""; break;
    }
    out += 'm';
}

void setCursorShape(std::string& out, CursorShape shape, CursorStyle style)
{
    const bool block = shape == CursorShape::block;
    switch (style) {
    case CursorStyle::decscusr: out += block ? "\x1b[2 q" : "\x1b[4 q"; break; // DECSCUSR: steady block or underline
    case CursorStyle::linuxConsole: out += block ? "\x1b[?4c" : "\x1b[?2c"; break; // Linux: lower half or underline
    case CursorStyle::fixed: break;
    }
}

int shownColumn(const Console::Page& page) { return std::min(page.cursorColumn, Console::columnCount); }

// Appends the cell's glyph; false when that took more than one byte (a glyph
// outside ASCII, which may take two columns before the width probe has answered).
bool appendCell(std::string& out, Look look, const TerminalCapabilities& capabilities)
{
    if (capabilities.colorMode == ColorMode::monochrome && look.foreground == look.background) {
        look.character = ' '; // without colours, only a blank hides the text
    }
    const std::size_t before = out.size();
    TerminalGlyphs::appendGlyph(out, look.character, capabilities.utf8, capabilities.wideAmbiguous);
    return out.size() - before == 1;
}

// Rewriting a few unchanged cells in the pen at hand is shorter than a cursor move
// over them.
bool bridgeGap(std::string& out, const Frame& next, int row, int fromColumn, int toColumn, const Look& pen,
               const TerminalCapabilities& capabilities)
{
    constexpr int longestBridge = 4;
    if (toColumn - fromColumn > longestBridge) {
        return false;
    }
    std::string bridge;
    for (int column = fromColumn; column < toColumn; ++column) {
        const Look look = lookOf(next.page.cell(row, column), next.blinkVisible);
        if (!look.drawnWith(pen) || !appendCell(bridge, look, capabilities)) {
            return false;
        }
    }
    out += bridge;
    return true;
}

// Returns whether anything was written.
bool renderCells(std::string& out, const std::optional<Frame>& previous, const Frame& next,
                 const TerminalCapabilities& capabilities)
{
    std::optional<Look> pen;
    int cursorRow = 0; // 0: where the terminal's cursor stands is not known
    int cursorColumn = 0;
    bool wrote = false;
    for (int row = 1; row <= Console::rowCount; ++row) {
        for (int column = 1; column <= Console::columnCount; ++column) {
            const Look look = lookOf(next.page.cell(row, column), next.blinkVisible);
            if (previous && lookOf(previous->page.cell(row, column), previous->blinkVisible) == look) {
                continue;
            }
            const bool onRow = row == cursorRow && column >= cursorColumn;
            if (!onRow || (column > cursorColumn &&
                           !bridgeGap(out, next, row, cursorColumn, column, *pen, capabilities))) {
                moveCursor(out, row, column);
            }
            if (!pen || !look.drawnWith(*pen)) {
                setPen(out, look.foreground, look.background, capabilities.colorMode);
                pen = look;
            }
            const bool oneColumnSure = appendCell(out, look, capabilities);
            wrote = true;
            // After the last column the cursor may wait to wrap.
            cursorRow = column < Console::columnCount && oneColumnSure ? row : 0;
            cursorColumn = column + 1;
        }
    }
    return wrote;
}

void renderCursor(std::string& out, const std::optional<Frame>& previous, const Frame& next, bool cellsWritten,
                  const TerminalCapabilities& capabilities)
{
    const bool shapeChanged = !previous || previous->cursor != next.cursor;
    if (next.cursor == CursorShape::hidden) {
        if (shapeChanged) {
            out += capabilities.hideCursor;
        }
        return;
    }
    const bool moved = !previous || previous->page.cursorRow != next.page.cursorRow ||
                       shownColumn(previous->page) != shownColumn(next.page);
    if (cellsWritten || moved || shapeChanged) {
        moveCursor(out, next.page.cursorRow, shownColumn(next.page));
    }
    if (shapeChanged) {
        if (!previous || previous->cursor == CursorShape::hidden) {
            out += capabilities.normalCursor;
        }
        setCursorShape(out, next.cursor, capabilities.cursorStyle);
    }
}

} // namespace

std::string renderFrame(const std::optional<Frame>& previous, const Frame& next, const TerminalCapabilities& capabilities)
{
    std::string out;
    if (!previous) {
        // SGR 0 first, so that ED 2 (erase the display, after CUP home) leaves the
        // terminal's own colours beside the screen.
        out += "\x1b[0m\x1b[H\x1b[2J";
    }
    const bool wrote = renderCells(out, previous, next, capabilities);
    renderCursor(out, previous, next, wrote, capabilities);
    return out;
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
