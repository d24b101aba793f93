/*
 * Chooses the console's display and keyboard by asking isatty about the two descriptors. The
 * output is tested first, and the input counts only once the output is a terminal. The window path
 * falls back to this same choice.
 */
#include "FrontEnd.h"

#include "StreamDevices.h"
#include "TerminalCapabilities.h"
#include "TerminalDisplay.h"
#include "TerminalKeyboard.h"
#include "WindowFrontEnd.h"

#include <iostream>
#include <string>
#include <unistd.h>

FrontEnd openFrontEnd(int inputFd, int outputFd)
{
    FrontEnd frontEnd;
    // Returns with redirected still at its default of true, even when inputFd is a terminal.
    if (isatty(outputFd) == 0) {
        frontEnd.display = std::make_unique<StreamDisplay>(outputFd);
        frontEnd.keyboard = std::make_unique<StreamKeyboard>(inputFd);
        return frontEnd;
    }
    const bool interactive = isatty(inputFd) != 0;
    const TerminalCapabilities capabilities = chooseCapabilities(readTerminalFacts(outputFd));
    auto display = std::make_unique<TerminalDisplay>(capabilities, outputFd, interactive ? inputFd : -1);
    if (interactive) {
        // Built on the display, so that must exist first; moving the unique_ptr below leaves the
        // object at its address.
        frontEnd.keyboard = std::make_unique<TerminalKeyboard>(*display, inputFd);
    } else {
        frontEnd.keyboard = std::make_unique<StreamKeyboard>(inputFd);
    }
    frontEnd.display = std::move(display);
    frontEnd.redirected = !interactive;
    return frontEnd;
}

std::optional<FrontEnd> openWindowFrontEnd(int inputFd, int outputFd)
{
    std::string problem;
    if (std::optional<WindowDevices> window = openWindow(problem)) {
        FrontEnd frontEnd;
        // Ownership moves out of window, which ends with this block.
        frontEnd.display = std::move(window->display);
        frontEnd.keyboard = std::move(window->keyboard);
        frontEnd.redirected = false;
        return frontEnd;
    }
    const bool terminal = isatty(outputFd) != 0;
    std::cerr << "tallyrex: --window: " << problem << (terminal ? "; running in the terminal\n" : "\n");
    if (!terminal) {
        return std::nullopt;
    }
    return openFrontEnd(inputFd, outputFd);
}
