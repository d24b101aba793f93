#pragma once

#include "ConsoleDevices.h"
#include "TerminalCapabilities.h"
#include "TerminalInput.h"
#include "TerminalRenderer.h"

#include <chrono>
#include <functional>
#include <optional>
#include <string>

// The console's screen on a real terminal: the page in view drawn in the middle of
// the alternate screen with a black margin around it, only the changed cells
// written. With the keys read here a refresh is written when the program next waits
// (for a key, in a pause) or ends, so that the steps of one change go out as one
// frame; otherwise at once. Blinking cells blink by redrawing, whatever the terminal
// makes of SGR 5, and only while some are in view. A window of 80 columns but
// fewer rows than the page shows a band of it as tall as the window, which follows
// the cursor and what is written (TerminalBand); a smaller one shows a notice
// instead until it has room. While the program waits (for a key or in a pause) the
// display keeps going: it blinks, redraws when the size changes and takes the
// terminal back after a stop.
class TerminalDisplay final : public Console::Display {
public:
    // inputFd is the terminal's input when the program reads its keys there (the
    // width probe's replies come back on it), or -1. outputFd -1: nothing is drawn,
    // the display only keeps the terminal's input in raw mode for its keys.
    TerminalDisplay(TerminalCapabilities capabilities, int outputFd, int inputFd);
    ~TerminalDisplay() override;

    int pageCount() const override { return 2; }
    void enterTextMode() override;
    void refresh(const Console::Screen& screen) override;
    void showCursor(Console::CursorShape shape) override;
    void ringBell() override;
    void pause(int durationMs) override;
    bool pauseUntilReadable(int fd, int durationMs) override;
    void restore() override;

    enum class Wake {
        input,   // the terminal's input has bytes
        timeout,
        changed, // the window changed size or the program continued
    };
    // Waits, keeping the display going, until one of the wakes; with watchInput false
    // the input is not looked at, with no timeout there is no end to the wait.
    Wake wait(bool watchInput, std::optional<int> timeoutMs) { return *waitWatching(watchInput, timeoutMs, -1); }

    // Takes the replies to the probes sent at start out of what the terminal sent, and
    // tells the input which are still awaited.
    void takeReplies(TerminalInput& input);

    // Called when the input has bytes during a wait that does not watch it (a pause),
    // so that the keyboard reads them as they come; it answers false when it takes
    // no more for now. None: such a wait leaves the input alone.
    void setTypeAheadReader(std::function<bool()> reader) { typeAheadReader_ = std::move(reader); }

    static constexpr int blinkPhaseMs = 229; // the VGA's: 16 frames at 70 Hz

private:
    using Clock = std::chrono::steady_clock;

    void sendProbes();
    void takeCursorReport(int row, int column);
    // wait, ended also by watchedFd becoming readable, with no wake then.
    std::optional<Wake> waitWatching(bool watchInput, std::optional<int> timeoutMs, int watchedFd);
    void draw();
    void forgetTerminal(); // something else may have changed what the terminal shows
    void write(const std::string& bytes) const;
    bool takeSignalEvents(); // true when something changed
    bool readSize();         // true when the size changed
    void keepBlinking(Clock::time_point now);
    void awaitReplies();

    TerminalCapabilities capabilities_;
    int outputFd_;
    int inputFd_;
    bool entered_ = false;
    bool restored_ = false;

    Console::Page page_{};
    Console::CursorShape cursor_ = Console::CursorShape::hidden;
    std::optional<Frame> drawn_; // what the terminal shows; none: nothing known
    TerminalState terminal_;
    bool noticeShown_ = false;
    int bandTop_ = 1;
    std::optional<Console::Page> bandPage_; // the page the band was placed for; none: since a resize

    bool blinkVisible_ = true;
    std::optional<Clock::time_point> nextBlink_; // none: nothing blinks in view

    TerminalSize size_;
    int widthProbesAwaited_ = 0;
    // Until then the first frame waits for the widths; none: it waits no more.
    std::optional<Clock::time_point> widthsDue_;
    // The device attributes asked for behind the probes have not answered yet, so
    // replies are still on their way.
    bool repliesDue_ = false;
    Clock::time_point repliesAwaitedUntil_{};

    std::function<bool()> typeAheadReader_;
};
