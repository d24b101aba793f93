#include "LastWords.h"

#include <array>
#include <cerrno>
#include <atomic>
#include <csignal>

namespace LastWords {

namespace {

std::array<std::atomic<Word*>, 4> waiting{};
static_assert(std::atomic<Word*>::is_always_lock_free, "say() runs in signal handlers");

// Every signal whose default action ends the program, SIGXFSZ aside: a file that
// grows past its limit is a failed write, never an end.
constexpr int fatalSignals[] = {SIGHUP,  SIGINT,  SIGQUIT,   SIGILL,  SIGTRAP,   SIGABRT, SIGBUS,
                                SIGFPE,  SIGUSR1, SIGSEGV,   SIGUSR2, SIGPIPE,   SIGALRM, SIGTERM,
                                SIGSTKFLT, SIGXCPU, SIGVTALRM, SIGPROF, SIGSYS, SIGPWR};
std::array<struct sigaction, std::size(fatalSignals)> foundBefore{};
std::array<bool, std::size(fatalSignals)> caughtHere{};

void onFatalSignal(int signal)
{
    // The interrupted code may still read errno: a handler found before ours that
    // returns (one that only notes the signal) would hand it back spoiled.
    const int interruptedErrno = errno;
    say();
    // Handed on to the action found before ours, which ends the program (the default
    // action, or the terminal's handler after it has put the terminal back); raised
    // again, the signal comes to it as soon as this handler returns.
    for (std::size_t i = 0; i < std::size(fatalSignals); ++i) {
        if (fatalSignals[i] == signal) {
            sigaction(signal, &foundBefore[i], nullptr);
        }
    }
    static_cast<void>(raise(signal));
    errno = interruptedErrno;
}

bool ours(const struct sigaction& action)
{
    return (action.sa_flags & SA_SIGINFO) == 0 && action.sa_handler == onFatalSignal;
}

// Every fatal signal but those ignored by whoever started us (nohup), which stay so.
void catchFatalSignals()
{
    for (std::size_t i = 0; i < std::size(fatalSignals); ++i) {
        struct sigaction current {};
        if (caughtHere[i] || sigaction(fatalSignals[i], nullptr, &current) != 0 ||
            ((current.sa_flags & SA_SIGINFO) == 0 && current.sa_handler == SIG_IGN)) {
            continue;
        }
        foundBefore[i] = current;
        struct sigaction action {};
        action.sa_handler = onFatalSignal;
        sigemptyset(&action.sa_mask);
        caughtHere[i] = sigaction(fatalSignals[i], &action, nullptr) == 0;
    }
}

void releaseSignals()
{
    for (std::size_t i = 0; i < std::size(fatalSignals); ++i) {
        struct sigaction current {};
        if (caughtHere[i] && sigaction(fatalSignals[i], nullptr, &current) == 0 && ours(current)) {
            sigaction(fatalSignals[i], &foundBefore[i], nullptr);
        }
        caughtHere[i] = false;
    }
}

bool anyWaiting()
{
    for (const auto& place : waiting) {
        if (place.load() != nullptr) {
            return true;
        }
    }
    return false;
}

} // namespace

bool add(Word& word)
{
    for (auto& place : waiting) {
        Word* empty = nullptr;
        if (place.compare_exchange_strong(empty, &word)) {
            catchFatalSignals();
            return true;
        }
    }
    return false;
}

bool withdraw(Word& word)
{
    bool withdrawn = false;
    for (auto& place : waiting) {
        Word* expected = &word;
        withdrawn = withdrawn || place.compare_exchange_strong(expected, nullptr);
    }
    if (!anyWaiting()) {
        releaseSignals();
    }
    return withdrawn;
}

void say() noexcept
{
    for (auto& place : waiting) {
        if (Word* word = place.exchange(nullptr)) {
            word->say(*word);
        }
    }
}

} // namespace LastWords
