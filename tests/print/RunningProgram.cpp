/*
 * Starts the program under test with its input held by the test, either through posix_spawn on
 * pipes or through forkpty on a pseudo-terminal. On a terminal, a reader thread appends what the
 * program writes to a buffer guarded by a mutex and wakes the waiters through a condition
 * variable. The test's thread types, waits and reaps. The reader alone reads and closes its
 * terminal descriptor, and closing the write end of the stop pipe tells it to finish.
 */
#include "RunningProgram.h"

#include "ProgramSession.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

using ProgramSession::environmentWith;
using ProgramSession::pointersTo;

RunningProgram::RunningProgram(On on, const std::map<std::string, std::optional<std::string>>& environment,
                               const std::vector<std::string>& arguments)
{
    auto changes = environment;
    std::vector<std::string> words{TALLYREX_PROGRAM};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv = pointersTo(words);
    if (on == On::pipes) {
        std::vector<std::string> entries = environmentWith(changes);
        std::vector<char*> envp = pointersTo(entries);
        int ends[2] = {-1, -1};
        // Close-on-exec leaves the program only the copy made as its stdin. If it inherited the
        // write end too, it would never see the end of its input.
        if (pipe2(ends, O_CLOEXEC) != 0) {
            ADD_FAILURE() << "pipe: " << errno;
            return;
        }
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, ends[0], STDIN_FILENO);
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
        const int error = posix_spawn(&pid_, TALLYREX_PROGRAM, &actions, nullptr, argv.data(), envp.data());
        posix_spawn_file_actions_destroy(&actions);
        close(ends[0]);
        input_ = ends[1];
        if (error != 0) {
            ADD_FAILURE() << "posix_spawn: " << error;
            // After a failed spawn the pid is not to be relied on; -1 keeps the destructor from
            // killing and waitForEnd from waiting.
            pid_ = -1;
        }
        return;
    }
    onTerminal_ = true;
    changes["TERM"] = "xterm-256color";
    std::vector<std::string> entries = environmentWith(changes);
    std::vector<char*> envp = pointersTo(entries);
    winsize size{};
    size.ws_row = 25;
    size.ws_col = 80;
    pid_ = forkpty(&terminal_, nullptr, nullptr, &size);
    if (pid_ == 0) {
        execve(TALLYREX_PROGRAM, argv.data(), envp.data());
        // _exit skips the exit handlers and stream buffers copied from the test process; a failed
        // execve shows up as exit status 127.
        _exit(127);
    }
    if (pid_ < 0 || pipe2(stopPipe_, O_CLOEXEC) != 0) {
        ADD_FAILURE() << "forkpty: " << errno;
        return;
    }
    // A second descriptor of the same terminal, so that hangUp can close the typing side while the
    // reader still polls its own.
    input_ = dup(terminal_);
    reader_ = std::thread([this] { takeOutput(); });
}

RunningProgram::~RunningProgram()
{
    if (pid_ > 0 && !end_) {
        kill(pid_, SIGKILL);
        waitForEnd(std::chrono::seconds(10));
    }
    if (reader_.joinable()) {
        // The reader has to be told to stop before the join, which would otherwise block for ever
        // in its poll.
        hangUp();
        reader_.join();
    }
    if (input_ >= 0) {
        close(input_);
    }
    for (int fd : stopPipe_) {
        if (fd >= 0) {
            close(fd);
        }
    }
}

void RunningProgram::type(std::string_view text)
{
    while (!text.empty()) {
        const ssize_t written = write(input_, text.data(), text.size());
        if (written <= 0) {
            ADD_FAILURE() << "the program takes no input";
            return;
        }
        text.remove_prefix(static_cast<std::size_t>(written));
    }
}

void RunningProgram::hangUp()
{
    if (!onTerminal_) {
        return;
    }
    if (input_ >= 0) {
        close(input_);
        input_ = -1;
    }
    // Closing the write end makes the reader's poll report a hang-up on the stop pipe. The reader
    // then closes the last descriptor of this side, so the terminal hangs up shortly after this
    // returns, not before.
    if (stopPipe_[1] >= 0) {
        close(stopPipe_[1]);
        stopPipe_[1] = -1;
    }
}

std::optional<RunningProgram::End> RunningProgram::waitForEnd(std::chrono::milliseconds wait)
{
    const auto until = std::chrono::steady_clock::now() + wait;
    // An end once reaped is kept in end_, so later calls return it at once. A wait of 0 ms still
    // checks once.
    while (!end_ && pid_ > 0) {
        int status = 0;
        const pid_t ended = waitpid(pid_, &status, WNOHANG);
        if (ended == pid_) {
            End end;
            end.exited = WIFEXITED(status);
            end.exitStatus = end.exited ? WEXITSTATUS(status) : -1;
            end.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
            end_ = end;
            // All it wrote before its end is read too.
            std::unique_lock lock(mutex_);
            // The time limit ends this wait where drained_ is not set, as when a process the
            // program started still holds the terminal open.
            written_.wait_for(lock, std::chrono::seconds(5), [this] { return drained_ || !onTerminal_; });
            break;
        }
        if (ended < 0 || std::chrono::steady_clock::now() >= until) {
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return end_;
}

std::string RunningProgram::output()
{
    const std::lock_guard lock(mutex_);
    return output_;
}

bool RunningProgram::waitForOutput(std::string_view text, std::chrono::milliseconds wait, std::size_t from)
{
    std::unique_lock lock(mutex_);
    // The whole output from the offset is searched each time, so text split over two reads is
    // found, and text already there returns at once.
    return written_.wait_for(lock, wait, [&] { return output_.find(text, from) != std::string::npos; });
}

void RunningProgram::takeOutput()
{
    for (;;) {
        pollfd watched[2] = {{terminal_, POLLIN, 0}, {stopPipe_[0], POLLIN, 0}};
        if (poll(watched, 2, -1) < 0 && errno != EINTR) {
            break;
        }
        if (watched[1].revents != 0) {
            break;
        }
        // After an interrupted poll both revents are still 0 and the loop goes round again. A
        // hang-up without data counts as an event too, since only the read below shows the end.
        if (watched[0].revents == 0) {
            continue;
        }
        char buffer[4096];
        const ssize_t count = read(terminal_, buffer, sizeof buffer);
        if (count <= 0) {
            if (count < 0 && errno == EINTR) {
                continue;
            }
            // EIO: the program and all it started have closed the terminal; wait
            // to be told to close our end.
            {
                const std::lock_guard lock(mutex_);
                drained_ = true;
            }
            written_.notify_all();
            pollfd stop{stopPipe_[0], POLLIN, 0};
            poll(&stop, 1, -1);
            break;
        }
        {
            const std::lock_guard lock(mutex_);
            output_.append(buffer, static_cast<std::size_t>(count));
        }
        written_.notify_all();
    }
    close(terminal_);
    terminal_ = -1;
}
