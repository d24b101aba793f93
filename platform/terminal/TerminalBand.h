#pragma once

#include "Screen.h"

// A terminal a few rows short of the page (tmux's pane under its status line, a
// small desktop's first window) shows a band of it: as many consecutive rows as the
// terminal has, always holding the cursor's row. The band stays put while the
// cursor stays in it and nothing is written outside; otherwise it moves to hold the
// cursor and the most of the rows written since the page before, and of the places
// that do, to the one nearest to where it stood.
namespace TerminalBand {

// Fewer rows would show less than half the page, too little to follow the tape by.
constexpr int leastRows = 12;

// The page's row on the band's top row, for a terminal of `rows` rows (1 where the
// whole page fits). `before` is the page the band stood at `currentTop` for; none
// (at start, after a resize): nothing counts as just written.
int topFor(int rows, int currentTop, const Console::Page* before, const Console::Page& next);

} // namespace TerminalBand
