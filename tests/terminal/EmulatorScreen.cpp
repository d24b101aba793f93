// Reads a real terminal emulator's window from an X screenshot (xwd) and tells
// whether it shows what it should, cell by cell:
//   emulator_screen start FILE  the calculator's start screen: every cell's
//                               background within 12 a channel of the VGA colour,
//                               every glyph's pixels in its VGA foreground, and
//                               nothing at all in the cells that are blank
//   emulator_screen ready FILE  the start screen's title and key line in place
//                               (text only): the program is up and reading keys
//   emulator_screen empty FILE LEFT TOP WIDTH HEIGHT
//                               nothing but the terminal's own background in the
//                               cells (as `ready` found them), the shell's cursor in
//                               the first aside
// The emulator runs with a white background of its own on a white root window,
// which the program's black screen covers, so the 80x25 cells are the box of the
// pixels of the colour most pixels have but the white; start and ready print it
// ("grid LEFT TOP WIDTH HEIGHT"). Exit status: 0 as it should be, 1 not (each kind
// of fault said once, with its count and first cell), 2 an unreadable file.
#include "Calculator.h"
#include "CalculatorState.h"
#include "Console.h"
#include "ErrorTrap.h"
#include "TerminalLooks.h"
#include "ToneClock.h"
#include "ToneSink.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iomanip>
#include <iostream>
#include <iterator>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr std::uint32_t paddingColor = 0xFFFFFF;
constexpr int colorTolerance = 12;

struct Image {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels; // 0xRRGGBB

    std::uint32_t at(int x, int y) const
    {
        return pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)];
    }
};

std::uint32_t word(const std::vector<unsigned char>& bytes, std::size_t at)
{
    return static_cast<std::uint32_t>(bytes[at]) << 24 | static_cast<std::uint32_t>(bytes[at + 1]) << 16 |
           static_cast<std::uint32_t>(bytes[at + 2]) << 8 | bytes[at + 3];
}

int lowestBit(std::uint32_t mask)
{
    int shift = 0;
    while (mask != 0 && (mask & 1) == 0) {
        mask >>= 1;
        ++shift;
    }
    return shift;
}

// An xwd file of a TrueColor screen in ZPixmap format, 24 or 32 bits a pixel.
std::optional<Image> readXwd(const char* path)
{
    std::ifstream file(path, std::ios::binary);
    const std::vector<unsigned char> bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    constexpr std::size_t headerWords = 25;
    if (bytes.size() < headerWords * 4) {
        return std::nullopt;
    }
    std::array<std::uint32_t, headerWords> header{};
    for (std::size_t i = 0; i < headerWords; ++i) {
        header[i] = word(bytes, i * 4);
    }
    const std::uint32_t headerSize = header[0];
    const std::uint32_t format = header[2];
    const auto width = static_cast<int>(header[4]);
    const auto height = static_cast<int>(header[5]);
    const std::uint32_t byteOrder = header[7]; // 0: least significant byte first
    const std::uint32_t bitsPerPixel = header[11];
    const std::uint32_t bytesPerLine = header[12];
    const std::uint32_t masks[3] = {header[14], header[15], header[16]};
    const std::uint32_t colorCount = header[19];
    const std::size_t data = headerSize + static_cast<std::size_t>(colorCount) * 12;
    const std::size_t pixelBytes = bitsPerPixel / 8;
    if (header[1] != 7 || format != 2 || (bitsPerPixel != 32 && bitsPerPixel != 24) || width <= 0 || height <= 0 ||
        bytes.size() < data + static_cast<std::size_t>(bytesPerLine) * static_cast<std::size_t>(height)) {
        return std::nullopt;
    }
    Image image;
    image.width = width;
    image.height = height;
    image.pixels.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const std::size_t at =
                data + static_cast<std::size_t>(y) * bytesPerLine + static_cast<std::size_t>(x) * pixelBytes;
            std::uint32_t value = 0;
            for (std::size_t i = 0; i < pixelBytes; ++i) {
                const std::size_t index = byteOrder == 0 ? pixelBytes - 1 - i : i;
                value = value << 8 | bytes[at + index];
            }
            std::uint32_t rgb = 0;
            for (const std::uint32_t mask : masks) {
                rgb = rgb << 8 | (((value & mask) >> lowestBit(mask)) & 0xFF);
            }
            const std::size_t rowStart = static_cast<std::size_t>(y) * static_cast<std::size_t>(width);
            image.pixels[rowStart + static_cast<std::size_t>(x)] = rgb;
        }
    }
    return image;
}

