#include "TerminalDisplay.h"

#include "TerminalInput.h"
#include "TerminalSetup.h"

#include <cerrno>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>
#include <utility>

namespace {

// A terminal answers in a few milliseconds; one that never does must not hold up the end.
constexpr int replyDrainMs = 300;

// The width probes: "±" at row 2 and "─" at row 3, each followed by DSR 6 (report
// the cursor position). Where the glyph is drawn two columns wide the report says
// column 3. The first screen covers both.
constexpr std::string_view probeCodes = "\x1b[2;1H\xC2\xB1\x1b[6n\x1b[3;1H\xE2\x94\x80\x1b[6n";
constexpr int probeCount = 2;
constexpr int firstProbeRow = 2;

int millisecondsUntil(std::chrono::steady_clock::time_point from, std::chrono::steady_clock::time_point to)
{
    return static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(to - from).count());
}

} // namespace

TerminalDisplay::TerminalDisplay(TerminalCapabilities capabilities, int outputFd, int inputFd)
    : capabilities_(std::move(capabilities)), outputFd_(outputFd), inputFd_(inputFd)
{
}

TerminalDisplay::~TerminalDisplay() { restore(); }

void TerminalDisplay::enterTextMode()
{
    if (entered_) {
        return;
    }
    entered_ = true;
    const bool readsKeys = inputFd_ >= 0;
    TerminalSetup::enter(readsKeys ? inputFd_ : outputFd_, outputFd_, readsKeys, capabilities_);
    readSize();
    // Without UTF-8 every glyph outside ASCII has a stand-in already; without the
    // terminal's input there is no way to read the replies.
    if (readsKeys && capabilities_.utf8) {
        write(std::string(probeCodes));
        probesAwaited_ = probeCount;
        forgetTerminal(); // the probes' glyphs moved the cursor
    }
}

void TerminalDisplay::refresh(const Console::Screen& screen)
{
    page_ = screen.shown();
    // Without the keys read here there is no wait to write it at.
    if (inputFd_ < 0) {
        draw();
    }
}

// Every wait and the end follow a refresh, which writes the shape with the page.
void TerminalDisplay::showCursor(Console::CursorShape shape) { cursor_ = shape; }

// The bell may come from the tones' thread, while the calculator's thread draws: it
// touches nothing but the terminal, in one write of its own. A frame still pending is
// written at the next wait, a moment later.
void TerminalDisplay::ringBell() { write(capabilities_.audibleBell); }

void TerminalDisplay::pause(int durationMs) { pauseUntilReadable(-1, durationMs); }

bool TerminalDisplay::pauseUntilReadable(int fd, int durationMs)
{
    const auto end = Clock::now() + std::chrono::milliseconds(durationMs);
    for (int left = durationMs; left > 0; left = millisecondsUntil(Clock::now(), end)) {
        const std::optional<Wake> wake = waitWatching(false, left, fd);
        if (!wake) {
            return true;
        }
        if (*wake == Wake::timeout) {
            return false;
        }
    }
    return false;
}

void TerminalDisplay::restore()
{
    if (!entered_ || restored_) {
        return;
    }
    draw(); // the last refresh, not yet written
    if (probesAwaited_ > 0) {
        drainReplies();
    }
    restored_ = true;
    TerminalSetup::leave();
}

std::optional<TerminalDisplay::Wake> TerminalDisplay::waitWatching(bool watchInput, std::optional<int> timeoutMs,
                                                                   int watchedFd)
{
    std::optional<Clock::time_point> deadline;
    if (timeoutMs) {
        deadline = Clock::now() + std::chrono::milliseconds(*timeoutMs);
    }
    for (;;) {
        if (takeSignalEvents()) {
            draw();
            return Wake::changed;
        }
        draw(); // the screen the program waits on, when not yet written
        const auto now = Clock::now();
        keepBlinking(now);
        std::optional<Clock::time_point> wakeAt = deadline;
        if (nextBlink_ && (!wakeAt || *nextBlink_ < *wakeAt)) {
            wakeAt = nextBlink_;
        }
        // With nothing blinking and no timeout the wait costs no wake-ups at all.
        const int pollTimeoutMs = wakeAt ? std::max(0, millisecondsUntil(now, *wakeAt)) : -1;
        pollfd watched[3] = {{TerminalSetup::wakeFd(), POLLIN, 0},
                             {watchInput ? inputFd_ : -1, POLLIN, 0},
                             {watchedFd, POLLIN, 0}};
        const int ready = poll(watched, 3, pollTimeoutMs);
        if (ready > 0 && watched[1].revents != 0) {
            return Wake::input;
        }
        if (ready > 0 && watched[2].revents != 0) {
            return std::nullopt;
        }
        if (deadline && Clock::now() >= *deadline) {
            return Wake::timeout;
        }
    }
}

