#include "TerminalCursorMoves.h"

#include <cstdint>

namespace {

int digitCount(int number)
{
    int count = 1;
    for (; number >= 10; number /= 10) {
        ++count;
    }
    return count;
}

// ESC [ n and the final byte; a parameter of 1 is left out, as the default.
int csiLength(int parameter) { return parameter == 1 ? 3 : 3 + digitCount(parameter); }

void appendCsi(std::string& out, int parameter, char final)
{
    out += "\x1b[";
    if (parameter != 1) {
        out += std::to_string(parameter);
    }
    out += final;
}

enum class Horizontal : std::uint8_t { none, backspaces, left, right, column, carriageReturn };
enum class Vertical : std::uint8_t { none, lineFeeds, down, up, row };

// One way of moving: a CUP, or a move along the row and then one along the column.
struct Move {
    bool absolute = false;
    Horizontal horizontal = Horizontal::none;
    int horizontalCount = 0; // columns; after a CR, the columns right of the first
    Vertical vertical = Vertical::none;
    int verticalCount = 0;
    int length = 0;
};

template <class Kind>
struct Part {
    Kind kind;
    int count;
    int length;
};

int cupLength(CursorPosition to)
{
    if (to.column == 1) {
        return to.row == 1 ? 3 : 3 + digitCount(to.row);
    }
    return 4 + digitCount(to.row) + digitCount(to.column);
}

Move bestMove(const CursorMoves& moves, CursorPosition from, CursorPosition to)
{
    if (from == to) {
        return {};
    }
    Move best{true, Horizontal::none, 0, Vertical::none, 0, cupLength(to)};
    if (from.row == 0) {
        return best;
    }

    Part<Horizontal> horizontals[4];
    int horizontalCount = 0;
    const auto addHorizontal = [&](Horizontal kind, int count, int length) {
        horizontals[horizontalCount++] = {kind, count, length};
    };
    const int right = to.column - from.column;
    if (from.column != 0 && right == 0) {
        addHorizontal(Horizontal::none, 0, 0);
    } else if (from.column != 0 && right < 0) {
        addHorizontal(Horizontal::backspaces, -right, -right);
        addHorizontal(Horizontal::left, -right, csiLength(-right));
    } else if (from.column != 0) {
        addHorizontal(Horizontal::right, right, csiLength(right));
    }
    // The absolute ones serve also where the column is not known.
    if (moves.columnAddress && right != 0) {
        addHorizontal(Horizontal::column, to.column, csiLength(to.column));
    }
    if (moves.carriageReturn && right != 0) {
        addHorizontal(Horizontal::carriageReturn, to.column - 1, to.column == 1 ? 1 : 1 + csiLength(to.column - 1));
    }

    Part<Vertical> verticals[3];
    int verticalCount = 0;
    const auto addVertical = [&](Vertical kind, int count, int length) { verticals[verticalCount++] = {kind, count, length}; };
    const int down = to.row - from.row;
    if (down == 0) {
        addVertical(Vertical::none, 0, 0);
    } else {
        if (down > 0 && moves.lineFeed) {
            addVertical(Vertical::lineFeeds, down, down);
        }
        addVertical(down > 0 ? Vertical::down : Vertical::up, down > 0 ? down : -down, csiLength(down > 0 ? down : -down));
        if (moves.rowAddress) {
            addVertical(Vertical::row, to.row, csiLength(to.row));
        }
    }

    for (int h = 0; h < horizontalCount; ++h) {
        for (int v = 0; v < verticalCount; ++v) {
            const int length = horizontals[h].length + verticals[v].length;
            if (length < best.length) {
                best = {false, horizontals[h].kind, horizontals[h].count, verticals[v].kind, verticals[v].count, length};
            }
        }
    }
    return best;
}

} // namespace

int moveLength(const CursorMoves& moves, CursorPosition from, CursorPosition to)
{
    return bestMove(moves, from, to).length;
}

void appendMove(std::string& out, const CursorMoves& moves, CursorPosition from, CursorPosition to)
{
    const Move move = bestMove(moves, from, to);
    if (move.absolute) {
        out += "\x1b["; // CUP, with the default column 1 left out
        if (to.row != 1 || to.column != 1) {
            out += std::to_string(to.row);
        }
        if (to.column != 1) {
            out += ';' + std::to_string(to.column);
        }
        out += 'H';
        return;
    }
    // Along the row first: CR or CHA also ends a wait to wrap, after which a line feed
    // is not the same on every terminal.
    switch (move.horizontal) {
    case Horizontal::none: break;
    case Horizontal::backspaces: out.append(static_cast<std::size_t>(move.horizontalCount), '\b'); break; // BS
    case Horizontal::left: appendCsi(out, move.horizontalCount, 'D'); break;                            // CUB
    case Horizontal::right: appendCsi(out, move.horizontalCount, 'C'); break;                           // CUF
    case Horizontal::column: appendCsi(out, move.horizontalCount, 'G'); break;                          // CHA
    case Horizontal::carriageReturn:
        out += '\r'; // CR: the first column
        if (move.horizontalCount > 0) {
            appendCsi(out, move.horizontalCount, 'C'); // CUF
        }
        break;
    }
    switch (move.vertical) {
    case Vertical::none: break;
    case Vertical::lineFeeds: out.append(static_cast<std::size_t>(move.verticalCount), '\n'); break; // LF
    case Vertical::down: appendCsi(out, move.verticalCount, 'B'); break;                           // CUD
    case Vertical::up: appendCsi(out, move.verticalCount, 'A'); break;                             // CUU
    case Vertical::row: appendCsi(out, move.verticalCount, 'd'); break;                            // VPA
    }
}
