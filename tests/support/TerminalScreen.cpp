/*
 * Replays terminal output on a small in-memory screen and returns the text left on it. The bytes
 * go through step, which prints a character, acts on a control byte or hands an escape sequence to
 * escape, and from there cursor moves and erases reach controlSequence. They all share one grid of
 * cells, the cursor and a pending wrap flag, so the result depends on replaying the output in
 * order from its start. Each call begins with a blank screen and the cursor at the top left.
 */
#include "TerminalScreen.h"

#include <algorithm>
#include <array>
#include <charconv>

namespace {

constexpr int rowCount = 25;
constexpr int columnCount = 80;

// Rows and columns are 0-based in here, while the sequences count from 1. The cursor stays inside
// the grid at all times: put stops at the last column, lineFeed at the last row, and moveTo
// clamps.
class Screen {
public:
    // The cells start as empty strings, which would take no room in a row's text and shift what
    // follows to the left, so they are filled with spaces first.
    Screen() { clear(0, rowCount * columnCount); }

    void apply(std::string_view output)
    {
        // Each step returns a position beyond the one it was given, even for bytes it ignores,
        // which is what ends the loop.
        for (std::size_t at = 0; at < output.size();) {
            at = step(output, at);
        }
    }

    std::vector<std::string> rows() const
    {
        std::vector<std::string> rows;
        for (int row = 0; row < rowCount; ++row) {
            std::string text;
            for (int column = 0; column < columnCount; ++column) {
                text += cell(row, column);
            }
            text.erase(text.find_last_not_of(' ') + 1);
            rows.push_back(text);
        }
        return rows;
    }

private:
    // A column of columnCount is allowed as the end of a range: index(2, 80) is 240, the first
    // cell of row 3.
    static int index(int row, int column) { return row * columnCount + column; }
    std::string& cell(int row, int column) { return cells_[static_cast<std::size_t>(index(row, column))]; }
    const std::string& cell(int row, int column) const { return cells_[static_cast<std::size_t>(index(row, column))]; }

    // Blanks the cells from `from` up to but not including `to`; the cursor does not move.
    void clear(int from, int to)
    {
        for (int cell = from; cell < to; ++cell) {
            cells_[static_cast<std::size_t>(cell)] = " ";
        }
    }

    void lineFeed()
    {
        if (row_ < rowCount - 1) {
            ++row_;
            return;
        }
        // On the last row the screen scrolls: the rotation brings the top row to the bottom, where
        // its old text must then be cleared.
        std::rotate(cells_.begin(), cells_.begin() + columnCount, cells_.end());
        clear(index(rowCount - 1, 0), rowCount * columnCount);
    }

    void put(std::string glyph)
    {
        // A glyph in column 79 leaves the cursor there, and the wrap waits for the next glyph. A
        // full row followed by CR LF therefore moves down one row, not two, and filling the bottom
        // right cell does not scroll.
        if (pendingWrap_) {
            pendingWrap_ = false;
            column_ = 0;
            lineFeed();
        }
        cell(row_, column_) = std::move(glyph);
        if (column_ == columnCount - 1) {
            pendingWrap_ = true;
        } else {
            ++column_;
        }
    }

    void moveTo(int row, int column)
    {
        row_ = std::clamp(row, 0, rowCount - 1);
        column_ = std::clamp(column, 0, columnCount - 1);
        pendingWrap_ = false;
    }

    // The numbers of "12;40", each 0 where it is not given.
    static std::array<int, 4> numbers(std::string_view text)
    {
        // A missing or unreadable number keeps its 0, since from_chars leaves the value alone on
        // failure: ";40" gives 0, 40, 0, 0. Numbers after the fourth are dropped.
        std::array<int, 4> values{};
        for (std::size_t i = 0; i < values.size() && !text.empty(); ++i) {
            std::from_chars(text.data(), text.data() + text.size(), values[i]);
            const auto separator = text.find(';');
            text = separator == std::string_view::npos ? std::string_view{} : text.substr(separator + 1);
        }
        return values;
    }

