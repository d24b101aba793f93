/*
 * Starts the program under test as a child process, types its input at planned times while reading
 * what it writes, and reports how it ended. The pipe runner and the pseudo-terminal runner differ
 * in how they start the child and wire its streams, then hand their descriptors to one shared
 * loop. That loop returns once both outputs have closed or the guard time is over, and the runner
 * then kills a child that overran and reaps it. A descriptor of -1 stands for an end that is
 * closed or was not there, which lets loop and runner close the same ends in turn.
 */
#include "ProgramSession.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <poll.h>
#include <pty.h>
#include <spawn.h>
#include <string_view>
#include <fstream>
#include <netinet/in.h>
#include <sstream>
#include <sys/socket.h>
#include <sys/wait.h>
#include <termios.h>
#include <utmp.h>
#include <utility>
#include <unistd.h>

extern char** environ;

namespace ProgramSession {

namespace {

using Clock = std::chrono::steady_clock;

// Far beyond any session here: a tone lasts under half a second, a print a few.
constexpr auto guardTime = std::chrono::seconds(60);

// An end of -1 is not open. poll skips negative descriptors, so such an end can stay in its array
// without a special case.
struct PipeEnds {
    int read = -1;
    int write = -1;
};

PipeEnds makePipe()
{
    int ends[2] = {-1, -1};
    // Close-on-exec keeps the test's own ends out of the program. If the program inherited the
    // writing end of its own input, it would never see that input end. The copies made by dup2 for
    // the standard streams do not carry the flag.
    if (pipe2(ends, O_CLOEXEC) != 0) {
        ADD_FAILURE() << "pipe: " << errno;
    }
    return {ends[0], ends[1]};
}

// Takes the variable itself and resets it to -1, so a second call does nothing. exchange and its
// callers rely on this, as both close the same ends.
void closeEnd(int& end)
{
    if (end >= 0) {
        close(end);
        end = -1;
    }
}

// Returns the child's pid, or -1 after recording a test failure. The caller still owns the pipe
// ends and must close the child's side of them.
pid_t spawnProgram(const Session& session, const PipeEnds& in, const PipeEnds& out, const PipeEnds& err)
{
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in.read, STDIN_FILENO);
    // With a file, the child gets no copy of out.write. Once run has closed its own, the output
    // pipe reads as ended and exchange goes on with standard error alone.
    if (session.outputPath) {
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, session.outputPath->c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0600);
    } else {
        posix_spawn_file_actions_adddup2(&actions, out.write, STDOUT_FILENO);
    }
    posix_spawn_file_actions_adddup2(&actions, err.write, STDERR_FILENO);
    // The test ignores SIGPIPE for its own writes, and SIGXFSZ under a FileSizeLimit;
    // the program gets the defaults, as a shell would give them.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    sigaddset(&defaults, SIGXFSZ);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    // The set of signals takes effect only with this flag. Ignored signals stay ignored across
    // exec, so without it the program would inherit the test's SIG_IGN.
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);

    // These strings must outlive the spawn call, since argv and envp only point into them.
    std::vector<std::string> words{TALLYREX_PROGRAM};
    words.insert(words.end(), session.arguments.begin(), session.arguments.end());
    std::vector<std::string> environment = environmentWith(session.environment);
    std::vector<char*> argv = pointersTo(words);
    std::vector<char*> envp = pointersTo(environment);

    pid_t pid = -1;
    // posix_spawn returns its error number instead of setting errno.
    const int error = posix_spawn(&pid, TALLYREX_PROGRAM, &actions, &attributes, argv.data(), envp.data());
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    if (error != 0) {
        ADD_FAILURE() << "posix_spawn " << TALLYREX_PROGRAM << ": " << error;
        return -1;
    }
    return pid;
}

