#include "TerminalFramePlan.h"

#include "TerminalGlyphs.h"

#include <algorithm>
#include <array>
#include <cstdint>

namespace {

// Rewriting unchanged cells in the pen at hand can be shorter than a move over
// them, but not over more than a CUP's length.
constexpr int longestBridge = 8;
// The ways of standing kept at each cell: the cheapest, and none dearer than the
// cheapest by more than a CUP and a whole SGR could win back.
constexpr std::size_t mostStates = 16;
constexpr int largestSaving = 48;

constexpr int eraseLineLength = 3;   // ESC [ K
constexpr int eraseScreenLength = 3; // ESC [ J
constexpr int columnCount = Console::columnCount;

int csiLength(int parameter)
{
    int length = parameter == 1 ? 3 : 4;
    for (; parameter >= 10; parameter /= 10) {
        ++length;
    }
    return length;
}

template <std::size_t count>
std::array<int, count> filled(int value)
{
    std::array<int, count> values{};
    values.fill(value);
    return values;
}

enum class Step : std::uint8_t { start, skip, glyph, eraseCharacters, eraseLine, eraseScreen };

// One way the terminal may stand after the cells planned so far, and how it got there.
struct State {
    CursorPosition cursor;
    int pen = -1; // into the plan's pens; -1: not known
    // The row has been erased to its end in this background before the current cell; -1: not.
    int erasedBackground = -1;
    // So has every row below it, to the end of the screen; -1: not.
    int screenErasedBackground = -1;
    int cost = 0;
    int parent = -1;
    Step step = Step::start;
    int row = 0; // the cell of the step: its row among those that may have changed, its column from 0
    int column = 0;
    int count = 0; // the cells erased by ECH
};

class Planner {
public:
    Planner(const CellChanges& cells, const PlanTerms& terms) : cells_(cells), terms_(terms) {}

    void plan(CursorPosition cursor, const std::optional<Pen>& pen, std::optional<CursorPosition> cursorAt);
    void write(std::string& out, CursorPosition& cursor, std::optional<Pen>& pen) const;

private:
    // A row here is one of the rows that may have changed, by its place among them.
    const RowChange& line(int row) const { return cells_.rows[static_cast<std::size_t>(row)]; }
    const Look& wanted(int row, int column) const { return line(row).wanted[static_cast<std::size_t>(column)]; }
    const std::optional<Look>& shown(int row, int column) const
    {
        return line(row).shown[static_cast<std::size_t>(column)];
    }
    CursorPosition cellAt(int row, int column) const
    {
        return {cells_.firstRow + line(row).row, cells_.firstColumn + column};
    }
    ColorMode mode() const { return terms_.capabilities.colorMode; }

    bool rowChanged(int row) const;
    void prepareScreenErase();
    void prepareRow(int row);
    bool looksRight(const State& state, int row, int column) const;
    void expand(int row, int column, int from);
    void add(int column, const State& state);
    void prune(std::vector<int>& states) const;
    int penIndex(const Pen& pen);
    int blankPenIndex(int background, int foreground);
    int sgrCost(int from, int to);
    bool eraseLineFits(int background) const;
    bool eraseScreenFits(int row, int background) const;
    bool screenErasedIn(const std::vector<int>& states) const;
    CursorPosition cursorAfterGlyph(CursorPosition cell, int column) const;

    const CellChanges& cells_;
    const PlanTerms& terms_;
    std::vector<Pen> pens_;
    std::vector<Rendition> renditions_;
    static constexpr std::size_t colorCount = 16;
    std::array<int, colorCount * colorCount> blankPens_ = filled<colorCount * colorCount>(-1); // by background, foreground
    static constexpr std::size_t cachedPens = 32; // and from an unknown pen
    std::array<int, (cachedPens + 1) * cachedPens> sgrLengths_ = filled<(cachedPens + 1) * cachedPens>(-1);
    std::vector<State> states_; // every state reached
    int best_ = -1;
    std::optional<CursorPosition> cursorAt_;

