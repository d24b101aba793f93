#pragma once

#include "TerminalReplies.h"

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
    bool eraseCharacters = false;  // terminfo ech
    bool columnAddress = false;    // terminfo hpa
    bool rowAddress = false;       // terminfo vpa
    bool lineFeedDown = false;     // terminfo cud1 is LF
    bool cursorAddressing = false; // terminfo cup
    // The terminfo strings the front end uses; empty where the entry has none.
    std::string enterAlternateScreen; // smcup
    std::string leaveAlternateScreen; // rmcup
    std::string hideCursor;           // civis
    std::string normalCursor;         // cnorm
    std::string resetAttributes;      // sgr0
    std::string audibleBell;          // bel
    std::string keypadTransmit;       // smkx
    std::string keypadLocal;          // rmkx
};

struct TerminalCapabilities {
    ColorMode colorMode = ColorMode::eight;
    // The terminal is asked at start whether it shows more colours than its entry
    // says (many an entry says 8 of a terminal that shows millions).
    bool askColors = false;
    CursorStyle cursorStyle = CursorStyle::fixed;
    bool utf8 = true; // false: characters outside ASCII are drawn as ASCII stand-ins
    // False where the cursor cannot be moved (TERM=dumb): the screen cannot be shown.
    bool cursorAddressing = true;
    // The terminal draws the East Asian ambiguous-width characters (such as the
    // calculator's "±" and "─") two columns wide; found out by a probe after start.
    bool wideAmbiguous = false;
    // Erasing fills with the current background colour, so an erase can paint the
    // margin around the screen, and runs of blanks.
    bool backColorErase = false;
    bool eraseCharacters = false; // ECH (and EL, which every terminal with it has)
    bool columnAddress = true;    // CHA
    bool rowAddress = true;       // VPA
    bool lineFeedDown = true;     // LF goes down a row, as a VT100's does
    // What the program writes reaches the terminal unchanged (no OPOST, or no
    // ONLCR, OCRNL and ONOCR), so that CR and LF are moves; found once the
    // terminal's mode is set.
    bool outputUnprocessed = false;
    // The DECSCUSR parameter of the cursor style the terminal reported at start;
    // empty where no report came, and the terminal's default is put back instead.
    std::string cursorStyleFound;
    std::string enterAlternateScreen; // empty: the terminal has no alternate screen
    std::string leaveAlternateScreen;
    std::string hideCursor = "\x1b[?25l";   // DECTCEM off
    std::string normalCursor = "\x1b[?25h"; // DECTCEM on
    std::string resetAttributes = "\x1b[0m"; // SGR 0
    std::string audibleBell = "\a"; // BEL
    // The keypad's transmit mode, in which the keys send the strings terminfo lists
    // for them (kdch1, kich1, ...): st, for one, sends other codes without it.
    std::string keypadTransmit; // empty: the terminal has no such mode, or no entry
    std::string keypadLocal;
};

TerminalCapabilities chooseCapabilities(const TerminalFacts& facts);

// The colours a terminal confirms in its reply to the colour probes: 24-bit where it
// reports the 24-bit colour set back (DECRQSS of SGR) or has RGB or Tc (XTGETTCAP),
// 256 where it counts 256 colours (XTGETTCAP colors or Co); never fewer than before.
ColorMode confirmedColorMode(ColorMode current, const TerminalReply& reply);

// Reads TERM, COLORTERM, the locale's character set (setlocale must have run) and
// the terminfo entry for the terminal on outputFd.
TerminalFacts readTerminalFacts(int outputFd);