// The program's peak resident set so far (VmHWM), once it runs. Its rusage at the end
// would not do, nor this before the exec: they count the test's own memory too.
long peakMemoryKiB(pid_t pid)
{
    const std::string program = std::filesystem::path(TALLYREX_PROGRAM).filename().string();
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    // Until the exec, the Name line still shows the test's own name, so running stays false and
    // the result is 0. The kernel lists Name before VmHWM, which is why one pass is enough.
    bool running = false;
    while (std::getline(status, line)) {
        if (line.starts_with("Name:")) {
            running = line.ends_with(program.substr(0, 15)); // the kernel keeps 15 characters
        } else if (line.starts_with("VmHWM:") && running) {
            // Skips the six characters of "VmHWM:"; stol then passes over the blanks and stops at
            // the unit.
            return std::stol(line.substr(6));
        }
    }
    // A process that has ended has no VmHWM line either. exchange keeps the maximum, so this 0
    // does not wipe out an earlier figure.
    return 0;
}

// Never negative, because poll takes a negative timeout as waiting forever. Fractions are cut off:
// with 0.4 ms left this gives 0, and the loop goes round again until the moment has come.
int millisecondsUntil(Clock::time_point moment)
{
    const auto left = std::chrono::duration_cast<Milliseconds>(moment - Clock::now()).count();
    return static_cast<int>(std::max<long long>(0, left));
}

// How long typing waits at most for the program to put its terminal in raw mode.
constexpr auto rawModeWait = std::chrono::seconds(10);

bool inRawMode(int terminal)
{
    termios mode{};
    // The master's side answers with the terminal's own mode on Linux.
    return tcgetattr(terminal, &mode) == 0 && (mode.c_lflag & ICANON) == 0;
}