    // Of the row being planned, by column.
    std::array<int, columnCount> glyphLength_{};
    std::array<bool, columnCount> glyphSure_{};
    std::array<int, columnCount> glyphPen_{};
    std::array<int, columnCount> blankRunEnd_{};    // after the run of blanks on the same background from here
    std::array<int, columnCount> nextForeground_{}; // of the next glyph to write from here on; -1: none
    std::array<bool, columnCount> eraseLineWorthwhile_{};
    std::array<std::vector<int>, columnCount + 1> atColumn_; // the states before each column (the last: after the row)
    // By row: the rows below it hold blanks to change, or nothing an erase would cost.
    std::vector<bool> screenEraseWorthwhile_;
};

bool Planner::rowChanged(int row) const
{
    for (int column = 0; column < columnCount; ++column) {
        if (shown(row, column) != wanted(row, column)) {
            return true;
        }
    }
    return false;
}

// An erase to the screen's end that changes no blank below is no shorter there than
// one to the row's end, and would only make every row below worth planning.
void Planner::prepareScreenErase()
{
    const int rows = static_cast<int>(cells_.rows.size());
    screenEraseWorthwhile_.assign(static_cast<std::size_t>(rows), false);
    bool blanksToChange = false;
    bool glyphsBelow = false;
    for (int row = rows - 1; row >= 0; --row) {
        screenEraseWorthwhile_[static_cast<std::size_t>(row)] = blanksToChange || !glyphsBelow;
        for (int column = 0; column < columnCount; ++column) {
            const Look& look = wanted(row, column);
            blanksToChange = blanksToChange || (look.blank() && shown(row, column) != look);
            glyphsBelow = glyphsBelow || !look.blank();
        }
    }
}

void Planner::prepareRow(int row)
{
    std::string glyph;
    int foreground = -1;
    int blanksToChange = 0;
    int glyphsRight = 0;
    for (int column = columnCount - 1; column >= 0; --column) {
        const Look& look = wanted(row, column);
        glyph.clear();
        appendGlyph(glyph, look, terms_.capabilities);
        const auto at = static_cast<std::size_t>(column);
        glyphLength_[at] = static_cast<int>(glyph.size());
        // Beside the probed ambiguous ones, the glyphs of 0x80 to 0xFF are letters,
        // lines and signs that every terminal draws narrow.
        glyphSure_[at] = glyph.size() == 1 || terms_.glyphWidthsKnown;
        glyphPen_[at] = look.blank() ? -1 : penIndex(penFor(look, std::nullopt, mode()));
        const bool continuesRun = column + 1 < columnCount && look.blank() && wanted(row, column + 1) == look;
        blankRunEnd_[at] = continuesRun ? blankRunEnd_[at + 1] : column + 1;
        const bool right = shown(row, column) == look;
        if (!look.blank() && !right) {
            foreground = look.foreground;
        }
        nextForeground_[at] = foreground;
        blanksToChange += look.blank() && !right ? 1 : 0;
        glyphsRight += !look.blank() && right ? 1 : 0;
        // Each glyph an erase to the row's end wipes out costs a byte to write again,
        // and each blank it erases saves one at most, beside a move.
        eraseLineWorthwhile_[at] = blanksToChange > 0 && glyphsRight <= blanksToChange + longestBridge;
    }
}

bool Planner::looksRight(const State& state, int row, int column) const
{
    const Look& look = wanted(row, column);
    if (state.erasedBackground >= 0) {
        return look == Look{' ', 7, state.erasedBackground};
    }
    if (state.screenErasedBackground >= 0) {
        return look == Look{' ', 7, state.screenErasedBackground};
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
    prepareScreenErase();
    for (int row = 0; row < static_cast<int>(cells_.rows.size()); ++row) {
        // After an erase to the end of the screen a row that has not changed may still
        // have to be written again.
        if (!rowChanged(row) && !screenErasedIn(frontier)) {
            continue;
        }
        prepareRow(row);
        for (std::vector<int>& states : atColumn_) {
            states.clear();
        }
        atColumn_[0] = frontier;
        for (int column = 0; column < columnCount; ++column) {
            prune(atColumn_[static_cast<std::size_t>(column)]);
            const std::vector<int> states = atColumn_[static_cast<std::size_t>(column)];
            for (const int state : states) {
                expand(row, column, state);
            }
        }
        // An erase to the row's end says nothing of the next row; one to the end of the
        // screen says what it shows.
        const std::vector<int> ends = atColumn_.back();
        const auto erased = [this](int state) {
            const State& end = states_[static_cast<std::size_t>(state)];
            return end.erasedBackground != end.screenErasedBackground;
        };
        std::erase_if(atColumn_.back(), erased);
        for (const int end : ends) {
            if (erased(end)) {
                State carried = states_[static_cast<std::size_t>(end)];
                carried.erasedBackground = carried.screenErasedBackground;
                carried.parent = end;
                carried.step = Step::skip;
                add(columnCount, carried);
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
        for (++next; next < columnCount && looksRight(state, row, next);) {
            ++next;
        }
        State skipped = state;
        skipped.parent = from;
        skipped.step = Step::skip;
        add(next, skipped);
    }
    const bool bridge = right && state.cursor == cell && next < columnCount && next - column <= longestBridge;
    // An erase may start at a blank that is right already: at the row's start, say,
    // which a line feed reaches in one byte. One to the end of the screen may start
    // where the rest of the row is right, for the rows below.
    const bool erase = terms_.eraseInBackground && look.blank() &&
                       (next < columnCount || eraseScreenFits(row, look.background));
    if (right && !bridge && !erase) {
        return;
    }

    const int move = moveLength(terms_.moves, state.cursor, cell);
    // A blank is drawn in any foreground: the one at hand, or the next glyph's.
    int pens[2] = {glyphPen_[at], -1};
    if (look.blank()) {
        const int foreground = nextForeground_[at];
        pens[0] = blankPenIndex(look.background, foreground >= 0 ? foreground : 7);
        if (state.pen >= 0) {
            pens[1] = blankPenIndex(look.background, pens_[static_cast<std::size_t>(state.pen)].foreground);
        }
    }
    for (const int pen : pens) {
        if (pen < 0) {
            continue;
        }
        const int before = state.cost + move + sgrCost(state.pen, pen);
        if (!right || bridge) {
            add(column + 1, State{cursorAfterGlyph(cell, column), pen, state.erasedBackground,
                                  state.screenErasedBackground, before + glyphLength_[at], from, Step::glyph, row,
                                  column, 0});
        }
        if (!erase) {
            continue;
        }
        const int count = blankRunEnd_[at] - column;
        if (count >= 2 && next < blankRunEnd_[at]) {
            add(column + count, State{cell, pen, state.erasedBackground, state.screenErasedBackground,
                                      before + csiLength(count), from, Step::eraseCharacters, row, column, count});
        }
        if (eraseLineFits(look.background) && eraseLineWorthwhile_[at] && state.erasedBackground < 0) {
            add(column + 1, State{cell, pen, look.background, state.screenErasedBackground, before + eraseLineLength,
                                  from, Step::eraseLine, row, column, 0});
        }
        if (eraseScreenFits(row, look.background) && state.erasedBackground < 0) {
            add(column + 1, State{cell, pen, look.background, look.background, before + eraseScreenLength, from,
                                  Step::eraseScreen, row, column, 0});
        }
    }
}

void Planner::add(int column, const State& state)
{
    std::vector<int>& states = atColumn_[static_cast<std::size_t>(column)];
    for (const int index : states) {
        State& other = states_[static_cast<std::size_t>(index)];
        if (other.cursor == state.cursor && other.pen == state.pen && other.erasedBackground == state.erasedBackground &&
            other.screenErasedBackground == state.screenErasedBackground) {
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

int Planner::blankPenIndex(int background, int foreground)
{
    int& index = blankPens_[static_cast<std::size_t>(background) * colorCount + static_cast<std::size_t>(foreground)];
    if (index < 0) {
        index = penIndex(blankPen(background, foreground, mode()));
    }
    return index;
}

int Planner::sgrCost(int from, int to)
{
    if (from == to) {
        return 0;
    }
    // Between the few pens of a frame, each length is worked out once.
    const std::size_t fromRow = from < 0 ? 0 : static_cast<std::size_t>(from) + 1;
    const auto toColumn = static_cast<std::size_t>(to);
    const bool kept = fromRow <= cachedPens && toColumn < cachedPens;
    const std::size_t cached = fromRow * cachedPens + toColumn;
    if (kept && sgrLengths_[cached] >= 0) {
        return sgrLengths_[cached];
    }
    const Rendition* have = from >= 0 ? &renditions_[static_cast<std::size_t>(from)] : nullptr;
    const int length = sgrLength(have, renditions_[static_cast<std::size_t>(to)]);
    if (kept) {
        sgrLengths_[cached] = length;
    }
    return length;
}

// EL clears to the terminal's right edge: any margin there is black, and must stay so.
bool Planner::eraseLineFits(int background) const
{
    const bool atEdge = cells_.firstColumn + columnCount - 1 == cells_.terminalColumns;
    return atEdge || background == 0;
}

// ED clears every row below too: each of them must be one the plan writes, down to
// the screen's last, any margin it reaches must be black, and stay so, and it must
// be worth it.
bool Planner::eraseScreenFits(int row, int background) const
{
    if (cells_.terminalRows <= 0 || !screenEraseWorthwhile_[static_cast<std::size_t>(row)]) {
        return false;
    }
    const int rows = static_cast<int>(cells_.rows.size());
    if (line(rows - 1).row != cells_.rowsShown - 1 || line(rows - 1).row - line(row).row != rows - 1 - row) {
        return false;
    }
    const bool noMargin = cells_.firstColumn == 1 && columnCount == cells_.terminalColumns &&
                          cells_.firstRow + cells_.rowsShown - 1 == cells_.terminalRows;
    return noMargin || background == 0;
}

bool Planner::screenErasedIn(const std::vector<int>& states) const
{
    return std::any_of(states.begin(), states.end(), [this](int state) {
        return states_[static_cast<std::size_t>(state)].screenErasedBackground >= 0;
    });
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
        case Step::eraseScreen: out += "\x1b[J"; break; // ED: to the end of the screen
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
