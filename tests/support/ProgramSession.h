#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <sys/resource.h>
#include <vector>

// Runs the tallyrex program as a user's session through pipes: its input is typed
// in parts, each after a wait, in an environment of the test's choosing, and
// everything the program writes is collected. Shared by the end-to-end tests.
namespace ProgramSession {

using Milliseconds = std::chrono::milliseconds;

// Entries of a child's environment: a value, or none to take the entry out.
using Environment = std::map<std::string, std::optional<std::string>>;

// The test's own environment with these entries set, or taken out where they have no value.
std::vector<std::string> environmentWith(const Environment& changes);

// What exec takes for argv or envp: a pointer into each word, then a null.
std::vector<char*> pointersTo(std::vector<std::string>& words);

struct Typing {
    Milliseconds waitBefore{0};
    std::string text;
};

struct Session {
    std::vector<std::string> arguments;
    // Added to the test's own environment, or (no value) taken out of it.
    Environment environment;
    std::vector<Typing> input; // the input ends after the last part
    Milliseconds waitBeforeEnd{0}; // after the last part, before the input ends
    std::optional<Milliseconds> terminateAfter; // SIGTERM then, from the start
    int terminateSignal = SIGTERM;
    // The terminate signal is sent once the output holds this, and before any input
    // that waits for the same output is typed.
    std::string terminateOnceOutputHas;
    bool outputReaderGone = false; // the output pipe's reading end is closed at once
    // Nothing of the input is typed before the output holds this.
    std::string inputAfterOutput;
    // On a terminal: typed before the program starts, while the terminal is still in
    // its cooked mode, which echoes it and turns CR into LF.
    std::string typedAhead;
    std::optional<std::string> outputPath; // run: standard output goes to this file instead of a pipe

    // runOnTerminal: which of the program's standard streams are the terminal (standard
    // error always is); the other one is a pipe.
    enum class OnTerminal { inputAndOutput, outputOnly, inputOnly } onTerminal = OnTerminal::inputAndOutput;
    // runOnTerminal: the typing waits until the program has put the terminal in raw mode.
    bool typeOnceRaw = false;
};

struct Result {
    std::string output;
    std::string errors;
    bool exited = false;   // ended by exit, not by a signal
    int exitStatus = -1;   // when exited
    int signal = 0;        // when not exited
    bool timedOut = false; // killed after the guard time
    Milliseconds elapsed{0}; // from the start to the end of the program
    long peakMemoryKiB = 0;  // the program's largest resident set, as last seen while it ran
};

Result run(const Session& session);

// The same on a terminal of 80x25 (a pseudo-terminal, TERM=xterm-256color unless the
// session says otherwise): the output is all the terminal received, standard error
// included. Nothing ends the input there: the session's own lines must end the
// program. With the input only on the terminal, the output is the pipe's and the
// errors are all the terminal received.
Result runOnTerminal(const Session& session);

// The run ended by itself with status 0 and wrote nothing to standard error.
testing::AssertionResult endedNormally(const Result& result);

// The whole of a file, or nothing where it cannot be read.
std::string contentsOf(const std::filesystem::path& file);

// "127.0.0.1:port" for a loopback port that was free a moment ago, with nobody
// behind it: a print server that refuses at once, on a machine shared with others.
std::string closedLoopbackPort();

// RLIMIT_FSIZE for the programs started while it lives, which inherit it. The test
// process is held to it too, so it ignores SIGXFSZ meanwhile and writes no file.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes);
    ~FileSizeLimit();
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit before_{};
    void (*previousAction_)(int) = SIG_DFL;
};

// A fresh directory under the system's temporary directory, removed with the object.
class TemporaryDirectory {
public:
    TemporaryDirectory();
    ~TemporaryDirectory();
    TemporaryDirectory(const TemporaryDirectory&) = delete;
    TemporaryDirectory& operator=(const TemporaryDirectory&) = delete;

    const std::string& path() const { return path_; }

private:
    std::string path_;
};

} // namespace ProgramSession