bool near(std::uint32_t a, std::uint32_t b)
{
    for (const int shift : {16, 8, 0}) {
        const int difference = static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF);
        if (difference > colorTolerance || difference < -colorTolerance) {
            return false;
        }
    }
    return true;
}

std::string hex(std::uint32_t rgb)
{
    std::ostringstream text;
    text << '#' << std::hex << std::uppercase << std::setw(6) << std::setfill('0') << rgb;
    return text.str();
}

// The page the calculator shows at start, as it waits for the first key.
Console::Page startPage()
{
    class LatestPage final : public Console::Display {
    public:
        int pageCount() const override { return 2; }
        void enterTextMode() override {}
        void refresh(const Console::Screen& screen) override { latest = screen.shown(); }
        void showCursor(Console::CursorShape) override {}
        void ringBell() override {}
        void pause(int) override {}
        bool pauseUntilReadable(int, int) override { return false; }
        void restore() override {}

        Console::Page latest;
    };
    class FirstKey final : public Console::Keyboard {
    public:
        explicit FirstKey(const LatestPage& display) : display_(display) {}
        Console::Key nextKey() override
        {
            if (!atPrompt) {
                atPrompt = display_.latest;
            }
            return Console::namedKey(Console::KeyName::endOfInput);
        }
        void discardTypeAhead() override {}

        std::optional<Console::Page> atPrompt;

    private:
        const LatestPage& display_;
    };
    LatestPage display;
    FirstKey keyboard(display);
    ErrorTrap::reset();
    Console::reset();
    Console::attach(display, keyboard, false);
    Tone::useVirtualClock(Tone::silentSink());
    Console::setCommandLine("");
    CalculatorState state;
    try {
        runCalculator(state);
    } catch (const Console::ProgramEnd&) {
    }
    Console::reset();
    return keyboard.atPrompt.value_or(display.latest);
}

bool blankCell(const Console::Cell& cell) { return cell.character == ' ' || cell.character == 0; }

// One kind of fault: how many cells, and the first.
struct Faults {
    std::map<std::string, std::pair<int, std::string>> kinds;

    void add(const std::string& kind, const std::string& first)
    {
        auto& entry = kinds[kind];
        if (entry.first++ == 0) {
            entry.second = first;
        }
    }
    int report() const
    {
        for (const auto& [kind, entry] : kinds) {
            std::cout << kind << ": " << entry.first << " cell(s), the first " << entry.second << '\n';
        }
        return kinds.empty() ? 0 : 1;
    }
};

struct Grid {
    int left = 0;
    int top = 0;
    int cellWidth = 0;
    int cellHeight = 0;
};

// The box of the screen's black: the colour of most pixels but the padding's. A
// glyph may reach a pixel or two beyond its cell, past the grid's edge.
std::optional<Grid> findGrid(const Image& image)
{
    std::map<std::uint32_t, int> counts;
    for (const std::uint32_t pixel : image.pixels) {
        if (pixel != paddingColor) {
            ++counts[pixel];
        }
    }
    if (counts.empty()) {
        std::cout << "nothing but the terminal's background\n";
        return std::nullopt;
    }
    const std::uint32_t black = std::max_element(counts.begin(), counts.end(), [](const auto& a, const auto& b) {
                                    return a.second < b.second;
                                })->first;
    int left = image.width, right = -1, top = image.height, bottom = -1;
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) {
            if (image.at(x, y) == black) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
        }
    }
    const int width = right - left + 1;
    const int height = bottom - top + 1;
    if (right < 0 || width % Console::columnCount != 0 || height % Console::rowCount != 0) {
        std::cout << "no grid of 80x25 cells: the program's black covers " << std::max(width, 0) << "x"
                  << std::max(height, 0) << " pixels at " << left << "," << top << '\n';
        return std::nullopt;
    }
    return Grid{left, top, width / Console::columnCount, height / Console::rowCount};
}

struct CellPixels {
    std::uint32_t background = 0;
    int others = 0;       // pixels not in the background colour
    int inForeground = 0; // of those, near the expected foreground
    // Of those, the ones clear of the cell's sides: a bold glyph drawn twice, a
    // pixel apart, reaches into the cell after it.
    int inside = 0;
};

