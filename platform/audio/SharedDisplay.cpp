/*
 * Passes each call on to the wrapped display under one mutex, which is not recursive: a wrapped
 * display that called back into this object on the same thread would deadlock.
 */
#include "SharedDisplay.h"

int SharedDisplay::pageCount() const
{
    const std::lock_guard lock(mutex_);
    return display_.pageCount();
}

void SharedDisplay::enterTextMode()
{
    const std::lock_guard lock(mutex_);
    display_.enterTextMode();
}

void SharedDisplay::refresh(const Console::Screen& screen)
{
    const std::lock_guard lock(mutex_);
    display_.refresh(screen);
}

void SharedDisplay::showCursor(Console::CursorShape shape)
{
    const std::lock_guard lock(mutex_);
    display_.showCursor(shape);
}

void SharedDisplay::ringBell()
{
    const std::lock_guard lock(mutex_);
    display_.ringBell();
}

// The lock is held for the whole pause, so a bell from another thread waits until this call
// returns.
void SharedDisplay::pause(int durationMs)
{
    const std::lock_guard lock(mutex_);
    display_.pause(durationMs);
}

bool SharedDisplay::pauseUntilReadable(int fd, int durationMs)
{
    const std::lock_guard lock(mutex_);
    return display_.pauseUntilReadable(fd, durationMs);
}

void SharedDisplay::restore()
{
    const std::lock_guard lock(mutex_);
    display_.restore();
}
