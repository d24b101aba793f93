#include "TerminalDisplay.h"

#include "TerminalBand.h"
#include "TerminalInput.h"
#include "TerminalSetup.h"

#include <cerrno>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>
#include <utility>

namespace {

// A terminal answers in a few milliseconds, a slow one (over a remote link) in about
// a second; one that never does must not hold up the end longer.
constexpr int replyWaitMs = 1000;
// A terminal at hand answers the width probes within a millisecond or two. The first
// frame waits as long for them, so that its glyphs outside ASCII can follow one
// another without a cursor move after each; one over a slow link, or one that never
// answers, gets the frame after this long, drawn without knowing the widths.
constexpr int widthReplyWaitMs = 200;

// The width probes: "±" at row 2 and "─" at row 3, each followed by DSR 6 (report
// the cursor position). Where the glyph is drawn two columns wide the report says
// column 3. The first screen covers both.
constexpr std::string_view widthProbeCodes = "\x1b[2;1H\xC2\xB1\x1b[6n\x1b[3;1H\xE2\x94\x80\x1b[6n";
constexpr int widthProbeCount = 2;
constexpr int firstProbeRow = 2;
// The colour probes: a 24-bit colour set and asked back (DECRQSS of SGR; xterm reports
// it as set), then the terminal's own count of colours and its RGB flag (XTGETTCAP
// colors and RGB; mlterm answers these), the colour reset after. They go before the
// cursor style request, so that a refusal of the first cannot pass for its reply.
constexpr std::string_view colorProbes = "\x1b[38;2;1;2;3m\x1bP$qm\x1b\\\x1b[0m\x1bP+q636F6C6F7273\x1b\\\x1bP+q524742\x1b\\";
// DECRQSS for DECSCUSR: the cursor style the user had, to be put back at the end.
constexpr std::string_view cursorStyleRequest = "\x1bP$q q\x1b\\";
// A terminal that has not answered in this long never will: bytes that could still be
// one of its replies are held no longer, so that an Esc on its own is Esc again at once.
constexpr int repliesAwaitedMs = 5000;
// DA1 (primary device attributes), which every terminal answers, and in order: once
// its reply is in, no reply to an earlier probe is still on its way to the shell.
constexpr std::string_view lastProbe = "\x1b[c";

// CR and LF move the cursor only where nothing turns them into other bytes on the way.
bool outputUnprocessed(int fd)
{
    termios mode{};
    if (fd < 0 || tcgetattr(fd, &mode) != 0) {
        return false;
    }
    return (mode.c_oflag & OPOST) == 0 || (mode.c_oflag & (ONLCR | OCRNL | ONOCR)) == 0;
}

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
    capabilities_.outputUnprocessed = outputUnprocessed(outputFd_);
    readSize();
    // Without the terminal's input there is no way to read the replies.
    if (readsKeys && outputFd_ >= 0) {
        sendProbes();
    }
}