CellPixels cellPixels(const Image& image, const Grid& grid, int row, int column, std::uint32_t foreground)
{
    std::map<std::uint32_t, int> counts;
    const int x0 = grid.left + (column - 1) * grid.cellWidth;
    const int y0 = grid.top + (row - 1) * grid.cellHeight;
    for (int y = y0; y < y0 + grid.cellHeight; ++y) {
        for (int x = x0; x < x0 + grid.cellWidth; ++x) {
            ++counts[image.at(x, y)];
        }
    }
    CellPixels cell;
    const auto most = std::max_element(counts.begin(), counts.end(),
                                       [](const auto& a, const auto& b) { return a.second < b.second; });
    cell.background = most->first;
    for (const auto& [color, count] : counts) {
        if (color != cell.background) {
            cell.others += count;
            cell.inForeground += near(color, foreground) ? count : 0;
        }
    }
    constexpr int side = 2;
    for (int y = y0; y < y0 + grid.cellHeight; ++y) {
        for (int x = x0 + side; x < x0 + grid.cellWidth - side; ++x) {
            cell.inside += image.at(x, y) != cell.background ? 1 : 0;
        }
    }
    return cell;
}

std::string where(int row, int column) { return "row " + std::to_string(row) + ", column " + std::to_string(column); }

int checkStart(const Image& image, bool textOnly)
{
    const std::optional<Grid> grid = findGrid(image);
    if (!grid) {
        return 1;
    }
    std::cout << "grid " << grid->left << " " << grid->top << " " << grid->cellWidth << " " << grid->cellHeight << '\n';
    const Console::Page page = startPage();
    Faults faults;
    for (int row = 1; row <= Console::rowCount; ++row) {
        if (textOnly && row != 1 && row != 23) {
            continue;
        }
        for (int column = 1; column <= Console::columnCount; ++column) {
            if (row == page.cursorRow && column == page.cursorColumn) {
                continue; // the cursor's own colours
            }
            const Console::Cell& expected = page.cell(row, column);
            const std::uint32_t foreground = vgaPalette[Console::foregroundOf(expected.attribute)];
            const std::uint32_t background = vgaPalette[Console::backgroundOf(expected.attribute)];
            const CellPixels shown = cellPixels(image, *grid, row, column, foreground);
            const std::string cell = where(row, column);
            if (blankCell(expected) && shown.inside > 0) {
                faults.add("text where the screen is blank", cell);
            } else if (!blankCell(expected) && shown.others == 0) {
                std::string what = cell;
                what += " (";
                what += static_cast<char>(expected.character);
                what += ")";
                faults.add("no glyph where the screen has one", what);
            }
            if (textOnly) {
                continue;
            }
            if (!near(shown.background, background)) {
                faults.add("background more than 12 a channel off VGA",
                           cell + ": " + hex(shown.background) + " for " + hex(background));
            }
            // Most of a glyph's pixels are its foreground; the rest its edges, where
            // the emulator blends it into the background.
            if (!blankCell(expected) && shown.others > 0 && shown.inForeground * 3 < shown.others) {
                faults.add("foreground more than 12 a channel off VGA", cell + ": not " + hex(foreground));
            }
        }
    }
    return faults.report();
}

// Within the cells the start screen was found in: what the emulator draws outside
// them (a glyph's pixel left in its padding) is none of the program's doing.
int checkEmpty(const Image& image, const Grid& grid)
{
    Faults faults;
    for (int row = 1; row <= Console::rowCount; ++row) {
        for (int column = 1; column <= Console::columnCount; ++column) {
            if (row == 1 && column == 1) {
                continue; // the shell's cursor
            }
            const int x0 = grid.left + (column - 1) * grid.cellWidth;
            const int y0 = grid.top + (row - 1) * grid.cellHeight;
            int others = 0;
            for (int y = y0; y < y0 + grid.cellHeight && y < image.height; ++y) {
                for (int x = x0; x < x0 + grid.cellWidth && x < image.width; ++x) {
                    others += image.at(x, y) != paddingColor ? 1 : 0;
                }
            }
            if (others > 0) {
                faults.add("something beside the terminal's background and the shell's cursor", where(row, column));
            }
        }
    }
    return faults.report();
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3 && argc != 7) {
        std::cerr << "usage: emulator_screen start|ready FILE.xwd\n"
                     "       emulator_screen empty FILE.xwd LEFT TOP CELLWIDTH CELLHEIGHT\n";
        return 2;
    }
    const std::string mode = argv[1];
    const std::optional<Image> image = readXwd(argv[2]);
    if (!image) {
        std::cout << argv[2] << ": not a 24-bit ZPixmap xwd file\n";
        return 2;
    }
    if (mode == "start" || mode == "ready") {
        return checkStart(*image, mode == "ready");
    }
    if (mode == "empty" && argc == 7) {
        return checkEmpty(*image, Grid{std::atoi(argv[3]), std::atoi(argv[4]), std::atoi(argv[5]), std::atoi(argv[6])});
    }
    std::cerr << "emulator_screen: no such check: " << mode << '\n';
    return 2;
}
