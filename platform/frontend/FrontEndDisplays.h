#pragma once

#include "ConsoleDevices.h"
#include "StreamDevices.h"
#include "TerminalDisplay.h"

#include <memory>

// Displays the front-end choice puts together from the terminal's and the streams'.

// Every call goes to the display inside, but the bell never rings (tallyrex -q).
class QuietDisplay final : public Console::Display {
public:
    explicit QuietDisplay(std::unique_ptr<Console::Display> display) : display_(std::move(display)) {}

    int pageCount() const override { return display_->pageCount(); }
    void enterTextMode() override { display_->enterTextMode(); }
    void refresh(const Console::Screen& screen) override { display_->refresh(screen); }
    void showCursor(Console::CursorShape shape) override { display_->showCursor(shape); }
    void ringBell() override {}
    void pause(int durationMs) override { display_->pause(durationMs); }
    void restore() override { display_->restore(); }

private:
    std::unique_ptr<Console::Display> display_;
};

// A terminal that gives the keys but does not show the screen: its input is in raw
// mode as long as the program runs, and nothing is drawn on it; the page in view is
// written out at the end, once the terminal is back in its own mode.
class UndrawnTerminalDisplay final : public Console::Display {
public:
    UndrawnTerminalDisplay(int terminalInputFd, std::unique_ptr<StreamDisplay> page)
        : keys_(TerminalCapabilities{}, -1, terminalInputFd), page_(std::move(page))
    {
    }

    // The display a TerminalKeyboard on this terminal waits with.
    TerminalDisplay& keys() { return keys_; }
    const StreamDisplay& page() const { return *page_; }

    int pageCount() const override { return page_->pageCount(); }
    void enterTextMode() override { keys_.enterTextMode(); }
    void refresh(const Console::Screen& screen) override { page_->refresh(screen); }
    void showCursor(Console::CursorShape) override {}
    void ringBell() override {}
    void pause(int durationMs) override { page_->pause(durationMs); }
    void restore() override
    {
        keys_.restore();
        page_->restore();
    }

private:
    TerminalDisplay keys_;
    std::unique_ptr<StreamDisplay> page_;
};
