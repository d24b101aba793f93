#include "TextFrame.h"

#include "VgaPalette.h"

#include <algorithm>
#include <utility>

namespace {

using Console::CursorShape;

// The VGA's line-drawing range: its glyphs reach into the ninth column, so that
// lines and boxes join up; every other glyph has the background there.
constexpr bool reachesNinthColumn(std::uint8_t character) { return character >= 0xC0 && character <= 0xDF; }

// The cursor's scan lines: the last two in overwrite mode, the lower half in insert mode.
constexpr int firstCursorLine(CursorShape shape) { return shape == CursorShape::block ? 8 : 14; }

// The flash shows each colour as its complement in the palette, as the VGA's own
// colours: black and white, blue and yellow, brown and light blue trade places.
constexpr int complementOf(int colour) { return 15 - colour; }

} // namespace

RowLook rowLook(const FrameLook& look, int row)
{
    RowLook rowLook;
    const auto& cells = look.page.cells[static_cast<std::size_t>(row - 1)];
    rowLook.cells = cells;
    const bool anyBlinks = std::any_of(cells.begin(), cells.end(), [](Console::Cell cell) { return Console::blinks(cell.attribute); });
    // Without this, every change of the blink phase would make rows that have no blinking cell
    // unequal, and they would be drawn again for nothing.
    rowLook.blinkPhaseOn = !anyBlinks || look.blinkPhaseOn;
    // When no cursor shows, both fields keep their defaults, so a cursor moving elsewhere leaves
    // this row's look equal.
    if (look.cursor != CursorShape::hidden && look.cursorPhaseOn && look.page.cursorRow == row) {
        rowLook.cursor = look.cursor;
        // A cursor beyond the last column is shown on the last one rather than vanishing.
        rowLook.cursorColumn = std::min(look.page.cursorColumn, Console::columnCount);
    }
    rowLook.flashed = look.flashed;
    if (look.selection && row >= look.selection->top() && row <= look.selection->bottom()) {
        rowLook.selectedFrom = look.selection->left();
        rowLook.selectedTo = look.selection->right();
    }
    return rowLook;
}

bool anyCellBlinks(const Console::Page& page)
{
    for (const auto& cells : page.cells) {
        for (const Console::Cell& cell : cells) {
            if (Console::blinks(cell.attribute)) {
                return true;
            }
        }
    }
    return false;
}

void drawTextRow(const ScreenFont& font, const RowLook& look, int row, std::span<std::uint32_t> frame)
{
    for (int column = 1; column <= Console::columnCount; ++column) {
        const Console::Cell cell = look.cells[static_cast<std::size_t>(column - 1)];
        int foregroundColour = Console::foregroundOf(cell.attribute);
        int backgroundColour = Console::backgroundOf(cell.attribute);
        if (column >= look.selectedFrom && column <= look.selectedTo) {
            std::swap(foregroundColour, backgroundColour);
        }
        if (look.flashed) {
            foregroundColour = complementOf(foregroundColour);
            backgroundColour = complementOf(backgroundColour);
        }
        const std::uint32_t foreground = vgaColoursArgb[static_cast<std::size_t>(foregroundColour)];
        const std::uint32_t background = vgaColoursArgb[static_cast<std::size_t>(backgroundColour)];
        const bool glyphShows = look.blinkPhaseOn || !Console::blinks(cell.attribute);
        const bool ninthRepeats = reachesNinthColumn(cell.character);
        const int cursorFrom = column == look.cursorColumn ? firstCursorLine(look.cursor) : cellHeightPx;
        const ScreenFont::Glyph& glyph = font.glyph(cell.character);
        for (int line = 0; line < cellHeightPx; ++line) {
            const unsigned bits = glyphShows ? glyph[static_cast<std::size_t>(line)] : 0u;
            const unsigned dots = bits << 1 | (ninthRepeats ? bits & 1u : 0u); // nine dots, the first in bit 8
            const bool cursorLine = line >= cursorFrom;
            const std::size_t start = static_cast<std::size_t>((row - 1) * cellHeightPx + line) * frameWidthPx +
                                      static_cast<std::size_t>((column - 1) * cellWidthPx);
            for (int dot = 0; dot < cellWidthPx; ++dot) {
                const bool on = cursorLine || ((dots >> (cellWidthPx - 1 - dot)) & 1u) != 0;
                frame[start + static_cast<std::size_t>(dot)] = on ? foreground : background;
            }
        }
    }
}
