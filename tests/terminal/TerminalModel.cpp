/*
 * Plays the terminal's part in the tests: it takes the bytes written to it and keeps the screen
 * they would leave. feed() runs a state machine over single bytes; printable ones reach put()
 * through ground(), and a complete CSI sequence goes to control(), which moves the cursor, erases,
 * switches modes or hands colours to selectGraphicRendition(). The pen set there colours what
 * put() writes and, on some terminals, what erase() clears. Unexpected bytes are reported as
 * non-fatal test failures, after which the model carries on from a valid position.
 */
#include "TerminalModel.h"

#include <gtest/gtest.h>

#include <charconv>

namespace {

constexpr std::uint8_t escapeByte = 0x1B;

// "12;40" as numbers; an empty parameter is 0, as a terminal takes it.
std::vector<int> numbersOf(std::string_view parameters)
{
    // The result has at least one element, even for an empty string, so callers may read [0]
    // unchecked. "12;40" is cut at 2 and then at 5, the string's end; "5;" gives 5 and 0.
    // from_chars() leaves number at 0 when there are no digits or the value overflows.
    std::vector<int> numbers;
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = std::min(parameters.find(';', start), parameters.size());
        int number = 0;
        std::from_chars(parameters.data() + start, parameters.data() + end, number);
        numbers.push_back(number);
        if (end == parameters.size()) {
            return numbers;
        }
        start = end + 1;
    }
}

} // namespace

// A line feed needs both capabilities, since it must arrive unprocessed and also move straight
// down. The cells start as blanks in the default colours.
TerminalModel::TerminalModel(int columns, int rows, const TerminalCapabilities& capabilities)
    : columns_(columns), rows_(rows), backColorErase_(capabilities.backColorErase),
      carriageReturnTaken_(capabilities.outputUnprocessed),
      lineFeedTaken_(capabilities.outputUnprocessed && capabilities.lineFeedDown),
      eraseCharactersTaken_(capabilities.eraseCharacters), cells_(static_cast<std::size_t>(columns * rows))
{
}

const TerminalModel::Cell& TerminalModel::cell(int row, int column) const
{
    // Rows lie one after another: with 80 columns, row 2, column 3 is index 82. The index is not
    // checked, so both numbers must lie within the grid.
    const int index = (row - 1) * columns_ + (column - 1);
    return cells_[static_cast<std::size_t>(index)];
}

// The state lives in members, so a sequence or a UTF-8 character may be split between two calls.
void TerminalModel::feed(std::string_view bytes)
{
    for (const char character : bytes) {
        // char may be signed; as an unsigned byte, 0x80 and above compare as large values in the
        // range checks.
        const auto byte = static_cast<std::uint8_t>(character);
        switch (state_) {
        case State::ground: ground(byte); break;
        case State::escape:
            if (byte == '[') {
                state_ = State::csi;
            } else if (byte == 'P') {
                state_ = State::deviceControl;
            } else if (byte == '=' || byte == '>') {
                keypadApplication_ = byte == '='; // DECKPAM, DECKPNM
                state_ = State::ground;
            } else {
                ADD_FAILURE() << "unknown ESC " << character;
                state_ = State::ground;
            }
            // Cleared here so that each CSI starts with no parameters left from the one before.
            sequence_.clear();
            break;
        case State::csi:
            // Digits, ';', '?' and the space all lie below 0x40, so the first byte from 0x40 up
            // ends the sequence. ESC [ 12;40H calls control() with "12;40" and 'H'.
            if (byte >= 0x40 && byte <= 0x7E) {
                state_ = State::ground;
                control(sequence_, character);
            } else {
                sequence_ += character;
            }
            break;
        case State::deviceControl:
            // The content of a DCS is dropped, as it shows nothing on the screen; only the ESC
            // that begins its terminator matters.
            if (byte == escapeByte) {
                state_ = State::deviceControlEscape;
            }
            break;
        case State::deviceControlEscape:
            EXPECT_EQ(character, '\\') << "a DCS ends with ST";
            state_ = State::ground;
            break;
        }
    }
}

