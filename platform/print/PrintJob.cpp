#include "PrintJob.h"

#include "PrintJobProcess.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

void closeFd(int& fd)
{
    if (fd >= 0) {
        close(fd);
        fd = -1;
    }
}

} // namespace

PrintJob::PrintJob(std::string_view page)
{
    if (const auto file = PrintsFile::location()) {
        pending_ = std::make_unique<PendingPage>();
        pending_->page = PrintsFile::prepare(*file, page);
        pending_->say = storeOnSignal;
        armed_ = LastWords::add(*pending_);
    } else {
        printsFileTrouble_ = "there is no home directory to keep the prints file in";
    }
    if (!start({"print"}, page, PrintJobProcess::printDeadlineMs)) {
        afterSending(false);
    }
}

PrintJob::~PrintJob()
{
    if (ended()) {
        return;
    }
    if (!sending_) {
        // A cancel under way ends by itself within its bound; killed, it would leave
        // the empty job on the server.
        closeFd(process_.output);
        process_.pid = -1;
        return;
    }
    // Told to end, the job process cancels the job the server has made, if any
    // (PrintJobProcess.h), before it ends.
    endProcess(SIGTERM);
    settle(true);
}

void PrintJob::storeOnSignal(LastWords::Word& word) noexcept
{
    auto& pending = static_cast<PendingPage&>(word);
    // The job is not to print after all: the page would be in two places. Told so,
    // the job process cancels the job the server has made for it, by itself, as
    // this program will not be there to do it.
    if (const pid_t process = pending.jobProcess.load(); process > 0) {
        kill(process, SIGTERM);
    }
    static_cast<void>(PrintsFile::store(pending.page));
}

bool PrintJob::start(const std::vector<std::string>& arguments, std::string_view input, int deadlineMs)
{
    // The input waits in a memory file: it is all there before the process starts,
    // so no write can block on it or meet a reader that has gone.
    const int inputFd = memfd_create("tallyrex-page", MFD_CLOEXEC);
    int output[2] = {-1, -1};
    if (inputFd < 0 || write(inputFd, input.data(), input.size()) != static_cast<ssize_t>(input.size()) ||
        lseek(inputFd, 0, SEEK_SET) != 0 || pipe2(output, O_CLOEXEC | O_NONBLOCK) != 0) {
        printerTrouble_ = std::string("no print job could be started (") + std::strerror(errno) + ")";
        int unused = inputFd;
        closeFd(unused);
        return false;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, inputFd, STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, output[1], STDOUT_FILENO);
    // Nothing it might say may reach the calculator's screen.
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1);
    // Whatever the calculator does with its signals, the job takes every default
    // (a SIGPIPE or a SIGXFSZ ends it) and blocks none.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t signals;
    sigfillset(&signals);
    posix_spawnattr_setsigdefault(&attributes, &signals);
    sigemptyset(&signals);
    posix_spawnattr_setsigmask(&attributes, &signals);
    // In a process group of its own it hears none of the terminal's signals (a
    // hang-up, Ctrl+C): only this program ends it, and so gives it the word to cancel
    // the job it has made (PrintJobProcess.h).
    posix_spawnattr_setpgroup(&attributes, 0);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETPGROUP);

    std::vector<std::string> words{PrintJobProcess::jobProcessName};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    argv.reserve(words.size() + 1);
    for (std::string& word : words) {
        argv.push_back(word.data());
    }
    argv.push_back(nullptr);
    pid_t pid = -1;
    const int error = posix_spawn(&pid, PrintJobProcess::thisProgram, &actions, &attributes, argv.data(), environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    int unusedInput = inputFd;
    closeFd(unusedInput);
    closeFd(output[1]);
    if (error != 0) {
        printerTrouble_ = std::string("no print job could be started (") + std::strerror(error) + ")";
        closeFd(output[0]);
        return false;
    }
    process_ = Process{pid, output[0], Clock::now() + std::chrono::milliseconds(deadlineMs), {}};
    if (pending_ && sending_) {
        pending_->jobProcess.store(pid);
    }
    return true;
}

void PrintJob::advance()
{
    if (ended()) {
        return;
    }
    const bool over = hear();
    const bool overran = !over && Clock::now() >= process_.deadline;
    if (!over && !overran) {
        return;
    }
    endProcess();
    if (sending_) {
        afterSending(overran);
    }
}

bool PrintJob::hear()
{
    char buffer[512];
    for (;;) {
        const ssize_t count = read(process_.output, buffer, sizeof buffer);
        if (count < 0 && errno == EINTR) {
            continue;
        }
        if (count < 0) {
            return errno != EAGAIN;
        }
        if (count == 0) {
            return true;
        }
        process_.heard.append(buffer, static_cast<std::size_t>(count));
        for (std::size_t end = process_.heard.find('\n'); end != std::string::npos;
             end = process_.heard.find('\n')) {
            take(process_.heard.substr(0, end));
            process_.heard.erase(0, end + 1);
        }
    }
}

void PrintJob::take(const std::string& line)
{
    if (line == "printed") {
        printed_ = true;
    } else if (line.starts_with("failed ")) {
        said_ = line.substr(std::strlen("failed "));
    } else if (line.starts_with("job ")) {
        const std::size_t blank = line.find(' ', 4);
        if (blank != std::string::npos) {
            jobId_ = std::atoi(line.c_str() + 4);
            queue_ = line.substr(blank + 1);
        }
    }
}

void PrintJob::endProcess(int signal)
{
    if (process_.pid < 0) {
        return;
    }
    const pid_t pid = process_.pid;
    if (pending_) {
        pending_->jobProcess.store(-1); // before the pid can be another's
    }
    kill(pid, signal); // ended already, or overran: either way it is done
    while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
    }
    closeFd(process_.output);
    process_.pid = -1;
}

void PrintJob::afterSending(bool overran)
{
    settle(overran);
    // The server made a job and got no page for it: it would wait there, empty.
    if (!printed_ && jobId_ > 0 && !queue_.empty()) {
        start({"cancel", queue_, std::to_string(jobId_)}, {}, PrintJobProcess::cancelDeadlineMs);
    }
}

void PrintJob::settle(bool overran)
{
    sending_ = false;
    if (printed_) {
        static_cast<void>(takePageBack());
        return;
    }
    if (overran) {
        printerTrouble_ = "the print server did not answer in time";
    } else if (!said_.empty()) {
        printerTrouble_ = said_;
    } else if (printerTrouble_.empty()) {
        printerTrouble_ = "the print job ended without an answer";
    }
    keepPage();
}

bool PrintJob::takePageBack()
{
    if (!armed_) {
        return pending_ != nullptr;
    }
    armed_ = false;
    if (LastWords::withdraw(*pending_)) {
        return true;
    }
    // A signal's handler is storing the page on another thread, and the program
    // ends: the page must stay where the handler reads it.
    static_cast<void>(pending_.release());
    return false;
}

void PrintJob::keepPage()
{
    if (!pending_) {
        lost_ = true;
        return;
    }
    if (!takePageBack()) {
        return;
    }
    const int error = PrintsFile::store(pending_->page);
    if (error != 0) {
        lost_ = true;
        printsFileTrouble_ = PrintsFile::trouble(pending_->page, error);
    }
}