// Types each part at its time and reads both outputs meanwhile, until the program
// has closed its outputs or the guard time is over. With rawTerminal, typing starts
// once that terminal is in raw mode.
bool exchange(const Session& session, pid_t pid, PipeEnds& in, PipeEnds& out, PipeEnds& err, Result& result,
              int rawTerminal = -1)
{
    const Clock::time_point start = Clock::now();
    const Clock::time_point rawGiveUp = start + rawModeWait;
    bool mayType = rawTerminal < 0;
    std::optional<Clock::time_point> terminateAt;
    if (session.terminateAfter) {
        terminateAt = start + *session.terminateAfter;
    }
    const Clock::time_point deadline = start + guardTime;
    Clock::time_point nextPart = start;
    std::size_t part = 0;
    std::string pending; // typed, not yet taken by the program from pendingFrom on
    std::size_t pendingFrom = 0;
    // Each wait is added to the previous planned time, not to the time of typing, so small delays
    // do not add up. With waits of 100 and 50 ms and a waitBeforeEnd of 20 ms, the parts are due
    // at 100 and 150 ms and the input ends at 170 ms.
    const auto scheduleNext = [&] {
        nextPart += part < session.input.size() ? session.input[part].waitBefore : session.waitBeforeEnd;
    };
    bool outputSeen = session.inputAfterOutput.empty();
    bool terminatedOnOutput = session.terminateOnceOutputHas.empty();
    // Searches everything received so far, so a text split over two reads is still found. Once
    // found, outputSeen stays true and the search is not repeated.
    const auto outputAwaited = [&] {
        outputSeen = outputSeen || result.output.find(session.inputAfterOutput) != std::string::npos;
        return !outputSeen;
    };
    scheduleNext();
    while (out.read >= 0 || err.read >= 0) {
        if (Clock::now() >= deadline) {
            return false;
        }
        if (terminateAt && Clock::now() >= *terminateAt) {
            kill(pid, session.terminateSignal);
            terminateAt.reset();
        }
        // Stands before the typing step of the same round, so the signal goes out ahead of input
        // that waits for the same output.
        if (!terminatedOnOutput && result.output.find(session.terminateOnceOutputHas) != std::string::npos) {
            kill(pid, session.terminateSignal);
            terminatedOnOutput = true;
        }
        if (!mayType) {
            // After rawModeWait the typing starts even without raw mode, so the session still goes
            // on.
            mayType = inRawMode(rawTerminal) || Clock::now() >= rawGiveUp;
            // Moves the plan along with the wait, so the later parts keep their distance from the
            // first one instead of all being due at once.
            nextPart = std::max(nextPart, Clock::now());
        }
        // While typed text waits for the program, its taking it (POLLOUT) is what to wait for.
        int timeoutMs = in.write >= 0 && pending.empty() && !outputAwaited()
                            ? std::min(millisecondsUntil(nextPart), millisecondsUntil(deadline))
                            : millisecondsUntil(deadline);
        if (terminateAt) {
            timeoutMs = std::min(timeoutMs, millisecondsUntil(*terminateAt));
        }
        // A change of terminal mode wakes no poll, so the wait is capped at 10 ms to look again
        // soon.
        if (!mayType) {
            timeoutMs = std::min(timeoutMs, 10);
        }
        // POLLOUT is asked for only with text pending. An empty pipe is always writable and would
        // make every poll return at once.
        const bool writing = in.write >= 0 && !pending.empty();
        pollfd ends[3] = {{out.read, POLLIN, 0}, {err.read, POLLIN, 0}, {writing ? in.write : -1, POLLOUT, 0}};
        if (poll(ends, 3, timeoutMs) < 0 && errno != EINTR) {
            return false;
        }
        if (mayType && in.write >= 0 && Clock::now() >= nextPart && !outputAwaited()) {
            if (part < session.input.size()) {
                // Drops what the program has already taken before adding the next part. With
                // "hello" pending and pendingFrom at 3, "lo" remains in front of the new text and
                // pendingFrom is 0 again.
                pending.erase(0, std::exchange(pendingFrom, 0));
                pending += session.input[part].text;
                ++part;
                scheduleNext();
            } else if (pending.empty()) {
                // Reached only when all parts are typed and taken, so closing cuts nothing off. On
                // a pipe the program now sees the end of input; on a terminal this closes just a
                // duplicate and ends nothing.
                closeEnd(in.write);
            }
        }
        // Written as the program takes it, so that a long input and the program's
        // output never wait for each other.
        if (in.write >= 0 && !pending.empty()) {
            // Tried without looking at POLLOUT, as the text may have been added after the poll. A
            // full pipe answers EAGAIN and the text stays pending; a reader that is gone shows as
            // EPIPE, since SIGPIPE is ignored.
            const ssize_t count = write(in.write, pending.data() + pendingFrom, pending.size() - pendingFrom);
            if (count > 0) {
                // Taken from the front without moving the rest: a long input costs no copies.
                pendingFrom += static_cast<std::size_t>(count);
                if (pendingFrom == pending.size()) {
                    pending.clear();
                    pendingFrom = 0;
                }
            } else if (count < 0 && errno != EAGAIN && errno != EINTR) {
                // A program that has stopped reading loses the rest, as a user's typing would be.
                closeEnd(in.write);
            }
        }
        // A hang-up also leads to a read, which delivers what is still buffered before it reports
        // the end. That end is a count of 0 on a pipe, but the error EIO on a Linux
        // pseudo-terminal, so both close the descriptor.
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
        take(0, out.read, result.output);
        take(1, err.read, result.errors);
        result.peakMemoryKiB = std::max(result.peakMemoryKiB, peakMemoryKiB(pid));
    }
    return true;
}

// The child is reaped only here. Until then its pid cannot pass to another process, so the signals
// and the /proc lookups of exchange reach the right one. The elapsed time includes whatever the
// program does after closing its outputs.
void awaitEnd(pid_t pid, Clock::time_point start, Result& result)
{
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    result.elapsed = std::chrono::duration_cast<Milliseconds>(Clock::now() - start);
    result.exited = WIFEXITED(status);
    result.exitStatus = result.exited ? WEXITSTATUS(status) : -1;
    result.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
}

} // namespace