void TerminalModel::ground(std::uint8_t byte)
{
    // This comes before the other tests because continuation bytes, 0x80 to 0xBF, would otherwise
    // be reported as control bytes.
    if (glyphBytesLeft_ > 0) {
        glyph_ += static_cast<char>(byte);
        if (--glyphBytesLeft_ == 0) {
            put(glyph_);
        }
        return;
    }
    if (byte >= 0xC0) {
        glyph_.assign(1, static_cast<char>(byte));
        // The lead byte tells how many bytes follow: C2 B1 waits for one more, E2 94 80 for two.
        // The glyph is put only when the last has come.
        glyphBytesLeft_ = byte >= 0xF0 ? 3 : byte >= 0xE0 ? 2 : 1;
    } else if (byte >= 0x20 && byte < 0x7F) {
        put(std::string(1, static_cast<char>(byte)));
    } else if (byte == escapeByte) {
        state_ = State::escape;
    } else if (byte == '\b') {
        EXPECT_FALSE(wrapPending_) << "BS while the cursor waits to wrap";
        wrapPending_ = false;
        cursorColumn_ = std::max(1, cursorColumn_ - 1);
    } else if (byte == '\r') {
        EXPECT_TRUE(carriageReturnTaken_) << "CR where the output is post-processed";
        wrapPending_ = false;
        // Back to the first column of the same row, which also cancels a waiting wrap.
        cursorColumn_ = 1;
    } else if (byte == '\n') {
        EXPECT_TRUE(lineFeedTaken_) << "LF where the output is post-processed";
        EXPECT_FALSE(wrapPending_) << "LF while the cursor waits to wrap";
        EXPECT_LT(cursorRow_, rows_) << "the terminal would scroll";
        // The column stays as it is. On the last row the cursor is held there, so later writes
        // still land inside the grid.
        cursorRow_ = std::min(cursorRow_ + 1, rows_);
    } else if (byte != '\a') {
        ADD_FAILURE() << "control byte " << static_cast<int>(byte);
    }
}

// Writes one glyph, counted as one column wide. After the last column the cursor stays there and
// only wrapPending_ is set; the next glyph moves to the next row first. On 80 columns the 80th
// glyph leaves the cursor at column 80 and the 81st lands in column 1 below. The bottom right cell
// can therefore be filled without scrolling.
void TerminalModel::put(const std::string& glyph)
{
    if (wrapPending_) {
        EXPECT_LT(cursorRow_, rows_) << "the terminal would scroll";
        cursorRow_ = std::min(cursorRow_ + 1, rows_);
        cursorColumn_ = 1;
        wrapPending_ = false;
    }
    const int index = (cursorRow_ - 1) * columns_ + (cursorColumn_ - 1);
    Cell& target = cells_[static_cast<std::size_t>(index)];
    // The pen is copied first: it carries a blank glyph that would overwrite the new one if the
    // order were reversed.
    target = pen_;
    target.glyph = glyph;
    if (cursorColumn_ == columns_) {
        wrapPending_ = true;
    } else {
        ++cursorColumn_;
    }
}

