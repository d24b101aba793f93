#include "StreamDevices.h"

#include "PageText.h"

#include <cerrno>
#include <csignal>
#include <string>
#include <unistd.h>
#include <utility>

Console::Key StreamKeyboard::nextKey()
{
    for (;;) {
        if (const auto key = input_.nextKey()) {
            return *key;
        }
        if (ended_) {
            return Console::namedKey(Console::KeyName::endOfInput);
        }
        unsigned char buffer[4096];
        const ssize_t count = read(inputFd_, buffer, sizeof buffer);
        if (count < 0 && errno == EINTR) {
            continue;
        }
        if (count <= 0) {
            ended_ = true;
            input_.finish();
            continue;
        }
        // A file has no pauses: its bytes are keys as if typed all at once.
        input_.feed(std::string_view(reinterpret_cast<const char*>(buffer), static_cast<std::size_t>(count)), {});
    }
}

StreamDisplay::StreamDisplay(int outputFd, PageWriter pageWriter)
    : outputFd_(outputFd), pageWriter_(pageWriter ? std::move(pageWriter) : PageWriter(pageText))
{
}

void StreamDisplay::refresh(const Console::Screen& screen)
{
    const Console::Page& page = screen.shown();
    if (shown_ && *shown_ == page) {
        return;
    }
    if (shown_ && !shownInPause_) {
        settled_ = shown_;
    }
    shown_ = page;
    shownInPause_ = false;
}

void StreamDisplay::pause(int) { shownInPause_ = true; }

void StreamDisplay::restore()
{
    if (written_ || !shown_) {
        return;
    }
    written_ = true;
    // A reader that has gone must not end the program by SIGPIPE: its status stays 0,
    // and the failed write below says the rest.
    static_cast<void>(std::signal(SIGPIPE, SIG_IGN));
    const bool passing = shownInPause_ && settled_;
    const std::string text = pageWriter_(passing ? *settled_ : *shown_);
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t count = write(outputFd_, text.data() + done, text.size() - done);
        if (count < 0 && errno == EINTR) {
            continue;
        }
        if (count <= 0) {
            writeError_ = count < 0 && errno != EPIPE ? errno : 0;
            return;
        }
        done += static_cast<std::size_t>(count);
    }
}
