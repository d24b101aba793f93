#pragma once

#include "ConsoleDevices.h"
#include "TerminalInput.h"

#include <functional>
#include <optional>
#include <string>

// The console on redirected streams. Input bytes are keystrokes, decoded as a
// terminal's are; the end of the input ends the program. Nothing is drawn while
// the program runs: at the end the page in view is written out as UTF-8 text.
class StreamKeyboard final : public Console::Keyboard {
public:
    explicit StreamKeyboard(int inputFd) : inputFd_(inputFd) {}

    Console::Key nextKey() override;
    void discardTypeAhead() override { input_.clearKeys(); }

private:
    int inputFd_;
    TerminalInput input_;
    bool ended_ = false;
};

// A page shown only while the program pauses (the farewell, the print notice) is
// passing: when the program ends on one, the page in view before it is written, so
// that a run ending with the farewell leaves its tape and not the farewell.
class StreamDisplay final : public Console::Display {
public:
    using PageWriter = std::function<std::string(const Console::Page&)>;

    // pageWriter makes the text that is written out; pageText by default.
    explicit StreamDisplay(int outputFd, PageWriter pageWriter = {});

    int pageCount() const override { return 2; }
    void enterTextMode() override {}
    void refresh(const Console::Screen& screen) override;
    void showCursor(Console::CursorShape) override {}
    void ringBell() override {}
    void pause(int) override;
    // Nothing is in view to wait with: the caller does the waiting.
    bool pauseUntilReadable(int /*fd*/, int durationMs) override
    {
        pause(durationMs);
        return false;
    }
    void restore() override;

    // After restore: the errno of a failed write, or 0. A reader that has gone is no
    // failure: there is no one left to tell.
    int writeError() const { return writeError_; }

private:
    int outputFd_;
    PageWriter pageWriter_;
    std::optional<Console::Page> shown_;
    bool shownInPause_ = false;
    std::optional<Console::Page> settled_; // the last page in view beyond a pause
    bool written_ = false;
    int writeError_ = 0;
};
