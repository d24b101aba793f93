#pragma once

#include <string>

// The shortest bytes that take the terminal's cursor from where it stands to a cell.

// Where the cursor stands, in the terminal's rows and columns from 1. 0: not known.
// A known row with an unknown column follows a glyph of unknown width, or one in
// the terminal's last column, after which the cursor waits there to wrap.
struct CursorPosition {
    int row = 0;
    int column = 0;

    friend bool operator==(const CursorPosition&, const CursorPosition&) = default;
};

// The moves the terminal takes beside CUP and the relative moves every VT100 has
// (BS, CUF, CUB, CUU, CUD).
struct CursorMoves {
    bool carriageReturn = false; // CR reaches the terminal unchanged
    bool lineFeed = false;       // LF reaches it unchanged and goes down a row, keeping the column
    bool columnAddress = false;  // CHA
    bool rowAddress = false;     // VPA
};

// The length of the shortest move to `to` (a cell: row and column known).
int moveLength(const CursorMoves& moves, CursorPosition from, CursorPosition to);
void appendMove(std::string& out, const CursorMoves& moves, CursorPosition from, CursorPosition to);
