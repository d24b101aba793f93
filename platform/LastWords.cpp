#include "LastWords.h"

#include <array>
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
std::array<bool, std::size(fatalSignals)> caughtHere{};

void onFatalSignal(int signal)
{
    say();
    // The action is back at its default (SA_RESETHAND): raised again, the signal
    // ends the program once this handler returns.
    static_cast<void>(raise(signal));
}

// Only where the signal would end the program unheard: a handler of the terminal's
// says the words itself, and a signal ignored by whoever started us stays ignored.
void catchUnhandledSignals()
{
    for (std::size_t i = 0; i < std::size(fatalSignals); ++i) {
        struct sigaction current {};
        if (sigaction(fatalSignals[i], nullptr, &current) != 0 || current.sa_handler != SIG_DFL ||
            (current.sa_flags & SA_SIGINFO) != 0) {
            continue;
        }
        struct sigaction action {};
        action.sa_handler = onFatalSignal;
        action.sa_flags = static_cast<int>(SA_RESETHAND);
        sigemptyset(&action.sa_mask);
        caughtHere[i] = sigaction(fatalSignals[i], &action, nullptr) == 0;
    }
}

void releaseSignals()
{
    for (std::size_t i = 0; i < std::size(fatalSignals); ++i) {
        if (!caughtHere[i]) {
            continue;
        }
        caughtHere[i] = false;
        struct sigaction current {};
        if (sigaction(fatalSignals[i], nullptr, &current) == 0 && current.sa_handler == onFatalSignal) {
            struct sigaction fallback {};
            fallback.sa_handler = SIG_DFL;
            sigemptyset(&fallback.sa_mask);
            sigaction(fatalSignals[i], &fallback, nullptr);
        }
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
            catchUnhandledSignals();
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
