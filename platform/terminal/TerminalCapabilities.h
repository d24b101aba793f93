#pragma once

#include <cstdint>
#include <string>

// What the terminal in use can do, worked out once at start from its name, the
// environment and its terminfo entry. The choice itself is a plain function of the
// facts, so that it can be checked without a terminal.

enum class ColorMode : std::uint8_t {
    monochrome, // no colours: bright foregrounds as bold
    eight,      // 8 colours: bright foregrounds as bold
    sixteen,    // the terminal's own 16 colours
    indexed256, // the entries of the 256-colour palette nearest to VGA's
    trueColor,  // 24-bit colour: the exact VGA palette
};

enum class CursorStyle : std::uint8_t {
    fixed,        // the terminal's own shape only
    decscusr,     // CSI n SP q: xterm, tmux and the terminals that follow them
    linuxConsole, // CSI ? n c
};

// What the environment and terminfo tell, gathered by readTerminalFacts.
struct TerminalFacts {
    std::string term;      // TERM
    std::string colorTerm; // COLORTERM
    bool utf8Locale = false;
    bool terminfoFound = false;
    int colorCount = 0;         // terminfo colors
    bool rgbFlag = false;       // terminfo RGB: colour numbers are 24-bit values
    bool cursorShapeKnown = false; // terminfo Ss
    bool backColorErase = false;   // terminfo bce: erasing fills with the current background
    bool cursorAddressing = false; // terminfo cup
    // The terminfo strings the front end uses; empty where the entry has none.
    std::string enterAlternateScreen; // smcup
    std::string leaveAlternateScreen; // rmcup
    std::string hideCursor;           // civis
    std::string normalCursor;         // cnorm
    std::string resetAttributes;      // sgr0
    std::string audibleBell;          // bel
};

struct TerminalCapabilities {
    ColorMode colorMode = ColorMode::eight;
    CursorStyle cursorStyle = CursorStyle::fixed;
    bool utf8 = true; // false: characters outside ASCII are drawn as ASCII stand-ins
    // False where the cursor cannot be moved (TERM=dumb): the screen cannot be shown.
    bool cursorAddressing = true;
    // The terminal draws the East Asian ambiguous-width characters (such as the
    // calculator's "±" and "─") two columns wide; found out by a probe after start.
    bool wideAmbiguous = false;
    // Erasing fills with the current background colour, so an erase can paint the
    // margin around the screen.
    bool backColorErase = false;
    // The DECSCUSR parameter of the cursor style the terminal reported at start;
    // empty where no report came, and the terminal's default is put back instead.
    std::string cursorStyleFound;
    std::string enterAlternateScreen; // empty: the terminal has no alternate screen
    std::string leaveAlternateScreen;
    std::string hideCursor = "\x1b[?25l";   // DECTCEM off
    std::string normalCursor = "\x1b[?25h"; // DECTCEM on
    std::string resetAttributes = "\x1b[0m"; // SGR 0
    std::string audibleBell = "\a"; // BEL
};

TerminalCapabilities chooseCapabilities(const TerminalFacts& facts);

// Reads TERM, COLORTERM, the locale's character set (setlocale must have run) and
// the terminfo entry for the terminal on outputFd.
TerminalFacts readTerminalFacts(int outputFd);
