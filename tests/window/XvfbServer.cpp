/*
 * Runs a virtual X server for the window tests, runs commands on its display and turns window
 * dumps into pictures that can be compared. The constructor starts Xvfb and learns the display's
 * number from it; run() hands that number to each command as DISPLAY, and photograph() passes the
 * output of xwd through run() to readXwd(). Started keeps a program going in the background until
 * it exits or the object goes. Every process starts through spawn(), and a failed start is
 * reported as a test failure, not thrown.
 */
#include "XvfbServer.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <poll.h>
#include <spawn.h>
#include <sstream>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

using ProgramSession::environmentWith;
using ProgramSession::pointersTo;

using Clock = std::chrono::steady_clock;

constexpr auto serverStart = std::chrono::seconds(20);

// Starts a program found through PATH, with no input, and returns its process ID, or -1 after a
// failure. A negative outputFd leaves its output where the tests' own goes; keptFd becomes
// descriptor 3 in the child. The strings are taken by value because the pointer arrays point into
// them until the call is done.
pid_t spawn(std::vector<std::string> argv, std::vector<std::string> environment, int outputFd, int keptFd = -1)
{
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    if (outputFd >= 0) {
        posix_spawn_file_actions_adddup2(&actions, outputFd, STDOUT_FILENO);
        posix_spawn_file_actions_adddup2(&actions, outputFd, STDERR_FILENO);
    }
    if (keptFd >= 0) {
        posix_spawn_file_actions_adddup2(&actions, keptFd, 3);
    }
    std::vector<char*> args = pointersTo(argv);
    std::vector<char*> envp = pointersTo(environment);
    pid_t pid = -1;
    // The error is the return value; errno is not used for it.
    const int error = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (error != 0) {
        ADD_FAILURE() << "cannot start " << argv[0] << ": " << error;
        return -1;
    }
    return pid;
}

// Asks with SIGTERM, waits up to 100 * 20 ms = 2 s, then kills. The child is collected either way,
// so no zombie stays.
void stop(pid_t pid)
{
    // To kill(), 0 and -1 mean whole groups of processes, so they must not get there.
    if (pid <= 0) {
        return;
    }
    kill(pid, SIGTERM);
    int status = 0;
    for (int i = 0; i < 100 && waitpid(pid, &status, WNOHANG) == 0; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // If the loop has already collected the child, this gives -1, not 0, and no signal goes to a
    // process ID that may be in use again.
    if (waitpid(pid, &status, WNOHANG) == 0) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
    }
}

std::uint32_t bigEndian32(const std::string& bytes, std::size_t at)
{
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < 4; ++i) {
        // The cast keeps bytes from 0x80 up from being sign-extended over the bits already
        // gathered.
        value = value << 8 | static_cast<std::uint8_t>(bytes[at + i]);
    }
    return value;
}

// Where a mask's lowest bit is, to shift its colour down to 0-255.
int shiftOf(std::uint32_t mask)
{
    int shift = 0;
    while (mask != 0 && (mask & 1) == 0) {
        mask >>= 1;
        ++shift;
    }
    return shift;
}

} // namespace

std::optional<std::string> XvfbServer::findXvfb()
{
    const char* path = std::getenv("PATH");
    std::istringstream folders(path != nullptr ? path : "/usr/bin:/bin");
    for (std::string folder; std::getline(folders, folder, ':');) {
        const std::string candidate = folder + "/Xvfb";
        if (access(candidate.c_str(), X_OK) == 0) {
            return candidate;
        }
    }
    return std::nullopt;
}

// Waits until the server has written its display number and a line end. With -noreset the server
// does not reset itself when its last client leaves, as happens between commands.
XvfbServer::XvfbServer(int width, int height)
{
    const std::optional<std::string> xvfb = findXvfb();
    int ends[2] = {-1, -1};
    if (!xvfb || pipe2(ends, O_CLOEXEC) != 0) {
        ADD_FAILURE() << "no Xvfb or no pipe";
        return;
    }
    // -displayfd: the server takes the first free display and writes its number to fd 3.
    pid_ = spawn({*xvfb, "-displayfd", "3", "-screen", "0", std::to_string(width) + "x" + std::to_string(height) + "x24",
                  "-nolisten", "tcp", "-br", "-noreset"},
                 environmentWith({}), -1, ends[1]);
    // With the tests' copy of the write end closed, a server that dies makes read() return 0 at
    // once instead of leaving the loop to wait for the deadline.
    close(ends[1]);
    std::string number;
    const auto deadline = Clock::now() + serverStart;
    // The number may come in pieces, so only the line end completes it: "99\n" gives ":99". Each
    // poll lasts 200 ms at most, so the deadline is looked at in between.
    while (pid_ > 0 && Clock::now() < deadline && number.find('\n') == std::string::npos) {
        pollfd reply{ends[0], POLLIN, 0};
        if (poll(&reply, 1, 200) > 0) {
            char buffer[32];
            const ssize_t count = read(ends[0], buffer, sizeof buffer);
            if (count <= 0) {
                break;
            }
            number.append(buffer, static_cast<std::size_t>(count));
        }
    }
    close(ends[0]);
    if (number.find('\n') == std::string::npos) {
        ADD_FAILURE() << "Xvfb did not report its display";
        return;
    }
    display_ = ":" + number.substr(0, number.find('\n'));
}

