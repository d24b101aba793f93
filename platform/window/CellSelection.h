#pragma once

#include "Screen.h"

#include <string>

// A rectangle of cells picked with the mouse, 1-based and inclusive, whichever
// corner the drag started from.
struct CellSelection {
    int anchorRow = 1;
    int anchorColumn = 1;
    int row = 1;
    int column = 1;

    int top() const { return anchorRow < row ? anchorRow : row; }
    int bottom() const { return anchorRow < row ? row : anchorRow; }
    int left() const { return anchorColumn < column ? anchorColumn : column; }
    int right() const { return anchorColumn < column ? column : anchorColumn; }
    bool contains(int cellRow, int cellColumn) const
    {
        return cellRow >= top() && cellRow <= bottom() && cellColumn >= left() && cellColumn <= right();
    }

    friend bool operator==(const CellSelection&, const CellSelection&) = default;
};

// The selected cells as UTF-8, a line a row, each without its trailing blanks, the
// lines joined by line feeds with none after the last.
std::string selectedText(const Console::Page& page, const CellSelection& selection);
