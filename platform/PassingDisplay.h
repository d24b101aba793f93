#pragma once

#include "ConsoleDevices.h"

#include <memory>
#include <utility>

// A display that hands every call on to the display inside it. A wrapper derives
// from it and overrides only what it changes: the interface has no defaults, so a
// call added there is passed on here, once, for every wrapper, and none can fall
// into a behaviour of its own that the display inside does not have.
class PassingDisplay : public Console::Display {
public:
    explicit PassingDisplay(std::unique_ptr<Console::Display> inner) : inner_(std::move(inner)) {}

    int pageCount() const override { return inner_->pageCount(); }
    void enterTextMode() override { inner_->enterTextMode(); }
    void refresh(const Console::Screen& screen) override { inner_->refresh(screen); }
    void showCursor(Console::CursorShape shape) override { inner_->showCursor(shape); }
    void ringBell() override { inner_->ringBell(); }
    void pause(int durationMs) override { inner_->pause(durationMs); }
    bool pauseUntilReadable(int fd, int durationMs) override { return inner_->pauseUntilReadable(fd, durationMs); }
    void restore() override { inner_->restore(); }

private:
    std::unique_ptr<Console::Display> inner_;
};
