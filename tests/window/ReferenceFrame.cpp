/*
 * Computes the expected picture of the text screen one pixel at a time and compares it with
 * another picture. frameOf() finds the cell, glyph line and dot under each pixel and picks a
 * colour, scaled() enlarges that frame on black, and samePicture() tells where two pictures part.
 * No state is kept between calls.
 */
#include "ReferenceFrame.h"

#include <algorithm>
#include <iomanip>
#include <sstream>

namespace ReferenceFrame {

namespace {

std::size_t pixelAt(int x, int y, int pictureWidth)
{
    return static_cast<std::size_t>(y) * static_cast<std::size_t>(pictureWidth) + static_cast<std::size_t>(x);
}

} // namespace

std::uint32_t colour(int number)
{
    const auto level = [number](int bit) {
        std::uint32_t value = (number & bit) != 0 ? 0xAA : 0x00;
        // Brightness raises dark channels too: 0xAA becomes 0xFF and 0x00 becomes 0x55, so colour
        // 8 is dark grey, not black.
        return number >= 8 ? value + 0x55 : value;
    };
    std::uint32_t red = level(4);
    std::uint32_t green = level(2);
    const std::uint32_t blue = level(1);
    // Colour 6 alone changes, from AAAA00 to AA5500; its bright form, 14, stays FFFF55.
    if (number == 6) {
        green = 0x55;
    }
    return 0xFF000000u | red << 16 | green << 8 | blue;
}

Picture frameOf(const ScreenFont& font, const Console::Page& page, Look look)
{
    Picture picture{width, height, std::vector<std::uint32_t>(static_cast<std::size_t>(width * height))};
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const int row = y / 16 + 1;
            const int line = y % 16;
            const int column = x / 9 + 1;
            const int dot = x % 9;
            const Console::Cell cell = page.cell(row, column);
            const std::uint8_t lineBits = font.glyph(cell.character)[static_cast<std::size_t>(line)];
            bool on = false;
            // A glyph line has 8 dots, bit 7 leftmost. The ninth dot is empty except for
            // characters 0xC0 to 0xDF, which repeat their eighth so that line-drawing characters
            // join across cells.
            if (dot < 8) {
                on = ((lineBits >> (7 - dot)) & 1) != 0;
            } else if (cell.character >= 0xC0 && cell.character <= 0xDF) {
                on = (lineBits & 1) != 0;
            }
            // This comes before the cursor, so the cursor still shows on a character blinked off.
            if ((cell.attribute & 0x80) != 0 && !look.blinkOn) {
                on = false;
            }
            // A cursor past column 80 is drawn in column 80.
            const bool cursorCell = page.cursorRow == row && std::min(page.cursorColumn, 80) == column;
            if (cursorCell && look.cursorOn) {
                if ((look.cursor == Console::CursorShape::underline && line >= 14) ||
                    (look.cursor == Console::CursorShape::block && line >= 8)) {
                    on = true;
                }
            }
            const int foreground = cell.attribute & 0x0F;
            // Bit 7 is the blink bit, so the mask keeps it out of the background colour.
            const int background = (cell.attribute >> 4) & 0x07;
            picture.pixels[pixelAt(x, y, width)] = colour(on ? foreground : background);
        }
    }
    return picture;
}

Picture scaled(const Picture& frame, int scale, int outputWidth, int outputHeight)
{
    Picture picture{outputWidth, outputHeight,
                    std::vector<std::uint32_t>(static_cast<std::size_t>(outputWidth * outputHeight), colour(0))};
    // The output must hold the whole scaled frame, or the margins turn negative. At scale 2 in
    // 1600 x 900 they are 80 and 50.
    const int left = (outputWidth - frame.width * scale) / 2;
    const int top = (outputHeight - frame.height * scale) / 2;
    for (int y = 0; y < frame.height * scale; ++y) {
        for (int x = 0; x < frame.width * scale; ++x) {
            picture.pixels[pixelAt(left + x, top + y, outputWidth)] = frame.pixels[pixelAt(x / scale, y / scale, frame.width)];
        }
    }
    return picture;
}

testing::AssertionResult samePicture(const Picture& actual, const Picture& expected)
{
    if (actual.width != expected.width || actual.height != expected.height) {
        return testing::AssertionFailure() << "the picture is " << actual.width << "x" << actual.height << ", not "
                                           << expected.width << "x" << expected.height;
    }
    const auto differing = [&](std::size_t i) { return (actual.pixels[i] & 0xFFFFFF) != (expected.pixels[i] & 0xFFFFFF); };
    std::size_t first = actual.pixels.size();
    std::size_t count = 0;
    for (std::size_t i = 0; i < actual.pixels.size(); ++i) {
        if (differing(i)) {
            first = std::min(first, i);
            ++count;
        }
    }
    if (count == 0) {
        return testing::AssertionSuccess();
    }
    const int x = static_cast<int>(first) % actual.width;
    const int y = static_cast<int>(first) / actual.width;
    std::ostringstream text;
    // Multiplying first brings the pixel back to frame size: at 1440 x 800, y 100 becomes 50,
    // which is row 4. Margins are not taken off, so the cell is approximate.
    text << count << " pixels differ; the first at x " << x << ", y " << y << " (of the frame at scale "
         << std::max(1, actual.height / height) << ": about row " << y * height / actual.height / 16 + 1
         << ", column " << x * width / actual.width / 9 + 1 << "): " << std::hex << std::setfill('0')
         << std::setw(6) << (actual.pixels[first] & 0xFFFFFF) << " instead of " << std::setw(6)
         << (expected.pixels[first] & 0xFFFFFF);
    return testing::AssertionFailure() << text.str();
}

} // namespace ReferenceFrame
