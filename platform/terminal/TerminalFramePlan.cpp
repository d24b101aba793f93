#include "TerminalFramePlan.h"

#include "TerminalGlyphs.h"

#include <algorithm>
#include <cstdint>

namespace {

// Rewriting unchanged cells in the pen at hand can be shorter than a move over
// them, but not over more than a CUP's length.
constexpr int longestBridge = 8;
// The ways of standing kept at each cell: the cheapest, and none dearer than the
// cheapest by more than a CUP and a whole SGR could win back.
constexpr std::size_t mostStates = 24;
constexpr int largestSaving = 48;

constexpr int eraseLineLength = 3; // ESC [ K

int csiLength(int parameter)
{
    int length = parameter == 1 ? 3 : 4;
    for (; parameter >= 10; parameter /= 10) {
        ++length;
    }
    return length;
}

enum class Step : std::uint8_t { start, skip, glyph, eraseCharacters, eraseLine };

// One way the terminal may stand after the cells planned so far, and how it got there.
struct State {
    CursorPosition cursor;
    int pen = -1; // into the plan's pens; -1: not known
    // The row has been erased to its end in this background before the current cell; -1: not.
    int erasedBackground = -1;
    int cost = 0;
    int parent = -1;
    Step step = Step::start;
    int row = 0; // the cell of the step, from 0 in the block
    int column = 0;
    int count = 0; // the cells erased by ECH
};

class Planner {
public:
    Planner(const CellChanges& cells, const PlanTerms& terms) : cells_(cells), terms_(terms)
    {
        const auto columns = static_cast<std::size_t>(cells.columnCount);
        glyphLength_.resize(columns);
        glyphSure_.resize(columns);
        glyphPen_.resize(columns);
        blankRunEnd_.resize(columns);
        nextForeground_.resize(columns);
        atColumn_.resize(columns + 1);
    }

    void plan(CursorPosition cursor, const std::optional<Pen>& pen, std::optional<CursorPosition> cursorAt);
    void write(std::string& out, CursorPosition& cursor, std::optional<Pen>& pen) const;

private:
    const Look& wanted(int row, int column) const { return cells_.wanted[index(row, column)]; }
    const std::optional<Look>& shown(int row, int column) const { return cells_.shown[index(row, column)]; }
    std::size_t index(int row, int column) const { return static_cast<std::size_t>(row * cells_.columnCount + column); }
    CursorPosition cellAt(int row, int column) const { return {cells_.firstRow + row, cells_.firstColumn + column}; }
    ColorMode mode() const { return terms_.capabilities.colorMode; }

    bool rowChanged(int row) const;
    void prepareRow(int row);
    bool looksRight(const State& state, int row, int column) const;
    void expand(int row, int column, int from);
    void add(int column, const State& state);
    void prune(std::vector<int>& states) const;
    int penIndex(const Pen& pen);
    int sgrCost(int from, int to) const;
    bool eraseLineFits(int background) const;
    CursorPosition cursorAfterGlyph(CursorPosition cell, int column) const;

    const CellChanges& cells_;
    const PlanTerms& terms_;
    std::vector<Pen> pens_;
    std::vector<Rendition> renditions_;
    std::vector<State> states_; // every state reached; a parent before its children
    int best_ = -1;
    std::optional<CursorPosition> cursorAt_;

