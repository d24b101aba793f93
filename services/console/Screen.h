#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

// The console's screen as plain data: two text pages of 25 rows by 80 columns,
// each cell a code page 437 character and an attribute byte. Rows and columns are
// 1-based; rows 1 to 24 scroll, row 25 never moves.
namespace Console {

inline constexpr int rowCount = 25;
inline constexpr int columnCount = 80;
inline constexpr int lastWindowRow = 24;
// Reached by writing in column 80: the next character, or a line end, first goes
// to the next line. Nothing is ever shown there.
inline constexpr int pendingColumn = 81;
inline constexpr int pageCount = 2;

inline constexpr std::uint8_t blankCharacter = ' ';
inline constexpr std::uint8_t startAttribute = 0x07; // light grey on black

// Bit 7 blink, bits 6..4 background modulo 8, bits 3..0 foreground modulo 16.
constexpr std::uint8_t attributeFor(int foreground, int background)
{
    const int blink = foreground >= 16 ? 0x80 : 0;
    return static_cast<std::uint8_t>(blink | ((background % 8) << 4) | (foreground % 16));
}
constexpr int foregroundOf(std::uint8_t attribute) { return attribute & 0x0F; }
constexpr int backgroundOf(std::uint8_t attribute) { return (attribute >> 4) & 0x07; }
constexpr bool blinks(std::uint8_t attribute) { return (attribute & 0x80) != 0; }

struct Cell {
    std::uint8_t character = blankCharacter;
    std::uint8_t attribute = startAttribute;

    friend bool operator==(const Cell&, const Cell&) = default;
};

struct Page {
    std::array<std::array<Cell, columnCount>, rowCount> cells{};
    int cursorRow = 1;    // 1 to 25
    int cursorColumn = 1; // 1 to 81

    const Cell& cell(int row, int column) const { return cells[index(row)][index(column)]; }
    Cell& cell(int row, int column) { return cells[index(row)][index(column)]; }

    friend bool operator==(const Page&, const Page&) = default;

private:
    static std::size_t index(int oneBased) { return static_cast<std::size_t>(oneBased - 1); }
};

struct Screen {
    std::array<Page, pageCount> pages{};
    int activePage = 0;  // the page that writing, clearing and line input work on
    int shownPage = 0;   // the page on display
    int foreground = 7;  // 0 to 31; 16 to 31 blink
    int background = 0;  // 0 to 15; 8 to 15 show as background - 8
    std::uint8_t attribute = startAttribute;
    bool textMode = false; // set once the display has been switched into the text mode

    friend bool operator==(const Screen&, const Screen&) = default;

    const Page& active() const { return pages[static_cast<std::size_t>(activePage)]; }
    const Page& shown() const { return pages[static_cast<std::size_t>(shownPage)]; }
};

} // namespace Console
