#pragma once

#include "ConsoleDevices.h"
#include "Screen.h"
#include "TerminalCapabilities.h"

#include <optional>
#include <string>

// Cells to terminal bytes. Pure: given what the terminal shows and what it should
// show, the bytes that take it there. The screen stands at the terminal's top left.

// One picture of the terminal.
struct Frame {
    Console::Page page; // the page in view, with its cursor
    Console::CursorShape cursor = Console::CursorShape::hidden;
    bool blinkVisible = true; // false: blinking cells show their foreground in the background colour

    friend bool operator==(const Frame&, const Frame&) = default;
};

// The 16 colours of the VGA text palette as 0xRRGGBB.
extern const std::uint32_t vgaPalette[16];

// The bytes that turn a terminal showing `previous` into one showing `next`: only
// the cells that look different are written, the cursor follows. With no previous
// frame (at start, after a resize) the terminal is cleared and every cell written.
std::string renderFrame(const std::optional<Frame>& previous, const Frame& next, const TerminalCapabilities& capabilities);

bool hasBlinkingCells(const Console::Page& page);

// A window smaller than the screen: one line asking for a larger one.
std::string renderSizeNotice(int columns, int rows, const TerminalCapabilities& capabilities);