Result run(const Session& session)
{
    static_cast<void>(std::signal(SIGPIPE, SIG_IGN));
    PipeEnds in = makePipe();
    PipeEnds out = makePipe();
    PipeEnds err = makePipe();
    Result result;
    const Clock::time_point start = Clock::now();
    const pid_t pid = spawnProgram(session, in, out, err);
    // The test must drop its copies of the child's ends. While it held out.write or err.write, the
    // matching read would never report the end and exchange would run into the guard time.
    closeEnd(in.read);
    closeEnd(out.write);
    closeEnd(err.write);
    // A blocking write to a full pipe would stop the test from reading, while the program may
    // itself be stuck on its full output.
    fcntl(in.write, F_SETFL, fcntl(in.write, F_GETFL) | O_NONBLOCK);
    if (session.outputReaderGone) {
        closeEnd(out.read);
    }
    // The untouched Result has exited false, so endedNormally rejects it.
    if (pid < 0) {
        closeEnd(in.write);
        closeEnd(out.read);
        closeEnd(err.read);
        return result;
    }
    if (!exchange(session, pid, in, out, err, result)) {
        result.timedOut = true;
        // Must come before awaitEnd, which would otherwise wait for a program that is still
        // running.
        kill(pid, SIGKILL);
    }
    // Closed before the wait, so that a program that has closed its outputs but still reads its
    // input sees that input end.
    closeEnd(in.write);
    closeEnd(out.read);
    closeEnd(err.read);
    awaitEnd(pid, start, result);
    return result;
}

Result runOnTerminal(const Session& session)
{
    using OnTerminal = Session::OnTerminal;
    static_cast<void>(std::signal(SIGPIPE, SIG_IGN));
    Session onTerminal = session;
    // Leaves a TERM from the session alone, also one without a value, which takes TERM out of the
    // environment.
    onTerminal.environment.try_emplace("TERM", "xterm-256color");
    std::vector<std::string> words{TALLYREX_PROGRAM};
    words.insert(words.end(), session.arguments.begin(), session.arguments.end());
    std::vector<std::string> environment = environmentWith(onTerminal.environment);
    // Built before the fork, so that the child has little left to do before its exec.
    std::vector<char*> argv = pointersTo(words);
    std::vector<char*> envp = pointersTo(environment);

    Result result;
    const Clock::time_point start = Clock::now();
    winsize size{};
    size.ws_row = 25;
    size.ws_col = 80;
    // The stream that is not the terminal's is a pipe.
    PipeEnds pipe = session.onTerminal == OnTerminal::inputAndOutput ? PipeEnds{} : makePipe();
    int terminal = -1;
    int programSide = -1;
    if (openpty(&terminal, &programSide, nullptr, nullptr, &size) != 0) {
        ADD_FAILURE() << "openpty: " << errno;
        return result;
    }
    if (!session.typedAhead.empty() &&
        write(terminal, session.typedAhead.data(), session.typedAhead.size()) !=
            static_cast<ssize_t>(session.typedAhead.size())) {
        ADD_FAILURE() << "typing ahead: " << errno;
    }
    const pid_t pid = fork();
    if (pid == 0) {
        static_cast<void>(std::signal(SIGXFSZ, SIG_DFL)); // as the spawned program gets it
        close(terminal);
        // Starts a new session with the pseudo-terminal as controlling terminal and as all three
        // standard streams. The one that should be a pipe is therefore replaced afterwards, not
        // before.
        if (login_tty(programSide) == 0) {
            if (session.onTerminal == OnTerminal::outputOnly) {
                dup2(pipe.read, STDIN_FILENO);
            } else if (session.onTerminal == OnTerminal::inputOnly) {
                dup2(pipe.write, STDOUT_FILENO);
            }
            execve(TALLYREX_PROGRAM, argv.data(), envp.data());
        }
        // Reached only if the terminal setup or the exec failed. _exit skips the exit handlers and
        // stream buffers copied from the test process.
        _exit(127);
    }
    // With this copy still open, the terminal would not report a hang-up when the program ends.
    close(programSide);
    if (pid < 0) {
        ADD_FAILURE() << "fork: " << errno;
        close(terminal);
        closeEnd(pipe.read);
        closeEnd(pipe.write);
        return result;
    }
    // The terminal's one end serves as the program's input and output both, or as
    // the one of them that is not the pipe.
    PipeEnds in{-1, dup(terminal)};
    PipeEnds out{terminal, -1};
    // Stays empty when the output is on the terminal, because standard error arrives there mixed
    // with it.
    PipeEnds err{};
    if (session.onTerminal == OnTerminal::outputOnly) {
        closeEnd(pipe.read);
        // Typing goes to the pipe in this case, so the duplicate of the terminal is not needed.
        closeEnd(in.write);
        in.write = std::exchange(pipe.write, -1);
        fcntl(in.write, F_SETFL, fcntl(in.write, F_GETFL) | O_NONBLOCK);
    } else if (session.onTerminal == OnTerminal::inputOnly) {
        closeEnd(pipe.write);
        // The terminal must move to err before the next line puts the pipe in out.read, or its
        // descriptor would be lost.
        err.read = std::exchange(out.read, -1);
        out.read = std::exchange(pipe.read, -1);
    }
    if (!exchange(session, pid, in, out, err, result, session.typeOnceRaw ? terminal : -1)) {
        result.timedOut = true;
        kill(pid, SIGKILL);
    }
    closeEnd(in.write);
    closeEnd(out.read);
    closeEnd(err.read);
    awaitEnd(pid, start, result);
    return result;
}

