#include "FrontEnd.h"

#include "StreamDevices.h"
#include "TerminalCapabilities.h"
#include "TerminalDisplay.h"
#include "TerminalKeyboard.h"

#include <unistd.h>

FrontEnd openFrontEnd(int inputFd, int outputFd)
{
    FrontEnd frontEnd;
    if (isatty(outputFd) == 0) {
        frontEnd.display = std::make_unique<StreamDisplay>(outputFd);
        frontEnd.keyboard = std::make_unique<StreamKeyboard>(inputFd);
        return frontEnd;
    }
    const bool interactive = isatty(inputFd) != 0;
    const TerminalCapabilities capabilities = chooseCapabilities(readTerminalFacts(outputFd));
    auto display = std::make_unique<TerminalDisplay>(capabilities, outputFd, interactive ? inputFd : -1);
    if (interactive) {
        frontEnd.keyboard = std::make_unique<TerminalKeyboard>(*display, inputFd);
    } else {
        frontEnd.keyboard = std::make_unique<StreamKeyboard>(inputFd);
    }
    frontEnd.display = std::move(display);
    frontEnd.redirected = !interactive;
    return frontEnd;
}