void TerminalDisplay::takeCursorReport(int row, int column)
{
    if (probesAwaited_ == 0 || row < firstProbeRow || row >= firstProbeRow + probeCount) {
        return;
    }
    --probesAwaited_;
    if (column > 2 && !capabilities_.wideAmbiguous) {
        capabilities_.wideAmbiguous = true;
        terminal_.glyphWidthsKnown = true;
        forgetTerminal();
        draw();
    } else if (probesAwaited_ == 0) {
        terminal_.glyphWidthsKnown = true;
    }
}

void TerminalDisplay::draw()
{
    if (!entered_ || restored_) {
        return;
    }
    takeSignalEvents();
    if (!fits_) {
        nextBlink_.reset();
        if (!noticeShown_) {
            write(renderSizeNotice(columns_, rows_, capabilities_));
            noticeShown_ = true;
        }
        return;
    }
    if (!hasBlinkingCells(page_)) {
        nextBlink_.reset();
        blinkVisible_ = true;
    } else if (!nextBlink_) {
        blinkVisible_ = true;
        nextBlink_ = Clock::now() + std::chrono::milliseconds(blinkPhaseMs);
    }
    const Frame next{page_, cursor_, blinkVisible_};
    if (drawn_ && *drawn_ == next) {
        return;
    }
    write(renderFrame(drawn_, next, capabilities_, terminal_));
    drawn_ = next;
}

void TerminalDisplay::forgetTerminal()
{
    drawn_.reset();
    terminal_.forget();
}

void TerminalDisplay::write(const std::string& bytes) const
{
    // A terminal that has gone away has no one left to show anything to.
    TerminalSetup::writeAll(outputFd_, bytes.data(), bytes.size());
}

bool TerminalDisplay::takeSignalEvents()
{
    const TerminalSetup::SignalEvents events = TerminalSetup::takeSignalEvents();
    if (events.continued) {
        TerminalSetup::reenter();
    }
    if (events.resized || events.continued) {
        readSize();
        return true;
    }
    return false;
}

void TerminalDisplay::readSize()
{
    winsize size{};
    if (ioctl(outputFd_, TIOCGWINSZ, &size) == 0 && size.ws_col > 0 && size.ws_row > 0) {
        columns_ = size.ws_col;
        rows_ = size.ws_row;
    }
    fits_ = columns_ >= Console::columnCount && rows_ >= Console::rowCount;
    forgetTerminal();
    noticeShown_ = false;
}

void TerminalDisplay::keepBlinking(Clock::time_point now)
{
    if (!nextBlink_ || now < *nextBlink_) {
        return;
    }
    blinkVisible_ = !blinkVisible_;
    *nextBlink_ += std::chrono::milliseconds(blinkPhaseMs);
    if (*nextBlink_ <= now) {
        nextBlink_ = now + std::chrono::milliseconds(blinkPhaseMs); // behind after a long busy spell
    }
    draw();
}

void TerminalDisplay::drainReplies()
{
    // DA1 (primary device attributes): terminals answer in order, so its reply comes
    // after those still outstanding, which then cannot reach the shell.
    write("\x1b[c");
    TerminalInput replies;
    const auto end = Clock::now() + std::chrono::milliseconds(replyDrainMs);
    for (int left = replyDrainMs; left > 0; left = millisecondsUntil(Clock::now(), end)) {
        pollfd input{inputFd_, POLLIN, 0};
        if (poll(&input, 1, left) <= 0) {
            continue;
        }
        unsigned char buffer[256];
        const ssize_t count = read(inputFd_, buffer, sizeof buffer);
        if (count < 0 && errno == EINTR) {
            continue;
        }
        if (count <= 0) {
            return;
        }
        for (ssize_t i = 0; i < count; ++i) {
            replies.feed(buffer[i]);
        }
        if (replies.takeDeviceAttributes()) {
            return;
        }
    }
}
