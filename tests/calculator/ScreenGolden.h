#pragma once

#include "Screen.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <map>
#include <string>
#include <string_view>

// Expected screens written the way a person reads them: a row as texts placed at
// their columns, its colours as runs ("1-13 7/0, 14-38 14/0, 39-80 7/0", blinking
// as colour + 16), and every row not listed blank.
namespace Golden {

// Row number to the row's text (as ScreenSupport::rowText shows it) or colours.
using Rows = std::map<int, std::string>;

struct Piece {
    int column;
    std::string_view text; // UTF-8, one character a column
};

// The row with the pieces at their columns, blanks between, trailing blanks dropped.
std::string row(std::initializer_list<Piece> pieces);

// `length` times "─".
std::string rule(int length);

// All 25 rows of the page read as the listed rows, every other row blank.
testing::AssertionResult textIs(const Console::Page& page, const Rows& rows);

// All 25 rows of the page are coloured as listed, every other row blank in `blank`.
testing::AssertionResult coloursAre(const Console::Page& page, const Rows& rows, std::string_view blank);

// Only the listed rows, text or colours.
testing::AssertionResult rowsAre(const Console::Page& page, const Rows& text, const Rows& colours);

// The rows that every main screen shows (the title, the memory's label with the
// panel's heading, the key line), with `rows` added or taking their place.
Rows mainFrameText(const Rows& rows);
// Their colours, on blanks of `blank`, for a panel drawn without entries (start-up).
Rows mainFrameColours(std::string_view blank, const Rows& rows);

} // namespace Golden
