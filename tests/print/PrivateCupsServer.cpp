/*
 * Runs a cupsd of its own under a temporary directory, with one queue that makes PDFs and one that
 * stores the raw job bytes. The constructor writes the configuration, starts the server and adds
 * the queues; a step that fails there leaves its reason in failure_ and the server is stopped
 * again. Programs reach the server through the variables from environment(). The readers of
 * results first wait until no job is pending, then collect what the backends left on disk. All
 * talk with the server goes through the CUPS command line tools, run by runTool.
 */
#include "PrivateCupsServer.h"

#include "ProgramSession.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <pwd.h>
#include <random>
#include <spawn.h>
#include <sstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <utility>

// POSIX leaves the declaration of this variable to the program that uses it.
extern char** environ;

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr const char* cupsd = "/usr/sbin/cupsd";
// Only linked to, never written: start() builds a ServerBin tree of its own from it.
constexpr const char* systemServerBin = "/usr/lib/cups";
constexpr const char* cupsPdfPpd = "/usr/share/ppd/cups-pdf/CUPS-PDF_opt.ppd";
// Generous: a loaded machine may take seconds to start cupsd or to run a job's filters.
constexpr auto serverWait = 30s;

// CUPS calls a backend without arguments to list its devices, and otherwise with job number, user,
// title, copies, options and perhaps a file; without the file the data comes on standard input.
// The options are written under a .part name and renamed last, so a file ending in .options means
// that the bytes and title of that job are already complete.
constexpr const char* captureBackend = R"(#!/bin/sh
# capture:DIRECTORY keeps each job's bytes, title and options in DIRECTORY.
if [ $# -eq 0 ]; then echo 'direct capture "Unknown" "Job capture"'; exit 0; fi
directory=${DEVICE_URI#capture:}
if [ $# -ge 6 ]; then cat "$6"; else cat; fi > "$directory/$1.bytes"
printf '%s' "$3" > "$directory/$1.title"
printf '%s' "$5" > "$directory/$1.options.part"
mv "$directory/$1.options.part" "$directory/$1.options"
)";

// The exit status stays -1 when the program could not be started or was ended by a signal, which
// no real exit status can be.
struct ToolRun {
    int exitStatus = -1;
    std::string output;
};

// A program with extra environment, its standard output collected.
ToolRun runTool(const std::vector<std::string>& command, const std::map<std::string, std::string>& environment)
{
    // The strings must be complete before envp takes pointers into them: a later push_back could
    // move them and leave the pointers dangling. The same holds for words and argv.
    std::vector<std::string> entries;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        entries.emplace_back(*entry);
    }
    for (const auto& [name, value] : environment) {
        std::string entry = name;
        entry += '=';
        entry += value;
        entries.push_back(std::move(entry));
    }
    std::vector<std::string> words = command;
    std::vector<char*> argv;
    argv.reserve(words.size() + 1);
    for (std::string& word : words) {
        argv.push_back(word.data());
    }
    argv.push_back(nullptr);
    std::vector<char*> envp;
    envp.reserve(entries.size() + 1);
    for (std::string& entry : entries) {
        envp.push_back(entry.data());
    }
    envp.push_back(nullptr);

    // Close-on-exec keeps both pipe ends out of the child, apart from the copy that dup2 makes as
    // its standard output.
    int ends[2] = {-1, -1};
    if (pipe2(ends, O_CLOEXEC) != 0) {
        return {};
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, ends[1], STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    const int error = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    // The parent must give up its write end before it reads, or the read would never see the end
    // of the output.
    close(ends[1]);
    ToolRun run;
    if (error == 0) {
        char buffer[4096];
        for (;;) {
            const ssize_t count = read(ends[0], buffer, sizeof buffer);
            if (count < 0 && errno == EINTR) {
                continue;
            }
            if (count <= 0) {
                break;
            }
            run.output.append(buffer, static_cast<std::size_t>(count));
        }
        // Waited for only after the output has been drained: a child with more to say than the
        // pipe holds would block in its write and never exit.
        int status = 0;
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        run.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    close(ends[0]);
    return run;
}

using ProgramSession::contentsOf;

// The temporary stream is closed at the end of its statement, so the size compared below is that
// of the finished file. A write cut short, as on a full disk, therefore gives false.
bool writeFile(const fs::path& file, const std::string& text, fs::perms permissions)
{
    std::ofstream(file, std::ios::binary) << text;
    std::error_code error;
    fs::permissions(file, permissions, error);
    return !error && fs::file_size(file, error) == text.size();
}

// Tries `done` about every 50 ms until it holds or serverWait is over, so it must bear being
// called hundreds of times. The last call after the loop counts a condition that came true during
// the final sleep.
template <class Done>
bool waitFor(Done done)
{
    for (const auto end = Clock::now() + serverWait; Clock::now() < end; std::this_thread::sleep_for(50ms)) {
        if (done()) {
            return true;
        }
    }
    return done();
}

} // namespace

// Gives the first thing that stands in the way, as text fit for a skip message, or nullopt when
// root rights and all four files are there.
std::optional<std::string> PrivateCupsServer::unavailable()
{
    if (geteuid() != 0) {
        return "cupsd runs the cups-pdf and capture backends only as root";
    }
    for (const char* needed : {cupsd, cupsPdfPpd, "/usr/lib/cups/backend/cups-pdf", "/usr/bin/pdftotext"}) {
        if (access(needed, F_OK) != 0) {
            return std::string(needed) + " is not installed";
        }
    }
    return std::nullopt;
}

PrivateCupsServer::PrivateCupsServer()
{
    // mkdtemp writes the chosen name over the X's, so the string cannot be const. directory_ is
    // set only once the directory exists, and the destructor removes nothing while it is empty.
    std::string pattern = (fs::temp_directory_path() / "tallyrex-cups-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) {
        failure_ = "mkdtemp failed";
        return;
    }
    directory_ = pattern;
    if (!start()) {
        stop();
    }
}

PrivateCupsServer::~PrivateCupsServer()
{
    // The server goes first, since it still writes logs and spool files into the directory removed
    // next.
    stop();
    std::error_code ignored;
    if (!directory_.empty()) {
        fs::remove_all(directory_, ignored);
    }
    if (pdfDirectoryMade_) {
        fs::remove(pdfDirectory_, ignored); // only if empty
    }
}

bool PrivateCupsServer::start()
{
    const fs::path root(directory_);
    socket_ = (root / "cups.sock").string();
    home_ = (root / "home").string();
    capturedDirectory_ = (root / "captured").string();
    // The filters run as lp: the spool must be reachable for them.
    std::error_code error;
    fs::permissions(root, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                              fs::perms::others_read | fs::perms::others_exec, error);
    for (const char* sub : {"conf/ppd", "spool/tmp", "cache", "state", "log", "bin/backend", "home", "captured"}) {
        fs::create_directories(root / sub, error);
    }
    fs::permissions(root / "spool" / "tmp", fs::perms::all | fs::perms::sticky_bit, error);
    // The machine's filters and backends, and the capture backend beside them.
    for (const auto& entry : fs::directory_iterator(systemServerBin, error)) {
        // The backend directory is made anew rather than linked: a link would put the capture
        // script into the machine's own directory.
        if (entry.path().filename() != "backend") {
            fs::create_symlink(entry.path(), root / "bin" / entry.path().filename(), error);
        }
    }
    for (const auto& entry : fs::directory_iterator(fs::path(systemServerBin) / "backend", error)) {
        fs::create_symlink(entry.path(), root / "bin" / "backend" / entry.path().filename(), error);
    }
    // Mode 0700: cupsd runs it as root, which may write the test's directory.
    if (!writeFile(root / "bin" / "backend" / "capture", captureBackend, fs::perms::owner_all)) {
        failure_ = "cannot write the capture backend";
        return false;
    }
    const std::string conf = (root / "conf").string();
    // The server listens on a socket in the test's directory and opens no TCP port, so it does not
    // collide with one already running. No authentication is asked for, which lets lpadmin work
    // without a password prompt.
    writeFile(root / "conf" / "cupsd.conf",
              "Listen " + socket_ + "\nLogLevel debug\nBrowsing No\nWebInterface No\nDefaultAuthType None\n"
              "<Location />\n  Order allow,deny\n  Allow all\n</Location>\n"
              "<Policy default>\n  <Limit All>\n    Order deny,allow\n  </Limit>\n</Policy>\n",
              fs::perms::owner_read | fs::perms::owner_write);
    writeFile(root / "conf" / "cups-files.conf",
              "ServerRoot " + conf + "\nRequestRoot " + (root / "spool").string() + "\nTempDir " +
                  (root / "spool" / "tmp").string() + "\nCacheDir " + (root / "cache").string() + "\nStateDir " +
                  (root / "state").string() + "\nServerBin " + (root / "bin").string() + "\nErrorLog " +
                  (root / "log" / "error_log").string() + "\nAccessLog " + (root / "log" / "access_log").string() +
                  "\nPageLog " + (root / "log" / "page_log").string() + "\nPrintcap " +
                  (root / "printcap").string() + "\nFileDevice No\nSystemGroup root\nUser lp\nGroup lp\n",
              fs::perms::owner_read | fs::perms::owner_write);
    // Job numbers from a random start: cups-pdf names its PDFs by them, in a
    // directory that other servers' jobs share.
    std::random_device random;
    // Gives 100000 to 899999. With six digits throughout, file names sorted as text are also in
    // job order, which capturedJobs() relies on.
    const int firstJobId = 100000 + static_cast<int>(random() % 800000);
    writeFile(root / "cache" / "job.cache", "# Job cache file for CUPS\nNextJobId " + std::to_string(firstJobId) + "\n",
              fs::perms::owner_read | fs::perms::owner_write);

    const std::string cupsFiles = (root / "conf" / "cups-files.conf").string();
    const std::string cupsdConf = (root / "conf" / "cupsd.conf").string();
    // With -f cupsd stays in the foreground, so the pid from the spawn is the server itself and
    // stop() can signal and reap it.
    char* argv[] = {const_cast<char*>(cupsd), const_cast<char*>("-f"), const_cast<char*>("-c"), const_cast<char*>(cupsdConf.c_str()),
                    const_cast<char*>("-s"), const_cast<char*>(cupsFiles.c_str()), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    const int spawned = posix_spawn(&pid, cupsd, &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
        failure_ = "cannot start cupsd";
        return false;
    }
    // Stored before the first check that can fail, so that the stop() after a failed start finds
    // the process.
    pid_ = pid;
    // lpstat -r exits with 0 either way: its words tell.
    if (!waitFor([this] {
            return runTool({"lpstat", "-r"}, {{"CUPS_SERVER", socket_}}).output.find("is running") != std::string::npos;
        })) {
        failure_ = "cupsd did not come up: " + contentsOf(root / "log" / "error_log");
        return false;
    }
    // The chain ends at the first command that fails. After -p, -E enables the queue and lets it
    // accept jobs; the raw model passes the data on unfiltered, so the capture holds the bytes as
    // they were sent. The PDF queue becomes the default for programs that name none.
    const bool queuesMade =
        administer({"lpadmin", "-p", pdfQueue, "-E", "-v", "cups-pdf:/", "-P", cupsPdfPpd, "-o",
                    "pdftops-renderer-default=pdftocairo"}) &&
        administer({"lpadmin", "-p", captureQueue, "-E", "-v", "capture:" + capturedDirectory_, "-m", "raw"}) &&
        administer({"lpadmin", "-d", pdfQueue});
    if (!queuesMade) {
        failure_ = "lpadmin failed: " + contentsOf(root / "log" / "error_log");
        return false;
    }
    // Taken from the user database, not from HOME, which environment() points elsewhere. Whether
    // the directory exists is noted before any job can make it, so that the destructor leaves one
    // that was there before.
    if (const passwd* entry = getpwuid(geteuid())) {
        pdfDirectory_ = (fs::path(entry->pw_dir) / "PDF").string();
        pdfDirectoryMade_ = !fs::exists(pdfDirectory_);
    }
    return true;
}

// PRINTER and LPDEST have no value here, because either would take precedence over the default
// queue. The dummy driver lets SDL run without a sound device, and state files land in the
// directory that the destructor removes.
std::map<std::string, std::optional<std::string>> PrivateCupsServer::environment() const
{
    return {{"CUPS_SERVER", socket_},   {"HOME", home_},    {"PRINTER", std::nullopt},
            {"LPDEST", std::nullopt},   {"SDL_AUDIODRIVER", "dummy"}, {"XDG_STATE_HOME", home_ + "/state"}};
}

bool PrivateCupsServer::administer(const std::vector<std::string>& command) const
{
    return runTool(command, {{"CUPS_SERVER", socket_}, {"HOME", home_}}).exitStatus == 0;
}

void PrivateCupsServer::stop()
{
    // Makes a second call harmless: after a failed start the constructor has already stopped the
    // server when the destructor calls again.
    if (pid_ < 0) {
        return;
    }
    kill(pid_, SIGTERM);
    int status = 0;
    while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
    pid_ = -1;
}

std::string PrivateCupsServer::unfinishedJobs() const
{
    return runTool({"lpstat", "-o"}, {{"CUPS_SERVER", socket_}, {"HOME", home_}}).output;
}

bool PrivateCupsServer::waitUntilIdle() const
{
    return waitFor([this] {
        const ToolRun jobs = runTool({"lpstat", "-o"}, {{"CUPS_SERVER", socket_}, {"HOME", home_}});
        // The exit status counts too, since an lpstat that failed also leaves the output empty.
        return jobs.exitStatus == 0 && jobs.output.empty();
    });
}

std::vector<PrivateCupsServer::CapturedJob> PrivateCupsServer::capturedJobs() const
{
    std::vector<CapturedJob> jobs;
    if (!waitUntilIdle()) {
        // An empty list can thus also mean that jobs were still pending after the wait;
        // unfinishedJobs() names them.
        return jobs;
    }
    std::vector<fs::path> finished;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(capturedDirectory_, error)) {
        if (entry.path().extension() == ".options") {
            finished.push_back(entry.path());
        }
    }
    std::sort(finished.begin(), finished.end());
    // A copy, because replace_extension changes the path in place: 123456.options becomes
    // 123456.title and then 123456.bytes. The options must be read before the first change.
    for (fs::path options : finished) {
        CapturedJob job;
        job.options = contentsOf(options);
        job.title = contentsOf(options.replace_extension(".title"));
        job.bytes = contentsOf(options.replace_extension(".bytes"));
        jobs.push_back(job);
    }
    return jobs;
}

std::optional<std::string> PrivateCupsServer::textOfNewestPdf() const
{
    if (!waitUntilIdle()) {
        return std::nullopt;
    }
    // The newest job of this server on the PDF queue; cups-pdf ends its PDF's name with it.
    const ToolRun done = runTool({"lpstat", "-W", "completed", "-o", pdfQueue}, {{"CUPS_SERVER", socket_}, {"HOME", home_}});
    int newest = 0;
    std::istringstream lines(done.output);
    for (std::string line; std::getline(lines, line);) {
        const std::string prefix = std::string(pdfQueue) + "-";
        if (line.starts_with(prefix)) {
            // A line starts with the queue's name and, say, "-123456 "; atoi stops at the blank.
            // The highest number wins whatever the order of the lines, and 0 remains when no job
            // was completed.
            newest = std::max(newest, std::atoi(line.c_str() + prefix.size()));
        }
    }
    if (newest == 0) {
        return std::nullopt;
    }
    const std::string suffix = "job_" + std::to_string(newest) + ".pdf";
    std::optional<fs::path> pdf;
    waitFor([&] {
        std::error_code error;
        for (const auto& entry : fs::directory_iterator(pdfDirectory_, error)) {
            if (entry.path().filename().string().ends_with(suffix)) {
                pdf = entry.path();
            }
        }
        return pdf.has_value();
    });
    if (!pdf) {
        return std::nullopt;
    }
    const ToolRun text = runTool({"pdftotext", "-layout", pdf->string(), "-"}, {});
    std::error_code ignored;
    // Removed even when the conversion failed, so that the directory can end up empty for the
    // destructor. The text can be had only once per job: a second call without a new job looks for
    // the same file, waits the full time and returns nullopt.
    fs::remove(*pdf, ignored);
    if (text.exitStatus != 0) {
        return std::nullopt;
    }
    return text.output;
}
