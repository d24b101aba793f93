#pragma once

#include "CellSelection.h"
#include "ConsoleDevices.h"
#include "ScreenFont.h"
#include "Screen.h"

#include <array>
#include <cstdint>
#include <optional>
#include <span>

// The text screen as the VGA drew it: cells of 9x16 pixels, 720x400 in all, each
// pixel an ARGB8888 colour of the VGA's palette.
inline constexpr int cellWidthPx = 9;
inline constexpr int cellHeightPx = 16;
inline constexpr int frameWidthPx = cellWidthPx * Console::columnCount;
inline constexpr int frameHeightPx = cellHeightPx * Console::rowCount;

// Everything that decides the pixels.
struct FrameLook {
    Console::Page page{};
    Console::CursorShape cursor = Console::CursorShape::hidden;
    bool cursorPhaseOn = true; // the cursor's blink
    bool blinkPhaseOn = true;  // blinking cells show their foreground
    bool flashed = false;      // the visual bell: every colour its palette complement
    std::optional<CellSelection> selection; // shown in swapped colours

    friend bool operator==(const FrameLook&, const FrameLook&) = default;
};

// What one text row shows of a look: rows with equal looks have equal pixels.
struct RowLook {
    std::array<Console::Cell, Console::columnCount> cells{};
    bool blinkPhaseOn = true; // always on for a row without blinking cells
    int cursorColumn = 0;     // 0: no cursor on the row
    Console::CursorShape cursor = Console::CursorShape::hidden;
    bool flashed = false;
    int selectedFrom = 0; // columns; 0: nothing selected on the row
    int selectedTo = 0;

    friend bool operator==(const RowLook&, const RowLook&) = default;
};

RowLook rowLook(const FrameLook& look, int row);

bool anyCellBlinks(const Console::Page& page);

// Draws text row `row` (1 to 25) into its sixteen lines of `frame`, a whole frame
// of frameWidthPx * frameHeightPx pixels.
void drawTextRow(const ScreenFont& font, const RowLook& look, int row, std::span<std::uint32_t> frame);
