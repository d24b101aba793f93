/*
 * Builds expected console screens from short descriptions and compares them with a page of the
 * console. Text and colours go through the same steps: a map of the rows that matter is compared
 * as it stands by rowsAre, or first widened to the full page by textIs and coloursAre, so that
 * stray output on an unlisted row fails too. The main frame helpers supply the rows that stay the
 * same, and a test lays its own rows over them. Nothing is kept between calls.
 */
#include "ScreenGolden.h"

#include "ScreenText.h"

#include <vector>

namespace Golden {

namespace {

// The characters of a UTF-8 text, each as its own string.
std::vector<std::string> charactersOf(std::string_view text)
{
    std::vector<std::string> characters;
    for (const char byte : text) {
        // UTF-8 continuation bytes have the form 10xxxxxx. "±" is C2 B1: C2 starts a new entry,
        // and B1 & C0 gives 80, so it joins that entry.
        const bool continuation = (static_cast<unsigned char>(byte) & 0xC0) == 0x80;
        if (continuation && !characters.empty()) {
            characters.back() += byte;
        } else {
            characters.emplace_back(1, byte);
        }
    }
    return characters;
}

// An unlisted row gets an explicit expectation here; left out of the map, it would go unchecked.
Rows everyRow(const Rows& rows, const std::string& otherRows)
{
    Rows all;
    for (int r = 1; r <= Console::rowCount; ++r) {
        const auto listed = rows.find(r);
        all[r] = listed != rows.end() ? listed->second : otherRows;
    }
    return all;
}

// The base is taken by value, so the caller's frame stays as it was. On a row found in both, the
// one from `rows` wins whole; the two are not merged.
Rows withRows(Rows base, const Rows& rows)
{
    for (const auto& [r, content] : rows) {
        base[r] = content;
    }
    return base;
}

std::string blankRow(std::string_view blank) { return "1-80 " + std::string(blank); }

} // namespace

std::string row(std::initializer_list<Piece> pieces)
{
    // A cell is a string, not a char, because a character such as "─" takes three bytes but one
    // column.
    std::vector<std::string> cells(Console::columnCount, " ");
    for (const Piece& piece : pieces) {
        int column = piece.column;
        for (const std::string& character : charactersOf(piece.text)) {
            if (column < 1 || column > Console::columnCount) {
                // The failure is recorded without leaving the function, which still has to return
                // a row. The rest of this piece is dropped and later pieces are still placed, over
                // earlier ones where they overlap.
                ADD_FAILURE() << "piece \"" << piece.text << "\" from column " << piece.column << " leaves the row";
                break;
            }
            cells[static_cast<std::size_t>(column - 1)] = character;
            ++column;
        }
    }
    while (!cells.empty() && cells.back() == " ") {
        cells.pop_back();
    }
    std::string text;
    for (const std::string& cell : cells) {
        text += cell;
    }
    return text;
}

std::string rule(int length)
{
    std::string text;
    for (int i = 0; i < length; ++i) {
        text += "\u2500";
    }
    return text;
}

testing::AssertionResult textIs(const Console::Page& page, const Rows& rows)
{
    return ScreenSupport::rowsMatch(ScreenSupport::pageText(page), everyRow(rows, ""));
}

testing::AssertionResult coloursAre(const Console::Page& page, const Rows& rows, std::string_view blank)
{
    return ScreenSupport::rowsMatch(ScreenSupport::pageColours(page), everyRow(rows, blankRow(blank)));
}

testing::AssertionResult rowsAre(const Console::Page& page, const Rows& text, const Rows& colours)
{
    // Both comparisons run before either is judged, so one failure reports wrong text and wrong
    // colours together.
    const testing::AssertionResult textMatches = ScreenSupport::rowsMatch(ScreenSupport::pageText(page), text);
    const testing::AssertionResult coloursMatch = ScreenSupport::rowsMatch(ScreenSupport::pageColours(page), colours);
    if (textMatches && coloursMatch) {
        return testing::AssertionSuccess();
    }
    return testing::AssertionFailure() << (textMatches ? "" : "\ntext:") << textMatches.message()
                                       << (coloursMatch ? "" : "\ncolours:") << coloursMatch.message();
}

Rows mainFrameText(const Rows& rows)
{
    const Rows frame{
        {1, row({{14, "± Tallyrex ±  VER. 1.23"}})},
        {3, row({{40, "MeM: »"}, {68, "Prev. Input"}})},
        {23, row({{4, "."},
                  {5, " ="},
                  {7, " Help: "},
                  {14, " 0"},
                  {16, " =(clear)"},
                  {25, "  XXX"},
                  {30, "."},
                  {31, " = add to MeM "},
                  {45, " XXX"},
                  {49, "(-+/*). "},
                  {57, "= > MeM"},
                  {64, "  -"},
                  {67, " = Clear MeM"}})},
    };
    return withRows(frame, rows);
}

Rows mainFrameColours(std::string_view blank, const Rows& rows)
{
    const std::string b(blank);
    const Rows frame{
        {1, "1-13 " + b + ", 14-38 14/0, 39-80 " + b},
        {3, "1-39 " + b + ", 40-56 1/0, 57-67 " + b + ", 68-78 8/0, 79-80 " + b},
        {23, "1-3 " + b +
                 ", 4-4 12/0, 5-6 10/0, 7-13 15/0, 14-15 12/0, 16-24 10/0, 25-29 9/0, 30-30 12/0, 31-44 10/0, "
                 "45-48 9/0, 49-56 12/0, 57-63 10/0, 64-66 12/0, 67-78 10/0, 79-80 " +
                 b},
    };
    return withRows(frame, rows);
}

} // namespace Golden