testing::AssertionResult endedNormally(const Result& result)
{
    // Comes first because a run that timed out was also ended by a signal, and the message should
    // name the cause.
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

TemporaryDirectory::TemporaryDirectory()
{
    // mkdtemp replaces the six X in place, so it needs a writable string, which then holds the
    // real path.
    std::string pattern = (std::filesystem::temp_directory_path() / "tallyrex-test-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) {
        ADD_FAILURE() << "mkdtemp: " << errno;
    }
    path_ = pattern;
}

TemporaryDirectory::~TemporaryDirectory()
{
    // The overload with an error code reports failure without throwing a filesystem error out of
    // the destructor.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

FileSizeLimit::FileSizeLimit(rlim_t bytes)
{
    getrlimit(RLIMIT_FSIZE, &before_);
    previousAction_ = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit = before_;
    // Lowers only the soft limit, so the destructor can raise it again without privileges. The
    // value is capped at the hard limit: 4096 bytes asked under a hard limit of 1024 gives 1024.
    limit.rlim_cur = std::min(bytes, before_.rlim_max);
    if (setrlimit(RLIMIT_FSIZE, &limit) != 0) {
        ADD_FAILURE() << "setrlimit: " << errno;
    }
}

FileSizeLimit::~FileSizeLimit()
{
    // The limit goes back before the signal action, so SIGXFSZ is still ignored for as long as the
    // lower limit holds.
    setrlimit(RLIMIT_FSIZE, &before_);
    static_cast<void>(std::signal(SIGXFSZ, previousAction_));
}

std::string contentsOf(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The socket is bound but never listens. getsockname reads back the port that the kernel chose, in
// network byte order.
std::string closedLoopbackPort()
{
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    // Port 0: the kernel picks one that nobody uses; closed again, nobody listens there.
    if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
        getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        ADD_FAILURE() << "no free loopback port: " << errno;
    }
    if (fd >= 0) {
        close(fd);
    }
    return "127.0.0.1:" + std::to_string(ntohs(address.sin_port));
}

// Inherited entries named in changes are dropped first and those with a value are added at the
// end, so no old value remains beside a new one. With TERM set to no value and LANG to "C", the
// result has no TERM and a single LANG=C.
std::vector<std::string> environmentWith(const Environment& changes)
{
    std::vector<std::string> entries;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string_view text(*entry);
        if (!changes.contains(std::string(text.substr(0, text.find('='))))) {
            entries.emplace_back(text);
        }
    }
    for (const auto& [name, value] : changes) {
        if (value) {
            entries.push_back(name + "=" + *value);
        }
    }
    return entries;
}

// The pointers lead into the strings themselves, so words must be neither changed nor destroyed
// while the result is in use.
std::vector<char*> pointersTo(std::vector<std::string>& words)
{
    std::vector<char*> pointers;
    pointers.reserve(words.size() + 1);
    for (std::string& word : words) {
        pointers.push_back(word.data());
    }
    pointers.push_back(nullptr);
    return pointers;
}

} // namespace ProgramSession
