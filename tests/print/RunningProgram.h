#pragma once

#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <thread>
#include <vector>

// The program running while the test acts on it: typed at, signalled, its terminal
// hung up, its end awaited. On pipes its output goes nowhere; on a terminal (a
// pseudo-terminal of 80x25, TERM=xterm-256color) a thread takes all it writes.
class RunningProgram {
public:
    enum class On { pipes, terminal };

    // environment: added to the test's own, or (no value) taken out of it.
    RunningProgram(On on, const std::map<std::string, std::optional<std::string>>& environment,
                   const std::vector<std::string>& arguments = {});
    ~RunningProgram(); // a program still running is killed
    RunningProgram(const RunningProgram&) = delete;
    RunningProgram& operator=(const RunningProgram&) = delete;

    pid_t pid() const { return pid_; }
    void type(std::string_view text);
    // Closes the terminal's other end, as a terminal window closed by its user.
    void hangUp();

    struct End {
        bool exited = false;
        int exitStatus = -1;
        int signal = 0;
    };
    // None while it still runs after the wait.
    std::optional<End> waitForEnd(std::chrono::milliseconds wait);

    // On a terminal: what it has written so far, and a wait until it has written text
    // (from this offset of the output on).
    std::string output();
    bool waitForOutput(std::string_view text, std::chrono::milliseconds wait, std::size_t from = 0);

private:
    void takeOutput();

    bool onTerminal_ = false;
    pid_t pid_ = -1;
    int input_ = -1;    // a pipe, or the terminal
    int terminal_ = -1; // read by the output thread
    int stopPipe_[2] = {-1, -1};
    std::mutex mutex_;
    std::condition_variable written_;
    std::string output_;
    bool drained_ = false; // the terminal's output is all read
    std::thread reader_;
    std::optional<End> end_;
};