// The probes are not waited for: the program starts at once, and each reply is
// taken when it comes. Only the first frame waits a moment for the widths.
void TerminalDisplay::sendProbes()
{
    std::string probes;
    // Without UTF-8 every glyph outside ASCII has a stand-in already.
    if (capabilities_.utf8) {
        probes += widthProbeCodes;
        widthProbesAwaited_ = widthProbeCount;
        widthsDue_ = Clock::now() + std::chrono::milliseconds(widthReplyWaitMs);
        forgetTerminal(); // the probes' glyphs move the cursor
    }
    if (capabilities_.askColors) {
        probes += colorProbes;
    }
    if (capabilities_.cursorStyle == CursorStyle::decscusr) {
        probes += cursorStyleRequest;
    }
    if (!probes.empty()) {
        probes += lastProbe;
        repliesDue_ = true;
        repliesAwaitedUntil_ = Clock::now() + std::chrono::milliseconds(repliesAwaitedMs);
        write(probes);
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
    widthsDue_.reset();
    draw(); // the last refresh, not yet written
    // Replies still on their way would reach the shell as typed text.
    if (repliesDue_) {
        awaitReplies();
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
    bool readingAside = !watchInput && typeAheadReader_ && inputFd_ >= 0;
    for (;;) {
        if (takeSignalEvents()) {
            draw();
            return Wake::changed;
        }
        draw(); // the screen the program waits on, when not yet written
        const auto now = Clock::now();
        keepBlinking(now);
        std::optional<Clock::time_point> wakeAt = deadline;
        for (const auto& due : {nextBlink_, widthsDue_}) {
            if (due && (!wakeAt || *due < *wakeAt)) {
                wakeAt = due;
            }
        }
        // With nothing blinking and no timeout the wait costs no wake-ups at all.
        const int pollTimeoutMs = wakeAt ? std::max(0, millisecondsUntil(now, *wakeAt)) : -1;
        pollfd watched[3] = {{TerminalSetup::wakeFd(), POLLIN, 0},
                             {watchInput || readingAside ? inputFd_ : -1, POLLIN, 0},
                             {watchedFd, POLLIN, 0}};
        const int ready = poll(watched, 3, pollTimeoutMs);
        if (ready > 0 && watched[1].revents != 0) {
            if (watchInput) {
                return Wake::input;
            }
            readingAside = typeAheadReader_();
        }
        if (ready > 0 && watched[2].revents != 0) {
            return std::nullopt;
        }
        if (deadline && Clock::now() >= *deadline) {
            return Wake::timeout;
        }
    }
}

void TerminalDisplay::takeReplies(TerminalInput& input)
{
    for (const TerminalInput::CursorReport& report : input.takeCursorReports()) {
        takeCursorReport(report.row, report.column);
    }
    if (const auto style = input.takeCursorStyleReport()) {
        capabilities_.cursorStyleFound = *style;
        TerminalSetup::updateRestore(capabilities_);
    }
    for (const TerminalReply& reply : input.takeColorReplies()) {
        if (const ColorMode confirmed = confirmedColorMode(capabilities_.colorMode, reply);
            confirmed != capabilities_.colorMode) {
            capabilities_.colorMode = confirmed;
            forgetTerminal();
            draw();
        }
    }
    if (input.takeDeviceAttributes()) {
        repliesDue_ = false;
    }
    AwaitedReplies awaited;
    if (repliesDue_ && Clock::now() < repliesAwaitedUntil_) {
        awaited.primaryAttributes = true;
        awaited.cursorPosition = widthProbesAwaited_ > 0;
        awaited.statusString = capabilities_.cursorStyle == CursorStyle::decscusr || capabilities_.askColors;
        awaited.capability = capabilities_.askColors;
    }
    input.awaitReplies(awaited);
}

void TerminalDisplay::takeCursorReport(int row, int column)
{
    if (widthProbesAwaited_ == 0 || row < firstProbeRow || row >= firstProbeRow + widthProbeCount) {
        return;
    }
    --widthProbesAwaited_;
    if (column > 2 && !capabilities_.wideAmbiguous) {
        capabilities_.wideAmbiguous = true;
        terminal_.glyphWidthsKnown = true;
        forgetTerminal();
        draw();
    } else if (widthProbesAwaited_ == 0) {
        terminal_.glyphWidthsKnown = true;
    }
}

void TerminalDisplay::draw()
{
    if (!entered_ || restored_ || outputFd_ < 0) {
        return;
    }
    takeSignalEvents();
    if (!fitsTerminal(size_)) {
        nextBlink_.reset();
        if (!noticeShown_) {
            write(renderSizeNotice(size_.columns, size_.rows, capabilities_));
            forgetTerminal();
            noticeShown_ = true;
        }
        return;
    }
    noticeShown_ = false;
    if (widthsDue_ && !terminal_.glyphWidthsKnown && Clock::now() < *widthsDue_) {
        return;
    }
    widthsDue_.reset();
    if (!hasBlinkingCells(page_)) {
        nextBlink_.reset();
        blinkVisible_ = true;
    } else if (!nextBlink_) {
        blinkVisible_ = true;
        nextBlink_ = Clock::now() + std::chrono::milliseconds(blinkPhaseMs);
    }
    bandTop_ = TerminalBand::topFor(size_.rows, bandTop_, bandPage_ ? &*bandPage_ : nullptr, page_);
    bandPage_ = page_;
    const Frame next{page_, cursor_, blinkVisible_, size_, bandTop_};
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
        // The stop gave the terminal back to the shell, which may have drawn anything.
        TerminalSetup::reenter();
        forgetTerminal();
        noticeShown_ = false;
    }
    // A terminal may send SIGWINCH without a change (tmux on every attach), which
    // must not cost a whole screen.
    const bool resized = (events.resized || events.continued) && readSize();
    return resized || events.continued;
}

bool TerminalDisplay::readSize()
{
    winsize size{};
    if (ioctl(outputFd_, TIOCGWINSZ, &size) != 0 || size.ws_col == 0 || size.ws_row == 0) {
        return false;
    }
    const TerminalSize found{size.ws_col, size.ws_row};
    if (found == size_) {
        return false;
    }
    size_ = found;
    // The band starts again from the page's top: a window back to its full size
    // shows the page as always.
    bandTop_ = 1;
    bandPage_.reset();
    forgetTerminal();
    noticeShown_ = false;
    return true;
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

void TerminalDisplay::awaitReplies()
{
    TerminalInput replies;
    takeReplies(replies);
    const auto end = Clock::now() + std::chrono::milliseconds(replyWaitMs);
    for (int left = replyWaitMs; repliesDue_ && left > 0; left = millisecondsUntil(Clock::now(), end)) {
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
        replies.feed(std::string_view(reinterpret_cast<const char*>(buffer), static_cast<std::size_t>(count)),
                     Clock::now());
        takeReplies(replies);
    }
}
