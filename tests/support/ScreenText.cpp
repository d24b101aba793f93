/*
 * Turns the cells of a console page into UTF-8 text and colour runs, and compares rows so that a
 * failed test prints both versions. Text goes from the single cell through characterText and
 * textAt to rowText, which trims it, and on to pageText; colours take the parallel path from
 * colourAt through rowColours to pageColours. pageShows expands its list to a full page and leaves
 * the comparison to rowsMatch. Nothing is kept between calls, and writeCells alone changes a page.
 */
#include "ScreenText.h"

#include <sstream>

namespace ScreenSupport {

namespace {

// Characters, not bytes, up to the first difference of two UTF-8 texts.
std::size_t firstDifference(const std::string& a, const std::string& b)
{
    std::size_t characters = 0;
    for (std::size_t i = 0; i < a.size() && i < b.size() && a[i] == b[i]; ++i) {
        // UTF-8 continuation bytes have the form 10xxxxxx; leaving them out counts a three-byte
        // line character once.
        const bool continuationByte = (static_cast<unsigned char>(a[i]) & 0xC0) == 0x80;
        characters += continuationByte ? 0 : 1;
    }
    // The matching start is counted, so one more is the 1-based position: "ab" against "ac" gives
    // 2, and "ab" against "abc" gives 3, just past the shorter text.
    return characters + 1;
}

std::string colourText(CellColour colour)
{
    return std::to_string(colour.foreground + (colour.blink ? 16 : 0)) + "/" + std::to_string(colour.background);
}

} // namespace

std::string characterText(std::uint8_t character)
{
    switch (character) {
    case 0xF1: return "\u00B1";
    case 0xAF: return "\u00BB";
    case 0xC4: return "\u2500";
    default: break;
    }
    // A zero byte becomes the dot and not a space, so rowText does not trim it as a blank.
    if (character >= 0x20 && character < 0x7F) {
        return std::string(1, static_cast<char>(character));
    }
    return "\u00B7";
}

std::string textAt(const Console::Page& page, int row, int column, int length)
{
    std::string text;
    for (int c = column; c < column + length; ++c) {
        text += characterText(page.cell(row, c).character);
    }
    return text;
}

void writeCells(Console::Page& page, int row, int column, std::string_view text, std::uint8_t attribute)
{
    // The column just advances, with no wrap at the row's end, so the caller must keep the text
    // within the row.
    for (const char character : text) {
        page.cell(row, column++) = Console::Cell{static_cast<std::uint8_t>(character), attribute};
    }
}

std::string rowText(const Console::Page& page, int row)
{
    std::string text = textAt(page, row, 1, Console::columnCount);
    // On an all-blank row the search gives npos, and npos + 1 wraps to 0, so the whole text is
    // erased.
    text.erase(text.find_last_not_of(' ') + 1);
    return text;
}

std::vector<std::string> pageText(const Console::Page& page)
{
    std::vector<std::string> rows;
    for (int row = 1; row <= Console::rowCount; ++row) {
        rows.push_back(rowText(page, row));
    }
    return rows;
}

CellColour colourAt(const Console::Page& page, int row, int column)
{
    const std::uint8_t attribute = page.cell(row, column).attribute;
    return {Console::foregroundOf(attribute), Console::backgroundOf(attribute), Console::blinks(attribute)};
}

std::string rowColours(const Console::Page& page, int row)
{
    std::string runs;
    int runStart = 1;
    // The loop goes one column past the row to close the last run; the range test comes first so
    // that no cell is read there.
    for (int column = 2; column <= Console::columnCount + 1; ++column) {
        const bool runGoesOn = column <= Console::columnCount && colourAt(page, row, column) == colourAt(page, row, runStart);
        if (runGoesOn) {
            continue;
        }
        runs += (runs.empty() ? "" : ", ") + std::to_string(runStart) + "-" + std::to_string(column - 1) + " " +
                colourText(colourAt(page, row, runStart));
        runStart = column;
    }
    return runs;
}

std::vector<std::string> pageColours(const Console::Page& page)
{
    std::vector<std::string> rows;
    for (int row = 1; row <= Console::rowCount; ++row) {
        rows.push_back(rowColours(page, row));
    }
    return rows;
}

testing::AssertionResult rowsMatch(const std::vector<std::string>& actual, const std::map<int, std::string>& expected)
{
    std::ostringstream differences;
    for (const auto& [row, expectedRow] : expected) {
        const auto index = static_cast<std::size_t>(row - 1);
        // Row 0 would turn into a huge index, so it too is reported as missing instead of being
        // read.
        const std::string actualRow = index < actual.size() ? actual[index] : "(no such row)";
        if (actualRow == expectedRow) {
            continue;
        }
        differences << "\nrow " << row << " differs at character " << firstDifference(expectedRow, actualRow) << ":\n"
                    << "  expected |" << expectedRow << "|\n"
                    << "  actual   |" << actualRow << "|";
    }
    if (differences.str().empty()) {
        return testing::AssertionSuccess();
    }
    return testing::AssertionFailure() << differences.str();
}

testing::AssertionResult pageShows(const Console::Page& page, const std::vector<std::string>& expectedRows)
{
    std::map<int, std::string> expected;
    for (int row = 1; row <= Console::rowCount; ++row) {
        const auto index = static_cast<std::size_t>(row - 1);
        expected[row] = index < expectedRows.size() ? expectedRows[index] : "";
    }
    return rowsMatch(pageText(page), expected);
}

} // namespace ScreenSupport
