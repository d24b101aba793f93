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
Pen penFor(const Look& look, const std::optional<Pen>& current)
{
    if (look.blank() && current) {
        return {current->foreground, look.background};
    }
    return {look.foreground, look.background};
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

// Takes the terminal's cursor to the cell in the fewest bytes.
void moveTo(std::string& out, TerminalState& terminal, int row, int column)
{
    if (terminal.cursorRow == row && terminal.cursorColumn == column) {
        return;
    }
    if (terminal.cursorRow == row && terminal.cursorColumn == column + 1) {
        out += '\b'; // BS: one column left
    } else {
        moveCursor(out, row, column);
    }
    terminal.cursorRow = row;
    terminal.cursorColumn = column;
}

// SGR 38;2 or 48;2 (foreground or background) with red, green and blue.
std::string rgbParameters(int selector, std::uint32_t rgb)
{
    std::string parameters = std::to_string(selector) + ";2";
    for (const int shift : {16, 8, 0}) {
        parameters += ';';
        appendNumber(parameters, static_cast<int>((rgb >> shift) & 0xFF));
    }
    return parameters;
}

// The SGR parameters that set one colour in the mode: 30 to 37 and 90 to 97
// foregrounds, 40 to 47 backgrounds, or 38;2 and 48;2 with the exact palette.
std::string foregroundParameters(int foreground, ColorMode mode)
{
    switch (mode) {
    case ColorMode::trueColor: return rgbParameters(38, vgaPalette[foreground]);
    case ColorMode::sixteen: return std::to_string((foreground >= 8 ? 90 : 30) + ansiColor[foreground % 8]);
    case ColorMode::eight: return std::to_string(30 + ansiColor[foreground % 8]);
    case ColorMode::monochrome: break;
    }
    return {};
}

std::string backgroundParameters(int background, ColorMode mode)
{
    switch (mode) {
    case ColorMode::trueColor: return rgbParameters(48, vgaPalette[background]);
    case ColorMode::sixteen:
    case ColorMode::eight: return std::to_string(40 + ansiColor[background]);
    case ColorMode::monochrome: break;
    }
    return {};
}

// Bright foregrounds as bold, where the mode has no bright colours of its own.
bool boldFor(int foreground, ColorMode mode)
{
    return foreground >= 8 && (mode == ColorMode::eight || mode == ColorMode::monochrome);
}

// One SGR from what the terminal draws in to `to`: only the parameters that differ,
// or, with the current pen unknown or bold to be turned off, all of them after a
// reset (0), so that nothing of an earlier pen is left.
void setPen(std::string& out, const std::optional<Pen>& from, const Pen& to, ColorMode mode)
{
    const bool bold = boldFor(to.foreground, mode);
    const bool full = !from || (boldFor(from->foreground, mode) && !bold);
    std::string parameters = full ? "0" : "";
    const auto add = [&parameters](const std::string& parameter) {
        if (!parameter.empty()) {
            parameters += parameters.empty() ? "" : ";";
            parameters += parameter;
        }
    };
    if (bold && (full || !boldFor(from->foreground, mode))) {
        add("1"); // bold
    }
    const std::string foreground = foregroundParameters(to.foreground, mode);
    if (full || foreground != foregroundParameters(from->foreground, mode)) {
        add(foreground);
    }
    const std::string background = backgroundParameters(to.background, mode);
    if (full || background != backgroundParameters(from->background, mode)) {
        add(background);
    }
    if (!parameters.empty()) {
        out += "\x1b[" + parameters + "m"; // SGR
    }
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

// Appends the cell's glyph; false when the terminal's cursor may not have moved one
// column: a glyph outside ASCII may take two before the width probe has answered.
bool appendCell(std::string& out, Look look, const TerminalCapabilities& capabilities, const TerminalState& terminal)
{
    if (capabilities.colorMode == ColorMode::monochrome && look.foreground == look.background) {
        look.character = ' '; // without colours, only a blank hides the text
    }
    const std::size_t before = out.size();
    TerminalGlyphs::appendGlyph(out, look.character, capabilities.utf8, capabilities.wideAmbiguous);
    // Beside the probed ambiguous ones, the glyphs of 0x80 to 0xFF are letters,
    // lines and signs that every terminal draws narrow.
    return out.size() - before == 1 || (terminal.glyphWidthsKnown && look.character >= 0x80);
}

// Rewriting a few unchanged cells in the pen at hand is shorter than a cursor move
// over them.
bool bridgeGap(std::string& out, const Frame& next, int row, int fromColumn, int toColumn,
               const TerminalCapabilities& capabilities, const TerminalState& terminal)
{
    constexpr int longestBridge = 4;
    if (toColumn - fromColumn > longestBridge || !terminal.pen) {
        return false;
    }
    std::string bridge;
    for (int column = fromColumn; column < toColumn; ++column) {
        const Look look = lookOf(next.page.cell(row, column), next.blinkVisible);
        std::string sgr;
        setPen(sgr, terminal.pen, penFor(look, terminal.pen), capabilities.colorMode);
        if (!sgr.empty() || !appendCell(bridge, look, capabilities, terminal)) {
            return false;
        }
    }
    out += bridge;
    return true;
}

void renderCells(std::string& out, const std::optional<Frame>& previous, const Frame& next,
                 const TerminalCapabilities& capabilities, TerminalState& terminal)
{
    for (int row = 1; row <= Console::rowCount; ++row) {
        for (int column = 1; column <= Console::columnCount; ++column) {
            const Look look = lookOf(next.page.cell(row, column), next.blinkVisible);
            if (previous && lookOf(previous->page.cell(row, column), previous->blinkVisible) == look) {
                continue;
            }
            // Cells between the cursor and this one on its row are unchanged.
            const bool bridged = row == terminal.cursorRow && column > terminal.cursorColumn &&
                                 bridgeGap(out, next, row, terminal.cursorColumn, column, capabilities, terminal);
            if (!bridged) {
                moveTo(out, terminal, row, column);
            }
            const Pen pen = penFor(look, terminal.pen);
            setPen(out, terminal.pen, pen, capabilities.colorMode);
            terminal.pen = pen;
            const bool oneColumnSure = appendCell(out, look, capabilities, terminal);
            // After the last column the cursor may wait to wrap.
            const bool known = column < Console::columnCount && oneColumnSure;
            terminal.cursorRow = known ? row : 0;
            terminal.cursorColumn = known ? column + 1 : 0;
        }
    }
}

void renderCursor(std::string& out, const std::optional<Frame>& previous, const Frame& next,
                  const TerminalCapabilities& capabilities, TerminalState& terminal)
{
    const bool shapeChanged = !previous || previous->cursor != next.cursor;
    if (next.cursor == CursorShape::hidden) {
        if (shapeChanged) {
            out += capabilities.hideCursor;
        }
        return;
    }
    moveTo(out, terminal, next.page.cursorRow, shownColumn(next.page));
    if (shapeChanged) {
        if (!previous || previous->cursor == CursorShape::hidden) {
            out += capabilities.normalCursor;
        }
        setCursorShape(out, next.cursor, capabilities.cursorStyle);
    }
}

} // namespace

std::string renderFrame(const std::optional<Frame>& previous, const Frame& next, const TerminalCapabilities& capabilities,
                        TerminalState& terminal)
{
    std::string out;
    if (!previous) {
        // SGR 0 first, so that ED 2 (erase the display, after CUP home) leaves the
        // terminal's own colours beside the screen.
        out += "\x1b[0m\x1b[H\x1b[2J";
        terminal.forget();
        terminal.cursorRow = 1;
        terminal.cursorColumn = 1;
    }
    renderCells(out, previous, next, capabilities, terminal);
    renderCursor(out, previous, next, capabilities, terminal);
    return out;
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
    const TerminalState noProbe; // widths unknown: the capabilities' promise stands
    for (int row = 1; row <= Console::rowCount; ++row) {
        int lastColumn = Console::columnCount;
        while (lastColumn > 0 && lookOf(page.cell(row, lastColumn), true).blank()) {
            --lastColumn;
        }
        std::optional<Pen> pen;
        for (int column = 1; column <= lastColumn; ++column) {
            const Look look = lookOf(page.cell(row, column), true);
            const Pen next = penFor(look, pen);
            setPen(out, pen, next, capabilities.colorMode);
            pen = next;
            appendCell(out, look, capabilities, noProbe);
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
