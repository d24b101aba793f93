/*
 * Forwards each call to the wrapped display under one non-recursive mutex, so the wrapped display
 * must not call back into this object.
 */
#include "LockingDisplay.h"

int LockingDisplay::pageCount() const
{
    const std::lock_guard lock(mutex_);
    return display_.pageCount();
}

void LockingDisplay::enterTextMode()
{
    const std::lock_guard lock(mutex_);
    display_.enterTextMode();
}

void LockingDisplay::refresh(const Console::Screen& screen)
{
    const std::lock_guard lock(mutex_);
    display_.refresh(screen);
}

void LockingDisplay::showCursor(Console::CursorShape shape)
{
    const std::lock_guard lock(mutex_);
    display_.showCursor(shape);
}

void LockingDisplay::ringBell()
{
    const std::lock_guard lock(mutex_);
    display_.ringBell();
}

void LockingDisplay::pause(int durationMs)
{
    // Held for the whole pause: a bell from another thread waits until it returns.
    const std::lock_guard lock(mutex_);
    display_.pause(durationMs);
}

bool LockingDisplay::pauseUntilReadable(int fd, int durationMs)
{
    const std::lock_guard lock(mutex_);
    return display_.pauseUntilReadable(fd, durationMs);
}

void LockingDisplay::restore()
{
    // Blocks while another thread is inside a call, so restore() is not for signal handlers.
    const std::lock_guard lock(mutex_);
    display_.restore();
}
