#pragma once

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <string_view>
#include <vector>

// Runs the tallyrex program with its standard streams on pipes: the input is
// written in full and closed, everything the program writes is collected.
namespace ProgramRun {

struct Options {
    // Closes the reading end of the output pipe before the program writes.
    bool outputReaderGone = false;
};

struct Result {
    std::string output;
    std::string errors;
    bool exited = false;   // ended by exit, not by a signal
    int exitStatus = -1;   // when exited
    int signal = 0;        // when not exited
    bool timedOut = false; // killed after the guard time
};

Result run(const std::vector<std::string>& arguments, std::string_view input, Options options = {});

// The run ended by itself with status 0 and wrote nothing to standard error.
testing::AssertionResult endedNormally(const Result& result);

// A screen as the program writes it: 25 lines, `rows` by row number (1 to 25),
// every other row empty.
std::string screen(const std::map<int, std::string>& rows);

// The rows of the main screen that stay as drawn (title, MeM and panel heading,
// key line), with `rows` added or replacing them.
std::string mainScreen(std::map<int, std::string> rows);

// The output split into its lines, for failure messages that show the screen.
std::vector<std::string> lines(const std::string& text);

} // namespace ProgramRun