void TerminalModel::control(std::string_view parameters, char final)
{
    // Private parameters are not read as a count; the modes below compare the whole string, its
    // '?' included.
    const bool isPrivate = parameters.starts_with('?');
    // A count or position of 0 or none is 1.
    const int first = std::max(1, isPrivate ? 0 : numbersOf(parameters)[0]);
    // Terminals disagree on where a move from a cursor waiting to wrap goes; only the
    // absolute ones are the same everywhere.
    const auto notWaitingToWrap = [this, final] {
        EXPECT_FALSE(wrapPending_) << "CSI " << final << " while the cursor waits to wrap";
        // Cleared after the report, so one misplaced move does not also shift the glyphs that
        // follow.
        wrapPending_ = false;
    };
    switch (final) {
    case 'H': {
        const std::vector<int> numbers = numbersOf(parameters);
        // Missing and zero positions both become 1: an empty string goes to 1;1, and "5" to row 5,
        // column 1.
        const int row = std::max(1, numbers[0]);
        const int column = std::max(1, numbers.size() > 1 ? numbers[1] : 1);
        EXPECT_LE(row, rows_) << "CUP below the terminal";
        EXPECT_LE(column, columns_) << "CUP right of the terminal";
        cursorRow_ = std::min(row, rows_);
        cursorColumn_ = std::min(column, columns_);
        wrapPending_ = false;
        return;
    }
    case 'A': notWaitingToWrap(); cursorRow_ = std::max(1, cursorRow_ - first); return;                  // CUU
    case 'B': notWaitingToWrap(); cursorRow_ = std::min(rows_, cursorRow_ + first); return;              // CUD
    case 'C': notWaitingToWrap(); cursorColumn_ = std::min(columns_, cursorColumn_ + first); return;     // CUF
    case 'D': notWaitingToWrap(); cursorColumn_ = std::max(1, cursorColumn_ - first); return;            // CUB
    case 'G': wrapPending_ = false; cursorColumn_ = std::min(columns_, first); return;                   // CHA
    case 'd': notWaitingToWrap(); cursorRow_ = std::min(rows_, first); return;                           // VPA
    case 'X': // ECH
        EXPECT_TRUE(eraseCharactersTaken_) << "ECH on a terminal without it";
        notWaitingToWrap();
        // The range includes the cursor's own cell: a count of 3 at column 10 clears 10 to 12. The
        // cursor does not move.
        erase(cursorRow_, cursorColumn_, std::min(columns_, cursorColumn_ + first - 1));
        return;
    case 'K': // EL
        EXPECT_TRUE(parameters.empty() || parameters == "0") << "only EL 0 is modelled";
        notWaitingToWrap();
        erase(cursorRow_, cursorColumn_, columns_);
        return;
    case 'J': // ED
        // The whole screen goes, wherever the cursor is; the cursor and a waiting wrap stay as
        // they were.
        if (parameters == "2") {
            for (int row = 1; row <= rows_; ++row) {
                erase(row, 1, columns_);
            }
            return;
        }
        EXPECT_TRUE(parameters.empty() || parameters == "0") << "only ED 0 and 2 are modelled";
        erase(cursorRow_, cursorColumn_, columns_);
        for (int row = cursorRow_ + 1; row <= rows_; ++row) {
            erase(row, 1, columns_);
        }
        return;
    case 'm': selectGraphicRendition(parameters); return;
    case 'h':
    case 'l': {
        const bool on = final == 'h';
        // Each mode must come in a sequence of its own, since a combined list such as "?25;2004"
        // matches none of these.
        if (parameters == "?25") {
            cursorVisible_ = on;
        } else if (parameters == "?1049") {
            alternateScreen_ = on;
        } else if (parameters == "?2004") {
            bracketedPaste_ = on;
        } else if (parameters == "?1") {
            cursorKeysApplication_ = on; // DECCKM
        } else {
            ADD_FAILURE() << "unknown mode " << parameters;
        }
        return;
    }
    case 'q':
        EXPECT_TRUE(parameters.ends_with(' ')) << "DECSCUSR has a space before its q";
        // Without its trailing space "5 " is read as 5; a lone space leaves an empty parameter and
        // so style 0.
        cursorStyle_ = numbersOf(parameters.substr(0, parameters.size() - 1))[0];
        return;
    case 'n': EXPECT_EQ(parameters, "6"); return; // DSR 6: a question, nothing shown
    case 'c': EXPECT_TRUE(parameters.empty() || isPrivate); return; // DA1, or the Linux console's cursor
    default: ADD_FAILURE() << "unknown CSI " << parameters << final;
    }
}

