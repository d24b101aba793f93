#pragma once

#include "ConsoleDevices.h"
#include "WindowDisplay.h"

// The keys typed in the window. Waiting for a key is the display's wait, so the
// window blinks, redraws and takes its other events meanwhile. The window never
// runs out of keys: closing it ends the program.
class WindowKeyboard final : public Console::Keyboard {
public:
    explicit WindowKeyboard(WindowDisplay& display) : display_(display) {}

    Console::Key nextKey() override;
    void discardTypeAhead() override;

private:
    WindowDisplay& display_;
};