    void controlSequence(std::string_view parameters, char final)
    {
        if (!parameters.empty() && (parameters.front() == '?' || parameters.front() == '>')) {
            return; // modes and queries
        }
        const auto values = numbers(parameters);
        // For moves a missing number and 0 both mean 1, whereas the erases below test values[0]
        // itself, because 0 is a choice of its own there.
        const int count = std::max(values[0], 1);
        switch (final) {
        case 'H':
        // "12;40H" goes to row 11, column 39, and a bare "H" to the top left.
        case 'f': moveTo(std::max(values[0], 1) - 1, std::max(values[1], 1) - 1); break;
        case 'A': moveTo(row_ - count, column_); break;
        case 'B': moveTo(row_ + count, column_); break;
        case 'C': moveTo(row_, column_ + count); break;
        case 'D': moveTo(row_, column_ - count); break;
        case 'G': moveTo(row_, count - 1); break;
        case 'd': moveTo(count - 1, column_); break;
        case 'J':
            if (values[0] == 0) {
                clear(index(row_, column_), rowCount * columnCount);
            } else if (values[0] == 1) {
                // The cell under the cursor belongs to the erased part, hence the + 1.
                clear(0, index(row_, column_) + 1);
            } else {
                clear(0, rowCount * columnCount);
            }
            break;
        case 'K':
            if (values[0] == 0) {
                clear(index(row_, column_), index(row_, columnCount));
            } else if (values[0] == 1) {
                clear(index(row_, 0), index(row_, column_) + 1);
            } else {
                clear(index(row_, 0), index(row_, columnCount));
            }
            break;
        // Erases without moving the cursor, and stops at the row's end so that a large count
        // cannot reach the next row.
        case 'X': clear(index(row_, column_), index(row_, std::min(column_ + count, columnCount))); break;
        default: break; // colours and the rest
        }
    }

    // Skips a string that ends in BEL or ST (ESC \), from `at` on.
    static std::size_t skipString(std::string_view output, std::size_t at)
    {
        for (; at < output.size(); ++at) {
            if (output[at] == '\a') {
                return at + 1;
            }
            if (output[at] == '\x1b' && at + 1 < output.size() && output[at + 1] == '\\') {
                return at + 2;
            }
        }
        // An unterminated string swallows the rest of the output.
        return at;
    }

    std::size_t escape(std::string_view output, std::size_t at)
    {
        if (at >= output.size()) {
            return at;
        }
        const char kind = output[at++];
        switch (kind) {
        case '[': {
            const std::size_t start = at;
            // Parameters run up to a final byte from 0x40 to 0x7E; a sequence cut off before that
            // has no effect.
            while (at < output.size() && !(output[at] >= 0x40 && output[at] <= 0x7E)) {
                ++at;
            }
            if (at < output.size()) {
                controlSequence(output.substr(start, at - start), output[at]);
                ++at;
            }
            return at;
        }
        case ']':
        case 'P':
        case '_':
        case '^': return skipString(output, at);
        case '(':
        // Skips the byte that names the set. At the end of the output this may point past it,
        // which the loop in apply accepts.
        case ')': return at + 1; // a character set
        case '7': // DECSC
            savedRow_ = row_;
            savedColumn_ = column_;
            return at;
        case '8': moveTo(savedRow_, savedColumn_); return at; // DECRC
        default: return at;
        }
    }

    std::size_t step(std::string_view output, std::size_t at)
    {
        const auto byte = static_cast<unsigned char>(output[at]);
        if (byte == 0x1B) {
            return escape(output, at + 1);
        }
        if (byte == '\r') {
            column_ = 0;
            pendingWrap_ = false;
        } else if (byte == '\n') {
            // The column is kept, so a line feed without CR continues below the same column.
            lineFeed();
            pendingWrap_ = false;
        } else if (byte == '\b') {
            moveTo(row_, column_ - 1);
        } else if (byte >= 0x20 && byte != 0x7F) {
            // One character, UTF-8 as it came.
            std::size_t length = byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : byte >= 0xC0 ? 2 : 1;
            // The lead byte gives the length, which is cut to what is left when the output ends
            // inside a character. Whatever its length, the character fills one cell.
            length = std::min(length, output.size() - at);
            put(std::string(output.substr(at, length)));
            return at + length;
        }
        return at + 1;
    }

    std::array<std::string, static_cast<std::size_t>(rowCount) * columnCount> cells_;
    int row_ = 0;
    int column_ = 0;
    // True only while the cursor is in the last column and that cell has just been written; CR,
    // line feeds and cursor moves drop it.
    bool pendingWrap_ = false;
    int savedRow_ = 0;
    int savedColumn_ = 0;
};

} // namespace

std::vector<std::string> terminalRowsAfter(std::string_view output)
{
    Screen screen;
    screen.apply(output);
    return screen.rows();
}