    // Of the row being planned, by column.
    std::vector<int> glyphLength_;
    std::vector<bool> glyphSure_;
    std::vector<int> glyphPen_;
    std::vector<int> blankRunEnd_;    // after the run of blanks on the same background from here
    std::vector<int> nextForeground_; // of the next glyph to write from here on; -1: none
    std::vector<std::vector<int>> atColumn_; // the states before each column (the last: after the row)
};

bool Planner::rowChanged(int row) const
{
    for (int column = 0; column < cells_.columnCount; ++column) {
        if (shown(row, column) != wanted(row, column)) {
            return true;
        }
    }
    return false;
}

void Planner::prepareRow(int row)
{
    std::string glyph;
    int foreground = -1;
    for (int column = cells_.columnCount - 1; column >= 0; --column) {
        const Look& look = wanted(row, column);
        glyph.clear();
        appendGlyph(glyph, look, terms_.capabilities);
        const auto at = static_cast<std::size_t>(column);
        glyphLength_[at] = static_cast<int>(glyph.size());
        // Beside the probed ambiguous ones, the glyphs of 0x80 to 0xFF are letters,
        // lines and signs that every terminal draws narrow.
        glyphSure_[at] = glyph.size() == 1 || terms_.glyphWidthsKnown;
        glyphPen_[at] = look.blank() ? -1 : penIndex(penFor(look, std::nullopt, mode()));
        const bool continuesRun = column + 1 < cells_.columnCount && look.blank() && wanted(row, column + 1) == look;
        blankRunEnd_[at] = continuesRun ? blankRunEnd_[at + 1] : column + 1;
        if (!look.blank() && shown(row, column) != look) {
            foreground = look.foreground;
        }
        nextForeground_[at] = foreground;
    }
}

bool Planner::looksRight(const State& state, int row, int column) const
{
    const Look& look = wanted(row, column);
    if (state.erasedBackground >= 0) {
        return look == Look{' ', 7, state.erasedBackground};
    }
    return shown(row, column) == look;
}

void Planner::plan(CursorPosition cursor, const std::optional<Pen>& pen, std::optional<CursorPosition> cursorAt)
{
    cursorAt_ = cursorAt;
    State start;
    start.cursor = cursor;
    start.pen = pen ? penIndex(*pen) : -1;
    states_.push_back(start);
    std::vector<int> frontier{0};
    for (int row = 0; row < cells_.rowCount; ++row) {
        if (!rowChanged(row)) {
            continue;
        }
        prepareRow(row);
        for (std::vector<int>& states : atColumn_) {
            states.clear();
        }
        atColumn_[0] = frontier;
        for (int column = 0; column < cells_.columnCount; ++column) {
            prune(atColumn_[static_cast<std::size_t>(column)]);
            const std::vector<int> states = atColumn_[static_cast<std::size_t>(column)];
            for (const int state : states) {
                expand(row, column, state);
            }
        }
        // An erase to the row's end says nothing of the next row.
        const std::vector<int> ends = atColumn_.back();
        const auto erased = [this](int state) { return states_[static_cast<std::size_t>(state)].erasedBackground >= 0; };
        std::erase_if(atColumn_.back(), erased);
        for (const int end : ends) {
            if (erased(end)) {
                State carried = states_[static_cast<std::size_t>(end)];
                carried.erasedBackground = -1;
                carried.parent = end;
                carried.step = Step::skip;
                add(cells_.columnCount, carried);
            }
        }
        frontier = atColumn_.back();
        prune(frontier);
    }
    int bestCost = 0;
    for (const int end : frontier) {
        const State& state = states_[static_cast<std::size_t>(end)];
        const int cost = state.cost + (cursorAt ? moveLength(terms_.moves, state.cursor, *cursorAt) : 0);
        if (best_ < 0 || cost < bestCost) {
            best_ = end;
            bestCost = cost;
        }
    }
}

void Planner::expand(int row, int column, int from)
{
    const State state = states_[static_cast<std::size_t>(from)];
    const Look& look = wanted(row, column);
    const auto at = static_cast<std::size_t>(column);
    const CursorPosition cell = cellAt(row, column);
    const bool right = looksRight(state, row, column);
    int next = column; // the first cell from here on that is to change
    if (right) {
        for (++next; next < cells_.columnCount && looksRight(state, row, next);) {
            ++next;
        }
        State skipped = state;
        skipped.parent = from;
        skipped.step = Step::skip;
        add(next, skipped);
    }
    const bool bridge = right && state.cursor == cell && next < cells_.columnCount && next - column <= longestBridge;
    // An erase may start at a blank that is right already: at the row's start, say,
    // which a line feed reaches in one byte.
    const bool erase = terms_.eraseInBackground && look.blank() && next < cells_.columnCount;
    if (right && !bridge && !erase) {
        return;
    }

    const int move = moveLength(terms_.moves, state.cursor, cell);
    // A blank is drawn in any foreground: the one at hand, or the next glyph's.
    int pens[2] = {glyphPen_[at], -1};
    if (look.blank()) {
        const int foreground = nextForeground_[at];
        pens[0] = penIndex(blankPen(look.background, foreground >= 0 ? foreground : 7, mode()));
        if (state.pen >= 0) {
            pens[1] = penIndex(blankPen(look.background, pens_[static_cast<std::size_t>(state.pen)].foreground, mode()));
        }
    }
    for (const int pen : pens) {
        if (pen < 0) {
            continue;
        }
        const int before = state.cost + move + sgrCost(state.pen, pen);
        if (!right || bridge) {
            add(column + 1, State{cursorAfterGlyph(cell, column), pen, state.erasedBackground,
                                  before + glyphLength_[at], from, Step::glyph, row, column, 0});
        }
        if (!erase) {
            continue;
        }
        const int count = blankRunEnd_[at] - column;
        if (count >= 2 && next < blankRunEnd_[at]) {
            add(column + count, State{cell, pen, state.erasedBackground, before + csiLength(count), from,
                                      Step::eraseCharacters, row, column, count});
        }
        if (eraseLineFits(look.background)) {
            add(column + 1, State{cell, pen, look.background, before + eraseLineLength, from, Step::eraseLine, row,
                                  column, 0});
        }
    }
}

void Planner::add(int column, const State& state)
{
    std::vector<int>& states = atColumn_[static_cast<std::size_t>(column)];
    for (const int index : states) {
        State& other = states_[static_cast<std::size_t>(index)];
        if (other.cursor == state.cursor && other.pen == state.pen && other.erasedBackground == state.erasedBackground) {
            if (state.cost < other.cost) {
                other = state; // it has no children yet: those come from the columns after
            }
            return;
        }
    }
    states.push_back(static_cast<int>(states_.size()));
    states_.push_back(state);
}

void Planner::prune(std::vector<int>& states) const
{
    if (states.empty()) {
        return;
    }
    const auto costOf = [this](int index) { return states_[static_cast<std::size_t>(index)].cost; };
    const auto cheaper = [&costOf](int a, int b) { return costOf(a) < costOf(b); };
    const int least = costOf(*std::min_element(states.begin(), states.end(), cheaper));
    std::erase_if(states, [&](int index) { return costOf(index) > least + largestSaving; });
    if (states.size() > mostStates) {
        std::nth_element(states.begin(), states.begin() + mostStates, states.end(), cheaper);
        states.resize(mostStates);
    }
}

int Planner::penIndex(const Pen& pen)
{
    const auto found = std::find(pens_.begin(), pens_.end(), pen);
    if (found != pens_.end()) {
        return static_cast<int>(found - pens_.begin());
    }
    pens_.push_back(pen);
    renditions_.push_back(renditionOf(pen, mode()));
    return static_cast<int>(pens_.size()) - 1;
}

int Planner::sgrCost(int from, int to) const
{
    if (from == to) {
        return 0;
    }
    const Rendition* have = from >= 0 ? &renditions_[static_cast<std::size_t>(from)] : nullptr;
    return sgrLength(have, renditions_[static_cast<std::size_t>(to)]);
}

// EL clears to the terminal's right edge: any margin there is black, and must stay so.
bool Planner::eraseLineFits(int background) const
{
    const bool atEdge = cells_.firstColumn + cells_.columnCount - 1 == cells_.terminalColumns;
    return atEdge || background == 0;
}

CursorPosition Planner::cursorAfterGlyph(CursorPosition cell, int column) const
{
    // In the last column the cursor waits to wrap; a glyph two columns wide there
    // has wrapped.
    const bool lastColumn = cell.column == cells_.terminalColumns;
    if (glyphSure_[static_cast<std::size_t>(column)]) {
        return {cell.row, lastColumn ? 0 : cell.column + 1};
    }
    return {lastColumn ? 0 : cell.row, 0};
}

void Planner::write(std::string& out, CursorPosition& cursor, std::optional<Pen>& pen) const
{
    std::vector<int> path;
    for (int state = best_; state > 0; state = states_[static_cast<std::size_t>(state)].parent) {
        path.push_back(state);
    }
    for (auto step = path.rbegin(); step != path.rend(); ++step) {
        const State& state = states_[static_cast<std::size_t>(*step)];
        const State& before = states_[static_cast<std::size_t>(state.parent)];
        if (state.step == Step::skip || state.step == Step::start) {
            continue;
        }
        appendMove(out, terms_.moves, before.cursor, cellAt(state.row, state.column));
        const Rendition* have = before.pen >= 0 ? &renditions_[static_cast<std::size_t>(before.pen)] : nullptr;
        appendSgr(out, have, renditions_[static_cast<std::size_t>(state.pen)]);
        switch (state.step) {
        case Step::glyph: appendGlyph(out, wanted(state.row, state.column), terms_.capabilities); break;
        case Step::eraseCharacters: out += "\x1b[" + std::to_string(state.count) + "X"; break; // ECH
        case Step::eraseLine: out += "\x1b[K"; break;                                        // EL: to the row's end
        case Step::start:
        case Step::skip: break;
        }
    }
    const State& last = states_[static_cast<std::size_t>(best_)];
    cursor = last.cursor;
    if (last.pen >= 0) {
        pen = pens_[static_cast<std::size_t>(last.pen)];
    }
    if (cursorAt_) {
        appendMove(out, terms_.moves, cursor, *cursorAt_);
        cursor = *cursorAt_;
    }
}

} // namespace

void writeChanges(std::string& out, const CellChanges& cells, const PlanTerms& terms, CursorPosition& cursor,
                  std::optional<Pen>& pen, std::optional<CursorPosition> cursorAt)
{
    Planner planner(cells, terms);
    planner.plan(cursor, pen, cursorAt);
    planner.write(out, cursor, pen);
}
