#include "PrintJobProcess.h"

#include "LibCups.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <sys/socket.h>
#include <unistd.h>
#include <utility>

extern char** environ;

namespace PrintJobProcess {

namespace {

constexpr const char* jobTitle = "Tallyrex";

// 80 columns at 12 characters per inch and half-inch margins fit A4 and Letter
// alike, each row on one line; 25 rows at 7 lines per inch fill under half a page.
constexpr std::pair<const char*, const char*> pageLayout[] = {
    {"cpi", "12"},          {"lpi", "7"},           {"page-left", "36"},
    {"page-right", "36"},   {"page-top", "36"},     {"page-bottom", "36"},
};

// Should the calculator be gone without ending this process, the process ends
// itself a little after the calculator would have.
constexpr unsigned orphanLimitSeconds = 2 * printDeadlineMs / 1000;

// alarm() counts in seconds.
constexpr unsigned cancelLimitSeconds = (cancelDeadlineMs + 999) / 1000;

// The cancel this process turns into when told to end once its job is made: all
// made ready beforehand, so that the signal's handler only has to exec it.
struct CancelOnEnd {
    char name[32];
    char mode[8];
    char queue[256];
    char jobId[16];
    char* argv[5];
};
CancelOnEnd cancelOnEnd{};

void becomeTheCancel(int /*signal*/)
{
    execve(thisProgram, cancelOnEnd.argv, environ);
    _exit(EXIT_FAILURE);
}

void cancelWhenToldToEnd(const char* queue, int job)
{
    CancelOnEnd& cancel = cancelOnEnd;
    if (std::strlen(queue) >= sizeof cancel.queue) {
        return; // no queue name is so long; the job is then only cancelled by the calculator
    }
    std::strncpy(cancel.name, jobProcessName, sizeof cancel.name - 1);
    std::strncpy(cancel.mode, "cancel", sizeof cancel.mode - 1);
    std::strncpy(cancel.queue, queue, sizeof cancel.queue - 1);
    const std::string id = std::to_string(job);
    std::strncpy(cancel.jobId, id.c_str(), sizeof cancel.jobId - 1);
    cancel.argv[0] = cancel.name;
    cancel.argv[1] = cancel.mode;
    cancel.argv[2] = cancel.queue;
    cancel.argv[3] = cancel.jobId;
    cancel.argv[4] = nullptr;
    // SIGTERM from the calculator, or the orphan limit's SIGALRM once it is gone.
    struct sigaction action {};
    action.sa_handler = becomeTheCancel;
    sigemptyset(&action.sa_mask);
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGALRM, &action, nullptr);
}

void tell(std::string line)
{
    line += '\n';
    for (std::string_view rest = line; !rest.empty();) {
        const ssize_t written = write(STDOUT_FILENO, rest.data(), rest.size());
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            return;
        }
        rest.remove_prefix(static_cast<std::size_t>(written));
    }
}

std::string readAll(int fd)
{
    std::string text;
    char buffer[4096];
    for (;;) {
        const ssize_t count = read(fd, buffer, sizeof buffer);
        if (count < 0 && errno == EINTR) {
            continue;
        }
        if (count <= 0) {
            return text;
        }
        text.append(buffer, static_cast<std::size_t>(count));
    }
}

// A server that asks for a password gets none: nobody is there to type it
// while the calculator's screen is up.
const char* noPassword(const char* /*prompt*/, http_t* /*http*/, const char* /*method*/,
                       const char* /*resource*/, void* /*data*/)
{
    return nullptr;
}

class Job {
public:
    explicit Job(const LibCups& cups) : cups_(cups) {}
    Job(const Job&) = delete;
    Job& operator=(const Job&) = delete;
    ~Job()
    {
        cups_.cupsFreeOptions(optionCount_, options_);
        if (destination_ != nullptr) {
            cups_.cupsFreeDests(1, destination_);
        }
        if (http_ != nullptr) {
            cups_.httpClose(http_);
        }
    }

    // The whole job on one connection of our own.
    bool connect(int timeoutMs)
    {
        cups_.cupsSetPasswordCB2(noPassword, nullptr);
        http_ = cups_.httpConnect2(cups_.cupsServer(), cups_.ippPort(), nullptr, AF_UNSPEC, cups_.cupsEncryption(), 1,
                                   timeoutMs, nullptr);
        if (http_ == nullptr) {
            tell("failed no print server answered");
        }
        return http_ != nullptr;
    }

