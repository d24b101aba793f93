#include "ProgramRun.h"

#include <cstdlib>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace ProgramRun {

namespace {

// Far beyond any run's length: tones and pauses take well under a second each.
constexpr auto guardTime = std::chrono::seconds(30);

struct PipeEnds {
    int read = -1;
    int write = -1;
};

PipeEnds makePipe()
{
    int ends[2] = {-1, -1};
    if (pipe2(ends, O_CLOEXEC) != 0) {
        ADD_FAILURE() << "pipe: " << errno;
    }
    return {ends[0], ends[1]};
}

void closeEnd(int& end)
{
    if (end >= 0) {
        close(end);
        end = -1;
    }
}

void setNonBlocking(int end) { fcntl(end, F_SETFL, fcntl(end, F_GETFL) | O_NONBLOCK); }

pid_t spawnProgram(const std::vector<std::string>& arguments, PipeEnds& input, PipeEnds& output, PipeEnds& errors)
{
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, input.read, STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, output.write, STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, errors.write, STDERR_FILENO);

    // The test ignores SIGPIPE for its own writes; the program gets the default.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);

    std::vector<std::string> words{TALLYREX_PROGRAM};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    argv.reserve(words.size() + 1);
    for (std::string& word : words) {
        argv.push_back(word.data());
    }
    argv.push_back(nullptr);

    // The sessions' tones are not what these tests hear: they stay out of the speakers.
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    pid_t pid = -1;
    const int error = posix_spawn(&pid, TALLYREX_PROGRAM, &actions, &attributes, argv.data(), environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    if (error != 0) {
        ADD_FAILURE() << "posix_spawn " << TALLYREX_PROGRAM << ": " << error;
        return -1;
    }
    return pid;
}

// Writes the input and reads both outputs together, so that neither side can
// block the other, until the program has closed its outputs or the guard ends.
bool exchange(std::string_view input, PipeEnds& in, PipeEnds& out, PipeEnds& err, Result& result)
{
    const auto deadline = std::chrono::steady_clock::now() + guardTime;
    std::size_t written = 0;
    if (input.empty()) {
        closeEnd(in.write);
    }
    while (out.read >= 0 || err.read >= 0) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            return false;
        }
        pollfd ends[3] = {{in.write, POLLOUT, 0}, {out.read, POLLIN, 0}, {err.read, POLLIN, 0}};
        if (poll(ends, 3, static_cast<int>(left.count())) < 0 && errno != EINTR) {
            return false;
        }
        if (in.write >= 0 && (ends[0].revents & (POLLOUT | POLLERR | POLLHUP)) != 0) {
            const ssize_t count = write(in.write, input.data() + written, input.size() - written);
            if (count > 0) {
                written += static_cast<std::size_t>(count);
            }
            if (written == input.size() || (count < 0 && errno != EAGAIN && errno != EINTR)) {
                closeEnd(in.write); // the program has stopped reading, or has all of it
            }
        }
        const auto take = [&ends](int index, int& end, std::string& text) {
            if (end < 0 || (ends[index].revents & (POLLIN | POLLERR | POLLHUP)) == 0) {
                return;
            }
            char buffer[4096];
            const ssize_t count = read(end, buffer, sizeof buffer);
            if (count > 0) {
                text.append(buffer, static_cast<std::size_t>(count));
            } else if (count == 0 || (errno != EAGAIN && errno != EINTR)) {
                closeEnd(end);
            }
        };
        take(1, out.read, result.output);
        take(2, err.read, result.errors);
    }
    closeEnd(in.write);
    return true;
}

} // namespace

Result run(const std::vector<std::string>& arguments, std::string_view input, Options options)
{
    static_cast<void>(std::signal(SIGPIPE, SIG_IGN));
    PipeEnds in = makePipe();
    PipeEnds out = makePipe();
    PipeEnds err = makePipe();
    Result result;
    const pid_t pid = spawnProgram(arguments, in, out, err);
    closeEnd(in.read);
    closeEnd(out.write);
    closeEnd(err.write);
    if (options.outputReaderGone) {
        closeEnd(out.read);
    }
    setNonBlocking(in.write);
    if (pid < 0) {
        closeEnd(in.write);
        closeEnd(out.read);
        closeEnd(err.read);
        return result;
    }
    if (!exchange(input, in, out, err, result)) {
        result.timedOut = true;
        kill(pid, SIGKILL);
        closeEnd(in.write);
        closeEnd(out.read);
        closeEnd(err.read);
    }
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    result.exited = WIFEXITED(status);
    result.exitStatus = result.exited ? WEXITSTATUS(status) : -1;
    result.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    return result;
}

testing::AssertionResult endedNormally(const Result& result)
{
    if (result.timedOut) {
        return testing::AssertionFailure() << "the program did not end within the guard time";
    }
    if (!result.exited) {
        return testing::AssertionFailure() << "the program was ended by signal " << result.signal;
    }
    if (result.exitStatus != 0) {
        return testing::AssertionFailure() << "exit status " << result.exitStatus;
    }
    if (!result.errors.empty()) {
        return testing::AssertionFailure() << "standard error: " << result.errors;
    }
    return testing::AssertionSuccess();
}

std::string screen(const std::map<int, std::string>& rows)
{
    std::string text;
    for (int row = 1; row <= 25; ++row) {
        if (const auto found = rows.find(row); found != rows.end()) {
            text += found->second;
        }
        text += '\n';
    }
    return text;
}

std::string mainScreen(std::map<int, std::string> rows)
{
    // Ruler:                 1         2         3         4         5         6         7         8
    //               12345678901234567890123456789012345678901234567890123456789012345678901234567890
    rows.try_emplace(1, "             ± Tallyrex ±  VER. 1.23");
    rows.try_emplace(3, "                                       MeM: »                      Prev. Input");
    rows.try_emplace(23, "   . = Help:  0 =(clear)  XXX. = add to MeM  XXX(-+/*). = > MeM  - = Clear MeM");
    return screen(rows);
}

std::vector<std::string> lines(const std::string& text)
{
    std::vector<std::string> split;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = text.find('\n', start);
        if (end == std::string::npos) {
            split.push_back(text.substr(start));
            break;
        }
        split.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return split;
}

} // namespace ProgramRun
