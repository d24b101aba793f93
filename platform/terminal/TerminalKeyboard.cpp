#include "TerminalKeyboard.h"

#include <cerrno>
#include <unistd.h>

using Wake = TerminalDisplay::Wake;

Console::Key TerminalKeyboard::nextKey()
{
    for (;;) {
        if (const auto key = input_.nextKey()) {
            return *key;
        }
        if (ended_) {
            return Console::namedKey(Console::KeyName::endOfInput);
        }
        std::optional<int> timeoutMs;
        if (input_.waitingForMore()) {
            timeoutMs = escapeTimeoutMs;
        }
        switch (display_.wait(!ended_, timeoutMs)) {
        case Wake::input: readInput(); break;
        case Wake::timeout: input_.inputPaused(); break;
        case Wake::changed: break;
        }
    }
}

void TerminalKeyboard::discardTypeAhead()
{
    // What the terminal has sent so far is read first: the replies in it still count.
    while (!ended_ && display_.wait(true, 0) == Wake::input) {
        readInput();
    }
    input_.clearKeys();
}

void TerminalKeyboard::readInput()
{
    unsigned char buffer[4096];
    const ssize_t count = read(inputFd_, buffer, sizeof buffer);
    if (count < 0 && (errno == EINTR || errno == EAGAIN)) {
        return;
    }
    if (count <= 0) {
        // The terminal has hung up.
        ended_ = true;
        input_.inputPaused();
        return;
    }
    for (ssize_t i = 0; i < count; ++i) {
        input_.feed(buffer[i]);
    }
    display_.takeReplies(input_);
}
