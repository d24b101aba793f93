#pragma once

#include <optional>
#include <span>
#include <string>

// The options that may come before the first calculation. Everything from the first
// word that is not an option on, or from the one after "--", is the calculation, as
// the command line always was: "-5" included.
struct ProgramOptions {
    bool help = false;
    bool version = false;
    bool quiet = false;                  // no tones, no bells, no waiting for them
    bool window = false;                 // the screen in a window of its own
    bool fourByThree = false;            // --aspect 4:3: the window's screen in the VGA monitor's shape
    std::optional<std::string> tapeFile; // keep the tape in this file
    std::string calculation;             // the words that follow, each after a blank
};

struct ParsedOptions {
    ProgramOptions options;
    std::string error; // empty, or what was wrong (an unknown option, a missing value)
};

// The words after the program's name.
ParsedOptions parseOptions(std::span<const char* const> words);

// One line an option, for the usage text.
std::string optionsHelp();
