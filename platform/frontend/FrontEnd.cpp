/*
 * Picks a display and a keyboard by which descriptors are terminals. When both are and the cursor
 * can be addressed, the screen is drawn live; otherwise a StreamDisplay takes the pages, with keys
 * from the terminal or from the input stream. The keyboard is built from the display it goes with,
 * so the display is created first and then moved into the result. The quiet wrapper goes on last,
 * around whichever display was chosen.
 */
#include "FrontEnd.h"

#include "QuietDisplay.h"
#include "StreamDevices.h"
#include "TerminalCapabilities.h"
#include "TerminalDisplay.h"
#include "TerminalKeyboard.h"
#include "TerminalRenderer.h"
#include "UndrawnTerminalDisplay.h"
#include "WindowFrontEnd.h"

#include <optional>
#include <unistd.h>

namespace {

FrontEnd openFront(int inputFd, int outputFd)
{
    FrontEnd frontEnd;
    const bool keysFromTerminal = isatty(inputFd) != 0;
    std::optional<TerminalCapabilities> outputTerminal;
    if (isatty(outputFd) != 0) {
        outputTerminal = chooseCapabilities(readTerminalFacts(outputFd));
    }
    // A terminal without cursor addressing is treated like a pipe here: no live screen, and
    // pageWriter stays empty.
    const bool screenShown = outputTerminal && outputTerminal->cursorAddressing;
    if (screenShown && keysFromTerminal) {
        auto display = std::make_unique<TerminalDisplay>(*outputTerminal, outputFd, inputFd);
        // Moving the unique_ptr afterwards leaves the display at its address, so the reference
        // given here stays good.
        frontEnd.keyboard = std::make_unique<TerminalKeyboard>(*display, inputFd);
        frontEnd.display = std::move(display);
        frontEnd.redirected = false;
        return frontEnd;
    }
    // With its input from elsewhere nobody types at the terminal, and the screen would
    // only flash by: the page goes on the terminal's normal screen at the end instead.
    StreamDisplay::PageWriter pageWriter;
    if (screenShown) {
        // The capabilities are captured by value because the writer outlives this function's
        // locals.
        pageWriter = [capabilities = *outputTerminal](const Console::Page& page) {
            return renderPageLines(page, capabilities);
        };
    }
    // Keys from the stream come faster than any page could be copied for each.
    const auto keeping = keysFromTerminal ? StreamDisplay::Keeping::everyRefresh : StreamDisplay::Keeping::byKeyboard;
    auto page = std::make_unique<StreamDisplay>(outputFd, std::move(pageWriter), keeping);
    // Not an owner: the pointer is good only while frontEnd.display lives, which ends up owning
    // the page in both branches below.
    frontEnd.pageOutput = page.get();
    if (keysFromTerminal) {
        auto display = std::make_unique<UndrawnTerminalDisplay>(inputFd, std::move(page));
        frontEnd.keyboard = std::make_unique<TerminalKeyboard>(display->keys(), inputFd);
        frontEnd.display = std::move(display);
    } else {
        // This must precede the move on the next line, which leaves page null.
        frontEnd.keyboard = std::make_unique<StreamKeyboard>(inputFd, page.get());
        frontEnd.display = std::move(page);
    }
    return frontEnd;
}

} // namespace

FrontEnd openFrontEnd(int inputFd, int outputFd, bool quiet)
{
    FrontEnd frontEnd = openFront(inputFd, outputFd);
    if (quiet) {
        // The wrapper takes ownership of the old display, so pageOutput still points at a living
        // object.
        frontEnd.display = std::make_unique<QuietDisplay>(std::move(frontEnd.display));
    }
    return frontEnd;
}

std::optional<FrontEnd> openWindowFrontEnd(bool quiet, FrameAspect aspect, std::string& problem)
{
    std::optional<WindowDevices> window = openWindow(aspect, problem);
    if (!window) {
        return std::nullopt;
    }
    FrontEnd frontEnd;
    frontEnd.display = std::move(window->display);
    frontEnd.keyboard = std::move(window->keyboard);
    frontEnd.redirected = false;
    if (quiet) {
        frontEnd.display = std::make_unique<QuietDisplay>(std::move(frontEnd.display));
    }
    return frontEnd;
}

bool hasTerminal(int inputFd, int outputFd) { return isatty(inputFd) != 0 || isatty(outputFd) != 0; }
