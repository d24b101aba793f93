/*
 * Ends the console's part of a program: sound stops, the display gets its last update and is
 * restored, and endProgram then throws the exit status.
 */
#include "Console.h"
#include "ConsoleState.h"
#include "Tone.h"

namespace Console::detail {

void ringBell()
{
    Tone::waitUntilIdle();
    display().ringBell();
}

void endProgram()
{
    close();
    throw ProgramEnd{0};
}

} // namespace Console::detail

namespace Console {

void close()
{
    detail::ConsoleState& console = detail::state();
    if (console.closed) {
        return;
    }
    // Set before the work below, so a repeated close returns early.
    console.closed = true;
    Tone::stop();
    detail::refresh();
    detail::display().restore();
}

} // namespace Console
