#pragma once

#include "ProgramSession.h"

#include <map>
#include <string>
#include <string_view>
#include <vector>

// The program with its standard streams on pipes, as a script would run it: the
// input is written in full and closed, everything the program writes is collected.
namespace ProgramRun {

using ProgramSession::endedNormally;
using ProgramSession::Result;

struct Options {
    // Closes the reading end of the output pipe before the program writes.
    bool outputReaderGone = false;
};

Result run(const std::vector<std::string>& arguments, std::string_view input, Options options = {});

// A screen as the program writes it: 25 lines, `rows` by row number (1 to 25),
// every other row empty.
std::string screen(const std::map<int, std::string>& rows);

// The rows of the main screen that stay as drawn (title, MeM and panel heading,
// key line), with `rows` added or replacing them.
std::string mainScreen(std::map<int, std::string> rows);

// The output split into its lines, for failure messages that show the screen.
std::vector<std::string> lines(const std::string& text);

} // namespace ProgramRun
