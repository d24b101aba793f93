#include "TerminalBand.h"

#include "TerminalLooks.h"

#include <algorithm>
#include <array>
#include <cstdlib>

namespace TerminalBand {

namespace {

bool blankRow(const Console::Page& page, std::size_t row)
{
    return std::all_of(page.cells[row].begin(), page.cells[row].end(),
                       [](const Console::Cell& cell) { return lookOf(cell, true) == Look{}; });
}

} // namespace

int topFor(int rows, int currentTop, const Console::Page* before, const Console::Page& next)
{
    const int height = std::clamp(rows, 1, Console::rowCount);
    const int lastTop = Console::rowCount - height + 1;
    const int cursorRow = std::clamp(next.cursorRow, 1, Console::rowCount);
    // The tops of the bands that hold the cursor's row.
    const int lowestTop = std::max(1, cursorRow - height + 1);
    const int highestTop = std::min(cursorRow, lastTop);

    // Written: changed and not blank now. A row erased (the help page's prompt row
    // once the help has gone) is no reason to keep it in view.
    std::array<int, Console::rowCount + 1> writtenBefore{}; // rows written above each row
    for (std::size_t row = 0; row < Console::rowCount; ++row) {
        const bool written = before != nullptr && before->cells[row] != next.cells[row] && !blankRow(next, row);
        writtenBefore[row + 1] = writtenBefore[row] + (written ? 1 : 0);
    }
    const auto writtenIn = [&](int top) {
        const auto bottom = static_cast<std::size_t>(top + height - 1);
        return writtenBefore[bottom] - writtenBefore[static_cast<std::size_t>(top - 1)];
    };

    const int current = std::clamp(currentTop, 1, lastTop);
    int best = std::clamp(current, lowestTop, highestTop);
    int bestWritten = writtenIn(best);
    for (int top = lowestTop; top <= highestTop; ++top) {
        const int written = writtenIn(top);
        if (written > bestWritten || (written == bestWritten && std::abs(top - current) < std::abs(best - current))) {
            best = top;
            bestWritten = written;
        }
    }
    return best;
}

} // namespace TerminalBand
