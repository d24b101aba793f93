#pragma once

#include "Screen.h"
#include "TerminalCapabilities.h"

#include <cstdint>
#include <optional>
#include <string>

// A cell as the terminal shows it, the pen that draws it and the bytes of both.

// The 16 colours of the VGA text palette as 0xRRGGBB.
extern const std::uint32_t vgaPalette[16];

// The colours the terminal's SGR state draws in, as the screen numbers them.
struct Pen {
    int foreground = 7;
    int background = 0;
    // Without colours, reverse video stands for a background lighter than the text.
    bool reverse = false;

    friend bool operator==(const Pen&, const Pen&) = default;
};

// A cell as it looks in the frame's blink phase. A blank shows its background alone,
// so its foreground and blinking make no difference to it.
struct Look {
    std::uint8_t character = ' ';
    int foreground = 7;
    int background = 0;

    friend bool operator==(const Look&, const Look&) = default;
    bool blank() const { return character == ' '; }
};

Look lookOf(const Console::Cell& cell, bool blinkVisible);

// The pen that draws the look, changing as little of the current one as it can.
Pen penFor(const Look& look, const std::optional<Pen>& current, ColorMode mode);

// The pen that draws blanks on the background with the given foreground, which
// shows nowhere but may serve the text written next.
Pen blankPen(int background, int foreground, ColorMode mode);

// A pen as the mode draws it: the attributes, and the SGR parameters of each colour
// (empty where the mode leaves the terminal's own).
struct Rendition {
    bool bold = false;
    bool reverse = false;
    std::string foreground;
    std::string background;
};

Rendition renditionOf(const Pen& pen, ColorMode mode);

// One SGR from what the terminal draws in (none: not known) to `want`: only the
// parameters that differ, or, with the current rendition unknown or bold or reverse
// video to be turned off, all of them after a reset (0), so that nothing of an
// earlier pen is left. Nothing where the two draw alike.
void appendSgr(std::string& out, const Rendition* have, const Rendition& want);
// The length of that SGR.
int sgrLength(const Rendition* have, const Rendition& want);
// The same for pens.
void setPen(std::string& out, const std::optional<Pen>& from, const Pen& to, ColorMode mode);

// Appends the cell's glyph as the capabilities draw it.
void appendGlyph(std::string& out, Look look, const TerminalCapabilities& capabilities);
