#pragma once

#include "TerminalCapabilities.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// A terminal as the front end's bytes leave it: a grid of cells with their glyphs,
// colours and attributes, the cursor and the modes the front end sets. It knows the
// sequences the renderer and the set-up write and fails the test on any other, and
// on anything that would scroll, so that what it shows is what a terminal shows.
class TerminalModel {
public:
    struct Color {
        enum class Kind : std::uint8_t { byDefault, ansi, indexed, rgb };
        Kind kind = Kind::byDefault;
        std::uint32_t value = 0; // ANSI 0 to 15, palette index 16 to 255, or 0xRRGGBB

        friend bool operator==(const Color&, const Color&) = default;
    };

    struct Cell {
        std::string glyph = " ";
        Color foreground;
        Color background;
        bool bold = false;
        bool reverse = false;
        bool blink = false;

        friend bool operator==(const Cell&, const Cell&) = default;
        bool blank() const { return glyph == " "; }
    };

    // As the capabilities describe it: an erase fills with the current background
    // where they say bce, otherwise with the default one; CR, LF and ECH come only
    // where they say the terminal gets them as they are and knows them.
    TerminalModel(int columns, int rows, const TerminalCapabilities& capabilities);

    void feed(std::string_view bytes);

    const Cell& cell(int row, int column) const; // 1-based
    int columns() const { return columns_; }
    int rows() const { return rows_; }
    int cursorRow() const { return cursorRow_; }
    int cursorColumn() const { return cursorColumn_; }
    bool cursorVisible() const { return cursorVisible_; }
    int cursorStyle() const { return cursorStyle_; } // the last DECSCUSR parameter, -1: none
    bool alternateScreen() const { return alternateScreen_; }
    bool bracketedPaste() const { return bracketedPaste_; }
    // Both the cursor keys' and the keypad's application modes, as smkx sets them.
    bool keypadTransmit() const { return cursorKeysApplication_ && keypadApplication_; }
    bool keypadLocal() const { return !cursorKeysApplication_ && !keypadApplication_; }

    // The RGB value the colour stands for; the 16 ANSI colours and the defaults in
    // xterm's stock theme.
    static std::uint32_t rgbOf(Color color, bool foreground);

private:
    void ground(std::uint8_t byte);
    void put(const std::string& glyph);
    void control(std::string_view parameters, char final);
    void selectGraphicRendition(std::string_view parameters);
    void erase(int row, int fromColumn, int toColumn);

    int columns_;
    int rows_;
    bool backColorErase_;
    bool carriageReturnTaken_;
    bool lineFeedTaken_;
    bool eraseCharactersTaken_;
    std::vector<Cell> cells_;
    Cell pen_; // the attributes written cells get
    int cursorRow_ = 1;
    int cursorColumn_ = 1;
    bool wrapPending_ = false;
    bool cursorVisible_ = true;
    int cursorStyle_ = -1;
    bool alternateScreen_ = false;
    bool bracketedPaste_ = false;
    bool cursorKeysApplication_ = false;
    bool keypadApplication_ = false;

    enum class State : std::uint8_t { ground, escape, csi, deviceControl, deviceControlEscape };
    State state_ = State::ground;
    std::string sequence_;
    std::string glyph_; // a UTF-8 character being read
    int glyphBytesLeft_ = 0;
};
