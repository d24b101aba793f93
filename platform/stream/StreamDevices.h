#pragma once

#include "ConsoleDevices.h"
#include "KeyDecoder.h"

#include <optional>

// The console on redirected streams. Input bytes are keystrokes, decoded as a
// terminal's are; the end of the input ends the program. Nothing is drawn while
// the program runs: at the end the page in view is written out as UTF-8 text.
class StreamKeyboard final : public Console::Keyboard {
public:
    explicit StreamKeyboard(int inputFd) : inputFd_(inputFd) {}

    Console::Key nextKey() override;
    void discardTypeAhead() override { decoder_.clear(); }

private:
    int inputFd_;
    KeyDecoder decoder_;
    bool ended_ = false;
};

class StreamDisplay final : public Console::Display {
public:
    explicit StreamDisplay(int outputFd) : outputFd_(outputFd) {}

    int pageCount() const override { return 2; }
    void enterTextMode() override {}
    void refresh(const Console::Screen& screen) override { shown_ = screen.shown(); }
    void showCursor(Console::CursorShape) override {}
    void ringBell() override {}
    void pause(int) override {}
    void restore() override;

private:
    int outputFd_;
    std::optional<Console::Page> shown_;
    bool written_ = false;
};