XvfbServer::~XvfbServer() { end(); }

void XvfbServer::end()
{
    stop(pid_);
    // Makes a second call, such as the destructor's, do nothing.
    pid_ = -1;
}

// Waits for the command without a time limit. Output and errors go together into a file, not a
// pipe, which a large dump would fill while nobody reads it. The exit status is set only if the
// command exits by itself, not if a signal ends it.
XvfbServer::Run XvfbServer::run(const std::vector<std::string>& argv) const
{
    Run result;
    std::string pattern = (std::filesystem::temp_directory_path() / "tallyrex-xtool-XXXXXX").string();
    const int output = mkstemp(pattern.data());
    if (output < 0) {
        ADD_FAILURE() << "mkstemp: " << errno;
        return result;
    }
    // The open descriptor keeps the file alive; it vanishes when that is closed.
    unlink(pattern.c_str());
    const pid_t pid = spawn(argv, environmentWith({{"DISPLAY", display_}}), output);
    int status = 0;
    if (pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status)) {
        result.exitStatus = WEXITSTATUS(status);
    }
    // The child wrote through the same file offset, which now stands at the end.
    lseek(output, 0, SEEK_SET);
    char buffer[65536];
    for (ssize_t count = 0; (count = read(output, buffer, sizeof buffer)) > 0;) {
        result.output.append(buffer, static_cast<std::size_t>(count));
    }
    close(output);
    return result;
}

std::optional<ReferenceFrame::Picture> XvfbServer::photograph(const std::string& windowId) const
{
    const Run dump = run({"xwd", "-silent", "-id", windowId});
    if (dump.exitStatus != 0) {
        return std::nullopt;
    }
    return readXwd(dump.output);
}

Started::Started(const std::vector<std::string>& argv, const Environment& environment,
                 const std::string& outputPath)
{
    const int output = open(outputPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    pid_ = spawn(argv, environmentWith(environment), output);
    if (output >= 0) {
        close(output);
    }
}

Started::~Started() { stop(pid_); }

// Looks at the child before the clock, so even a zero wait notices one that has ended. A signal's
// end is given as shells do: SIGHUP, 1, becomes 129. Empty means still running or already
// collected.
std::optional<int> Started::awaitExit(std::chrono::milliseconds within)
{
    const auto deadline = Clock::now() + within;
    int status = 0;
    while (pid_ > 0) {
        const pid_t done = waitpid(pid_, &status, WNOHANG);
        if (done == pid_) {
            // Collected, so the destructor must not signal this process ID any more.
            pid_ = -1;
            return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        }
        if (Clock::now() >= deadline) {
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return std::nullopt;
}

std::optional<ReferenceFrame::Picture> readXwd(const std::string& bytes)
{
    constexpr std::size_t headerFields = 25;
    if (bytes.size() < headerFields * 4) {
        return std::nullopt;
    }
    const auto field = [&bytes](std::size_t index) { return bigEndian32(bytes, index * 4); };
    const std::uint32_t headerSize = field(0);
    const std::uint32_t format = field(2);
    const std::uint32_t width = field(4);
    const std::uint32_t height = field(5);
    const std::uint32_t byteOrder = field(7);
    const std::uint32_t bitsPerPixel = field(11);
    const std::uint32_t bytesPerLine = field(12);
    const std::uint32_t masks[3] = {field(14), field(15), field(16)};
    const std::uint32_t colours = field(19);
    constexpr std::uint32_t zPixmap = 2;
    // The pixels follow the header, whose size includes the window's name, and the colour map with
    // 12 bytes an entry: 107 + 256 * 12 = 3179.
    const std::size_t start = headerSize + std::size_t{colours} * 12;
    if (format != zPixmap || bitsPerPixel != 32 || bytes.size() < start + std::size_t{bytesPerLine} * height) {
        return std::nullopt;
    }
    ReferenceFrame::Picture picture{static_cast<int>(width), static_cast<int>(height),
                                    std::vector<std::uint32_t>(std::size_t{width} * height)};
    for (std::uint32_t y = 0; y < height; ++y) {
        for (std::uint32_t x = 0; x < width; ++x) {
            const std::size_t at = start + std::size_t{y} * bytesPerLine + std::size_t{x} * 4;
            std::uint32_t value = 0;
            for (std::size_t i = 0; i < 4; ++i) {
                // Byte order 0 puts the lowest byte first, so 33 22 11 00 is read backwards as
                // 0x00112233.
                const auto byte = static_cast<std::uint8_t>(bytes[at + (byteOrder == 0 ? 3 - i : i)]);
                value = value << 8 | byte;
            }
            std::uint32_t argb = 0xFF000000;
            for (int channel = 0; channel < 3; ++channel) {
                const std::uint32_t level = (value & masks[channel]) >> shiftOf(masks[channel]);
                // Puts red, green and blue at bits 16, 8 and 0 whatever the dump's masks; the
                // alpha is always FF.
                argb |= (level & 0xFF) << (16 - 8 * channel);
            }
            picture.pixels[std::size_t{y} * width + x] = argb;
        }
    }
    return picture;
}
