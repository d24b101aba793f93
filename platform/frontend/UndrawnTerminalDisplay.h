#pragma once

#include "PassingDisplay.h"
#include "StreamDevices.h"
#include "TerminalDisplay.h"

#include <memory>

// A terminal that gives the keys but does not show the screen: its input is in raw
// mode as long as the program runs, and nothing is drawn on it; the page in view is
// written out at the end, once the terminal is back in its own mode. Every other
// call goes to the page.
class UndrawnTerminalDisplay final : public PassingDisplay {
public:
    UndrawnTerminalDisplay(int terminalInputFd, std::unique_ptr<StreamDisplay> page)
        : PassingDisplay(std::move(page)), keys_(TerminalCapabilities{}, -1, terminalInputFd)
    {
    }

    // The display a TerminalKeyboard on this terminal waits with.
    TerminalDisplay& keys() { return keys_; }

    void enterTextMode() override { keys_.enterTextMode(); }
    void restore() override
    {
        keys_.restore();
        PassingDisplay::restore();
    }

private:
    TerminalDisplay keys_;
};
