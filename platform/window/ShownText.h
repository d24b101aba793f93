#pragma once

#include "CellSelection.h"
#include "PhaseClock.h"
#include "Screen.h"
#include "TextFrame.h"

#include <optional>

// The text the window and the web page show, and what besides the page decides its
// look: the cursor, the blink phases, the visual bell, the mouse's selection and the
// focus. Both show it alike; each puts the frame on its own screen.
struct ShownText {
    using Clock = PhaseClock::Clock;

    explicit ShownText(Clock::time_point phaseOrigin) : phases(phaseOrigin) {}

    Console::Page page{};
    Console::CursorShape cursor = Console::CursorShape::hidden;
    PhaseClock phases;
    std::optional<Clock::time_point> flashEnds;
    std::optional<CellSelection> selection;
    bool focused = true;

    // Out of focus the cursor stands still, as in a terminal, and wakes no one.
    bool cursorBlinks() const { return cursor != Console::CursorShape::hidden && focused; }

    // The look with the blinks at `phase` and the bell as it stands at `now`.
    FrameLook lookAt(Clock::time_point phase, Clock::time_point now) const
    {
        FrameLook look;
        look.page = page;
        look.cursor = cursor;
        look.cursorPhaseOn = !cursorBlinks() || phases.cursorPhaseOn(phase);
        look.blinkPhaseOn = phases.blinkPhaseOn(phase);
        look.flashed = flashEnds && now < *flashEnds;
        look.selection = selection;
        return look;
    }

    // A bell over by `now` is forgotten, so that nothing waits for its end again.
    void forgetFlashOverBy(Clock::time_point now)
    {
        if (flashEnds && now >= *flashEnds) {
            flashEnds.reset();
        }
    }

    // When the blinks next change the look, from `phase`; never where nothing blinks.
    std::optional<Clock::time_point> nextBlinkChange(Clock::time_point phase) const
    {
        return phases.nextLookChange(phase, cursorBlinks(), anyCellBlinks(page));
    }
};
