#pragma once

#include <string>
#include <string_view>
#include <vector>

// What a terminal of 80 by 25 cells shows after the given output, row by row, each
// without its trailing blanks: enough of a VT100 for what the program writes (cursor
// moves, erases, UTF-8 text; colours do not matter here). Other sequences are skipped.
std::vector<std::string> terminalRowsAfter(std::string_view output);
