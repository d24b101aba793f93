// The band a terminal a few rows short shows of the page: where it stands as the
// cursor moves and the calculator writes.
#include "ScreenText.h"
#include "TerminalBand.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace {

using Console::attributeFor;
using ScreenSupport::writeCells;

// A band is `rows` page rows starting at a 1-based top, so 12 rows from top 8 show rows 8 to 19.
struct BandCase {
    const char* what;
    int rows;
    int currentTop;
    int cursorBefore;
    int cursorAfter;
    std::vector<int> rowsWritten; // between the page before and the next
    std::vector<int> rowsErased;
    int expectedTop;
};

void PrintTo(const BandCase& band, std::ostream* out) { *out << band.what; }

class TerminalBandTest : public testing::TestWithParam<BandCase> {};

// topFor is given no list of written rows, only the two pages, so what was written has to come
// from their differences. Each of the 25 rows starts with text, which makes an erased row differ
// from the page before as well.
TEST_P(TerminalBandTest, HoldsTheCursorAndWhatWasWrittenLast)
{
    const BandCase& band = GetParam();
    Console::Page before;
    for (int row = 1; row <= Console::rowCount; ++row) {
        writeCells(before, row, 1, "row " + std::to_string(row), attributeFor(7, 0));
    }
    before.cursorRow = band.cursorBefore;
    Console::Page next = before;
    next.cursorRow = band.cursorAfter;
    for (const int row : band.rowsWritten) {
        writeCells(next, row, 20, "written", attributeFor(14, 0));
    }
    for (const int row : band.rowsErased) {
        // Eighty blanks cover the full row. This runs after the writes, so a row in both lists
        // would end up erased.
        writeCells(next, row, 1, std::string(80, ' '), attributeFor(7, 0));
    }
    EXPECT_EQ(TerminalBand::topFor(band.rows, band.currentTop, &before, next), band.expectedTop) << band.what;
}

// The cursor's row comes before written rows. With 12 rows from 8, a notice on row 20 moves the
// top to 9, since 9 to 20 still holds the cursor on 19. With the cursor on 6, showing row 23 would
// need top 12 and lose the cursor, so the top stays 1. The last possible top is 25 - rows + 1,
// which is 3 for 23 rows.
INSTANTIATE_TEST_SUITE_P(
    Moves, TerminalBandTest,
    testing::Values(
        BandCase{"the whole page", 25, 1, 6, 24, {25}, {}, 1},
        BandCase{"a larger terminal", 40, 3, 6, 24, {}, {}, 1},
        BandCase{"typing on the prompt row", 23, 1, 6, 6, {6}, {}, 1},
        BandCase{"the cursor moving inside", 12, 8, 19, 12, {}, {}, 8},
        BandCase{"the cursor one row below: one row down", 12, 1, 12, 13, {13}, {}, 2},
        BandCase{"the help page's prompt on row 24", 23, 1, 6, 24, {1, 2, 3, 24}, {}, 2},
        BandCase{"the cursor above the band, nothing written: the least move", 12, 8, 19, 5, {}, {}, 5},
        BandCase{"back from the help page: the main screen's rows, not the erased prompt", 23, 2, 24, 6,
                 {1, 3, 5, 6, 7, 23}, {24}, 1},
        BandCase{"the exit notice under the prompt comes into view", 12, 8, 19, 19, {20}, {}, 9},
        BandCase{"written out of reach of a band with the cursor: it stays", 12, 1, 6, 6, {23}, {}, 1},
        BandCase{"more written than the band holds: the most of it", 12, 14, 25, 6, {1, 2, 3, 4, 5, 6, 14, 15}, {}, 1},
        BandCase{"a band past the page's end is taken back", 23, 7, 6, 6, {}, {}, 3}));

// A null page before means there is nothing to compare with. The text on row 25 therefore doesn't
// pull the band down, and only the cursor moves it: row 24 in 23 rows needs top 24 - 23 + 1 = 2.
TEST(TerminalBandTest, AfterAResizeNothingCountsAsWritten)
{
    Console::Page page;
    writeCells(page, 25, 1, "row 25", attributeFor(7, 0));
    page.cursorRow = 6;
    EXPECT_EQ(TerminalBand::topFor(23, 1, nullptr, page), 1);
    page.cursorRow = 24;
    EXPECT_EQ(TerminalBand::topFor(23, 1, nullptr, page), 2);
}

} // namespace
