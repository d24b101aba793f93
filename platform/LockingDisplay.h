#pragma once

#include "ConsoleDevices.h"

#include <mutex>

// A display that a second thread may ring: every call holds one lock, so a bell
// rung from the audio output's thread never falls into the console's drawing.
class LockingDisplay final : public Console::Display {
public:
    explicit LockingDisplay(Console::Display& display) : display_(display) {}

    int pageCount() const override;
    void enterTextMode() override;
    void refresh(const Console::Screen& screen) override;
    void showCursor(Console::CursorShape shape) override;
    void ringBell() override;
    void pause(int durationMs) override;
    bool pauseUntilReadable(int fd, int durationMs) override;
    void restore() override;

private:
    Console::Display& display_;
    mutable std::mutex mutex_;
};