// Applies the numbers to the pen from left to right, so "0;37;40" resets before it sets colours.
// An empty string is read as 0 and resets too. Cells already written keep their look.
void TerminalModel::selectGraphicRendition(std::string_view parameters)
{
    const std::vector<int> numbers = numbersOf(parameters);
    for (std::size_t i = 0; i < numbers.size(); ++i) {
        const int number = numbers[i];
        if (number == 0) {
            pen_ = Cell{};
        } else if (number == 1) {
            pen_.bold = true;
        } else if (number == 5) {
            pen_.blink = true;
        } else if (number == 7) {
            pen_.reverse = true;
        } else if (number >= 30 && number <= 37) {
            pen_.foreground = {Color::Kind::ansi, static_cast<std::uint32_t>(number - 30)};
        } else if (number >= 90 && number <= 97) {
            // The bright colours follow the first eight: 93 becomes 11.
            pen_.foreground = {Color::Kind::ansi, static_cast<std::uint32_t>(number - 90 + 8)};
        } else if (number >= 40 && number <= 47) {
            pen_.background = {Color::Kind::ansi, static_cast<std::uint32_t>(number - 40)};
        } else if ((number == 38 || number == 48) && i + 2 < numbers.size() && numbers[i + 1] == 5) {
            (number == 38 ? pen_.foreground : pen_.background) = {Color::Kind::indexed,
                                                                  static_cast<std::uint32_t>(numbers[i + 2])};
            // Skips the numbers that belong to the colour. In "38;5;196;1" the loop goes on at the
            // 1; otherwise the 5 would be taken for blinking.
            i += 2;
        } else if ((number == 38 || number == 48) && i + 4 < numbers.size() && numbers[i + 1] == 2) {
            // One byte per channel with red on top: 255, 255, 85 gives 0xFFFF55.
            const auto rgb = static_cast<std::uint32_t>(numbers[i + 2] << 16 | numbers[i + 3] << 8 | numbers[i + 4]);
            (number == 38 ? pen_.foreground : pen_.background) = {Color::Kind::rgb, rgb};
            i += 4;
        } else {
            ADD_FAILURE() << "unknown SGR " << parameters;
            return;
        }
    }
}

// Both columns are included. The cells become plain blanks: of the pen only the background can
// carry over, never bold, reverse or blink.
void TerminalModel::erase(int row, int fromColumn, int toColumn)
{
    Cell erased;
    if (backColorErase_) {
        erased.background = pen_.background;
    }
    for (int column = fromColumn; column <= toColumn; ++column) {
        const int index = (row - 1) * columns_ + (column - 1);
        cells_[static_cast<std::size_t>(index)] = erased;
    }
}

std::uint32_t TerminalModel::rgbOf(Color color, bool foreground)
{
    constexpr std::uint32_t theme[16] = {0x000000, 0xCD0000, 0x00CD00, 0xCDCD00, 0x0000EE, 0xCD00CD, 0x00CDCD, 0xE5E5E5,
                                         0x7F7F7F, 0xFF0000, 0x00FF00, 0xFFFF00, 0x5C5CFF, 0xFF00FF, 0x00FFFF, 0xFFFFFF};
    switch (color.kind) {
    // The defaults look like ANSI 7 on 0 here, although such Colors differ in kind and do not
    // compare equal.
    case Color::Kind::byDefault: return foreground ? theme[7] : theme[0];
    case Color::Kind::ansi: return theme[color.value];
    case Color::Kind::rgb: return color.value;
    case Color::Kind::indexed: break;
    }
    // Only palette indexes get this far, and the first 16 share the ANSI theme.
    if (color.value < 16) {
        return theme[color.value];
    }
    if (color.value >= 232) {
        // A ramp of 24 greys in steps of 10: 232 gives 8 per channel and 255 gives 238.
        const std::uint32_t grey = 8 + 10 * (color.value - 232);
        return grey << 16 | grey << 8 | grey;
    }
    // The 6x6x6 cube.
    constexpr std::uint32_t steps[6] = {0x00, 0x5F, 0x87, 0xAF, 0xD7, 0xFF};
    // Red changes slowest, blue fastest. Index 196 leaves 180, which splits into 5, 0 and 0 and
    // gives 0xFF0000.
    const std::uint32_t index = color.value - 16;
    return steps[index / 36] << 16 | steps[index / 6 % 6] << 8 | steps[index % 6];
}
