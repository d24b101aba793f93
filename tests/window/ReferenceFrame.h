#pragma once

#include "ConsoleDevices.h"
#include "ScreenFont.h"
#include "Screen.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

// The tests' own picture of the VGA text screen, made pixel by pixel from a page
// and the font, apart from the window's renderer, which draws rows into a texture.
namespace ReferenceFrame {

inline constexpr int width = 720;
inline constexpr int height = 400;

struct Picture {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels; // ARGB8888, row by row
};

struct Look {
    Console::CursorShape cursor = Console::CursorShape::hidden;
    bool cursorOn = true;
    bool blinkOn = true;
};

// The VGA's colour `number` (0 to 15) from its bits: blue 1, green 2, red 4, each
// two thirds bright, the intensity bit adding the last third; brown has half green.
std::uint32_t colour(int number);

Picture frameOf(const ScreenFont& font, const Console::Page& page, Look look);

// The frame at a whole scale in an outputWidth x outputHeight picture, centred on black.
Picture scaled(const Picture& frame, int scale, int outputWidth, int outputHeight);

// Pixel for pixel; a failure names the first differing pixel and its text cell.
testing::AssertionResult samePicture(const Picture& actual, const Picture& expected);

} // namespace ReferenceFrame
