#include "TerminalKeyboard.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <unistd.h>
#include <utility>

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
    : display_(display), inputFd_(inputFd), input_(std::move(keyStrings), std::chrono::milliseconds(escapeDelayMs))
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
        // Held bytes wait for their rest from their arrival, not from now. What is due
        // is decided only once the input has nothing more: bytes may be waiting there.
        std::optional<int> timeoutMs;
        if (const auto due = input_.decisionDue()) {
            timeoutMs = static_cast<int>(std::max<std::int64_t>(
                0, std::chrono::ceil<std::chrono::milliseconds>(*due - Clock::now()).count()));
        }
        const Wake wake = display_.wait(!ended_ && !typeAheadFull(), timeoutMs);
        if (wake == Wake::input) {
            readInput();
        } else if (wake == Wake::timeout) {
            input_.timePassed(Clock::now());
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
        unread_ = !ended_;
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
        input_.finish();
        return false;
    }
    const Clock::time_point now = Clock::now();
    if (std::exchange(unread_, false)) {
        input_.unreadUntil(now);
    }
    display_.takeReplies(input_); // which replies are still awaited
    input_.feed(std::string_view(reinterpret_cast<const char*>(buffer), static_cast<std::size_t>(count)), now);
    display_.takeReplies(input_);
    return !typeAheadFull();
}