    void print(std::string_view text)
    {
        // The default as lp finds it: LPDEST, PRINTER, the user's lpoptions, the server's.
        destination_ = cups_.cupsGetNamedDest(http_, nullptr, nullptr);
        if (destination_ == nullptr) {
            tell("failed no printer was found (" + lastError() + ")");
            return;
        }
        // The user's options for the destination (lpoptions) first, then the layout
        // where they leave it open.
        for (int i = 0; i < destination_->num_options; ++i) {
            addUnlessSet(destination_->options[i].name, destination_->options[i].value);
        }
        for (const auto& [name, value] : pageLayout) {
            addUnlessSet(name, value);
        }
        const char* queue = destination_->name;
        const int job = cups_.cupsCreateJob(http_, queue, jobTitle, optionCount_, options_);
        if (job == 0) {
            tell("failed the printer refused the job (" + lastError() + ")");
            return;
        }
        cancelWhenToldToEnd(queue, job);
        tell("job " + std::to_string(job) + ' ' + queue);
        // The page counts as printed only on the server's own answer to it: after a
        // timeout libcups would report the Create-Job's answer again.
        if (cups_.cupsStartDocument(http_, queue, job, jobTitle, CUPS_FORMAT_TEXT, 1) != HTTP_STATUS_CONTINUE ||
            cups_.cupsWriteRequestData(http_, text.data(), text.size()) != HTTP_STATUS_CONTINUE) {
            tell("failed the page could not be sent (" + lastError() + ")");
            return;
        }
        const std::string resource = std::string("/printers/") + queue;
        ipp_t* answer = cups_.cupsGetResponse(http_, resource.c_str());
        const bool confirmed = answer != nullptr && cups_.ippGetStatusCode(answer) < IPP_STATUS_REDIRECTION_OTHER_SITE;
        cups_.ippDelete(answer);
        tell(confirmed ? "printed" : "failed the printer did not take the page (" + lastError() + ")");
    }

    void cancel(const char* queue, int job)
    {
        if (cups_.cupsCancelJob2(http_, queue, job, 0) < IPP_STATUS_REDIRECTION_OTHER_SITE) {
            tell("cancelled");
        }
    }

private:
    void addUnlessSet(const char* name, const char* value)
    {
        if (cups_.cupsGetOption(name, optionCount_, options_) == nullptr) {
            optionCount_ = cups_.cupsAddOption(name, value, optionCount_, &options_);
        }
    }

    std::string lastError() const
    {
        const char* text = cups_.cupsLastErrorString();
        return text != nullptr ? text : "";
    }

    const LibCups& cups_;
    http_t* http_ = nullptr;
    cups_dest_t* destination_ = nullptr;
    int optionCount_ = 0;
    cups_option_t* options_ = nullptr;
};

} // namespace

bool startedAsOne(int argc, char** argv) { return argc > 0 && std::string_view(argv[0]) == jobProcessName; }

int run(int argc, char** argv)
{
    const std::string_view mode = argc > 1 ? argv[1] : "";
    // A cancel keeps within the calculator's bound even when the calculator has gone.
    alarm(mode == "cancel" ? cancelLimitSeconds : orphanLimitSeconds);
    // A print that turned into this cancel did so in a signal's handler, and the
    // mask of that handler (SIGALRM's among them) would outlive the exec.
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    const LibCups* cups = loadLibCups();
    if (cups == nullptr) {
        tell(std::string("failed the CUPS library (") + libCupsName + ") is not installed");
        return EXIT_FAILURE;
    }
    Job job(*cups);
    if (mode == "print") {
        const std::string text = readAll(STDIN_FILENO);
        if (job.connect(printDeadlineMs)) {
            job.print(text);
        }
        return EXIT_SUCCESS;
    }
    if (mode == "cancel" && argc == 4) {
        if (job.connect(cancelDeadlineMs)) {
            job.cancel(argv[2], std::atoi(argv[3]));
        }
        return EXIT_SUCCESS;
    }
    return EXIT_FAILURE;
}

} // namespace PrintJobProcess
