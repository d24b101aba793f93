#include "TerminalKeyboard.h"

#include <cerrno>
#include <cstdlib>
#include <unistd.h>

using Wake = TerminalDisplay::Wake;

namespace {

// Keys read ahead of the calculator, beyond which the terminal's input waits in the
// kernel until they are taken: a paste of any length needs no more memory than this.
constexpr std::size_t mostKeysAhead = 4096;

std::string environment(const char* name)
{
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
}

} // namespace

TerminalKeyboard::TerminalKeyboard(TerminalDisplay& display, int inputFd)
    : TerminalKeyboard(display, inputFd, readKeyStrings(environment("TERM")), escapeDelayMs(std::getenv("ESCDELAY")))
{
}

TerminalKeyboard::TerminalKeyboard(TerminalDisplay& display, int inputFd, std::vector<KeyString> keyStrings,
                                   int escapeDelayMs)
    : display_(display), inputFd_(inputFd), escapeDelay_(escapeDelayMs), input_(std::move(keyStrings))
{
    display_.setTypeAheadReader([this] { return readInput(); });
}

TerminalKeyboard::~TerminalKeyboard() { display_.setTypeAheadReader({}); }

Console::Key TerminalKeyboard::nextKey()
{
    for (;;) {
        if (const auto key = input_.nextKey()) {
            return *key;
        }
        if (ended_) {
            return Console::namedKey(Console::KeyName::endOfInput);
        }
        // The bytes held for the rest of a key wait for it from their arrival, not from now.
        std::optional<int> timeoutMs;
        if (input_.waitingForMore()) {
            const auto left = escapeDelay_ - (Clock::now() - lastArrival_.value_or(Clock::time_point{}));
            if (left <= Clock::duration::zero()) {
                input_.inputPaused();
                continue;
            }
            timeoutMs = static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(left).count());
        }
        if (display_.wait(!ended_ && !typeAheadFull(), timeoutMs) == Wake::input) {
            readInput();
        }
    }
}

void TerminalKeyboard::discardTypeAhead()
{
    // What the terminal has sent so far is read first: the replies in it still count.
    while (!ended_ && display_.wait(true, 0) == Wake::input) {
        readInput();
        input_.clearKeys();
    }
    input_.clearKeys();
}

bool TerminalKeyboard::typeAheadFull() const { return input_.keyCount() >= mostKeysAhead; }

bool TerminalKeyboard::readInput()
{
    if (ended_ || typeAheadFull()) {
        return false;
    }
    unsigned char buffer[4096];
    const ssize_t count = read(inputFd_, buffer, sizeof buffer);
    if (count < 0 && (errno == EINTR || errno == EAGAIN)) {
        return true;
    }
    if (count <= 0) {
        // The terminal has hung up.
        ended_ = true;
        input_.inputPaused();
        return false;
    }
    // Bytes that came apart from those before them are no part of one key with them.
    const Clock::time_point now = Clock::now();
    if (lastArrival_ && now - *lastArrival_ >= escapeDelay_) {
        input_.inputPaused();
    }
    lastArrival_ = now;
    for (ssize_t i = 0; i < count; ++i) {
        input_.feed(buffer[i]);
    }
    display_.takeReplies(input_);
    return !typeAheadFull();
}
