#pragma once

#include "Screen.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

// Reads a console page as text and colours, for comparisons that show a readable
// difference when they fail. Rows and columns are 1-based as on the screen.
namespace ScreenSupport {

// Printable ASCII as itself, the code page 437 characters the calculator uses
// (0xF1 "±", 0xAF "»", 0xC4 "─") in UTF-8, any other byte as "·".
std::string characterText(std::uint8_t character);

// The row's 80 cells with the trailing blanks left out.
std::string rowText(const Console::Page& page, int row);

// Puts the text's bytes in the page from the cell on, all in one attribute, as a
// test sets up a screen without the console's writing rules.
void writeCells(Console::Page& page, int row, int column, std::string_view text, std::uint8_t attribute);

// `length` cells from (row, column), blanks kept.
std::string textAt(const Console::Page& page, int row, int column, int length);

// All 25 rows, as rowText.
std::vector<std::string> pageText(const Console::Page& page);

struct CellColour {
    int foreground = 7; // 0 to 15
    int background = 0; // 0 to 7
    bool blink = false;

    friend bool operator==(const CellColour&, const CellColour&) = default;
};

CellColour colourAt(const Console::Page& page, int row, int column);

// The row's colours as runs of equal cells: "1-13 14/0, 14-80 7/0". A blinking
// foreground is written as the colour number that selects it (colour + 16), so
// "21/0" is blinking magenta on black.
std::string rowColours(const Console::Page& page, int row);

// All 25 rows, as rowColours.
std::vector<std::string> pageColours(const Console::Page& page);

// The listed rows (1-based) of `actual` equal the expected ones; the failure
// message shows each differing row, expected above actual, with the position of
// its first difference.
testing::AssertionResult rowsMatch(const std::vector<std::string>& actual, const std::map<int, std::string>& expected);

// The page's text is `expectedRows` from row 1 on, every further row blank.
testing::AssertionResult pageShows(const Console::Page& page, const std::vector<std::string>& expectedRows);

} // namespace ScreenSupport
