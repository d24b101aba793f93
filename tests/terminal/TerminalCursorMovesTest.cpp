/*
 * Checks which bytes appendMove writes to bring the cursor from one position to another, and that
 * moveLength counts the same number. Each table row gives the moves a terminal allows, two
 * positions as row and column from 1, and the exact bytes expected; one parameterized test runs
 * them all. A coordinate of 0 is unknown, so no relative move can start from it along that axis.
 */
#include "TerminalCursorMoves.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace {

// The first two flags allow CR and LF, the last two CHA and VPA. They are set by position, so
// reordering the fields would change these constants silently.
constexpr CursorMoves everyMove{true, true, true, true};
constexpr CursorMoves vt220{true, true, false, false}; // no CHA, no VPA
// A tty's output processing can turn LF into CR LF, which would lose the column.
constexpr CursorMoves postProcessed{false, false, true, true}; // CR and LF may not arrive as such

struct MoveCase {
    const char* what;
    CursorMoves moves;
    CursorPosition from;
    CursorPosition to;
    const char* bytes;
};

// GoogleTest finds this by argument-dependent lookup, so a failure names its case instead of
// dumping the struct's bytes.
void PrintTo(const MoveCase& move, std::ostream* out) { *out << move.what; }

class TerminalCursorMovesTest : public testing::TestWithParam<MoveCase> {};

TEST_P(TerminalCursorMovesTest, TakesTheShortestMove)
{
    const MoveCase& move = GetParam();
    std::string bytes;
    appendMove(bytes, move.moves, move.from, move.to);

    EXPECT_EQ(bytes, move.bytes);
    EXPECT_EQ(moveLength(move.moves, move.from, move.to), static_cast<int>(bytes.size()));
}

// Length decides: three left is 3 backspaces against 4 bytes of CUB, and 17 rows up is 4 bytes of
// VPA against 5 of CUU. On a tie the relative move is expected: from column 60 to 29, CUB 31 and
// CHA 29 both take 5 bytes.
INSTANTIATE_TEST_SUITE_P(
    Moves, TerminalCursorMovesTest,
    testing::Values(
        MoveCase{"already there", everyMove, {6, 29}, {6, 29}, ""},
        MoveCase{"nowhere known: CUP", everyMove, {0, 0}, {6, 29}, "\x1b[6;29H"},
        MoveCase{"CUP leaves out column 1", everyMove, {0, 0}, {12, 1}, "\x1b[12H"},
        MoveCase{"CUP home", everyMove, {0, 0}, {1, 1}, "\x1b[H"},
        MoveCase{"one left: BS", everyMove, {6, 30}, {6, 29}, "\b"},
        MoveCase{"three left: BS", everyMove, {6, 32}, {6, 29}, "\b\b\b"},
        MoveCase{"far left: CUB", everyMove, {6, 60}, {6, 29}, "\x1b[31D"},
        MoveCase{"one right: CUF without its 1", everyMove, {6, 28}, {6, 29}, "\x1b[C"},
        MoveCase{"right: CUF", everyMove, {6, 12}, {6, 29}, "\x1b[17C"},
        MoveCase{"to the first column: CR", everyMove, {6, 40}, {6, 1}, "\r"},
        MoveCase{"no CHA, near the first column: CR and CUF", vt220, {6, 70}, {6, 2}, "\r\x1b[C"},
        MoveCase{"a row down: LF", everyMove, {5, 29}, {6, 29}, "\n"},
        MoveCase{"the next row's start: CR LF", everyMove, {5, 62}, {6, 1}, "\r\n"},
        MoveCase{"many rows down: CUD", everyMove, {2, 29}, {22, 29}, "\x1b[20B"},
        MoveCase{"rows up: VPA where shorter than CUU", everyMove, {20, 29}, {3, 29}, "\x1b[3d"},
        MoveCase{"a row up: CUU", everyMove, {7, 29}, {6, 29}, "\x1b[A"},
        MoveCase{"a row down and left", everyMove, {6, 49}, {7, 12}, "\x1b[37D\n"},
        MoveCase{"the column unknown: CHA", everyMove, {5, 0}, {5, 69}, "\x1b[69G"},
        MoveCase{"the column unknown, another row: CHA and LF", everyMove, {5, 0}, {6, 69}, "\x1b[69G\n"},
        MoveCase{"no CHA: CR and CUF", vt220, {5, 0}, {5, 11}, "\r\x1b[10C"},
        MoveCase{"no VPA: CUU", vt220, {20, 29}, {3, 29}, "\x1b[17A"},
        MoveCase{"no CR, no LF", postProcessed, {5, 62}, {6, 1}, "\x1b[6H"},
        MoveCase{"no CR, no LF, the column unknown", postProcessed, {5, 0}, {6, 69}, "\x1b[6;69H"},
        MoveCase{"no CR, no CHA, the column unknown: CUP", CursorMoves{false, false, false, false}, {5, 0}, {5, 3},
                 "\x1b[5;3H"}));

} // namespace
