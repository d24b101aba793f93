#pragma once

#include "LastWords.h"
#include "PrintsFile.h"

#include <atomic>
#include <chrono>
#include <csignal>
#include <memory>
#include <string>
#include <sys/types.h>
#include <vector>

// One page on its way to the printer, through a job process (PrintJobProcess.h).
// It counts as printed only once the server has confirmed the whole page; anything
// less (no server, no printer, a refusal, a server that stalls or trickles past the
// deadline, a missing libcups) puts the page in the prints file, and a job the
// server made without the page is cancelled. Should a signal end the program while
// the page is on its way, the page goes to the prints file first.
//
// Driven from one thread, without threads of its own: wait until wakeFd() is
// readable or the deadline has come, then advance(), until ended().
class PrintJob {
public:
    using Clock = std::chrono::steady_clock;

    explicit PrintJob(std::string_view page);
    ~PrintJob(); // an unfinished job is ended and cancelled, the page kept
    PrintJob(const PrintJob&) = delete;
    PrintJob& operator=(const PrintJob&) = delete;

    bool ended() const { return process_.pid < 0; }
    int wakeFd() const { return process_.output; }
    Clock::time_point deadline() const { return process_.deadline; }
    void advance();

    // Once ended.
    bool printed() const { return printed_; }
    bool lost() const { return lost_; }
    // Why the printer did not take the page, and why the prints file did not either.
    const std::string& printerTrouble() const { return printerTrouble_; }
    const std::string& printsFileTrouble() const { return printsFileTrouble_; }

private:
    struct Process {
        pid_t pid = -1;
        int output = -1; // the process's standard output, read without blocking
        Clock::time_point deadline{};
        std::string heard; // a line not yet whole
    };
    // The page as the last words store it: all made ready before the job starts.
    struct PendingPage : LastWords::Word {
        PrintsFile::PreparedPage page;
        std::atomic<pid_t> jobProcess{-1};
    };

    static void storeOnSignal(LastWords::Word& word) noexcept;

    bool start(const std::vector<std::string>& arguments, std::string_view input, int deadlineMs);
    bool hear(); // true once the process has closed its output
    void take(const std::string& line);
    void endProcess(int signal = SIGKILL);
    void afterSending(bool overran); // settle, and cancel a job made without its page
    void settle(bool overran);       // the page taken back once printed, else kept
    bool takePageBack(); // false when the last words have taken it
    void keepPage();

    std::unique_ptr<PendingPage> pending_; // none: there is no prints file to keep the page in
    bool armed_ = false;                   // pending_ is among the last words
    Process process_;
    bool sending_ = true; // else cancelling
    int jobId_ = 0;
    std::string queue_;
    bool printed_ = false;
    bool lost_ = false;
    std::string said_; // the job process's own "failed" reason
    std::string printerTrouble_;
    std::string printsFileTrouble_;
};
