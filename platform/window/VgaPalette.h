#pragma once

#include <array>
#include <cstdint>

// The sixteen colours of the VGA's text mode as its DAC sets them at start, 6-bit
// levels 0, 21, 42 and 63 shown as 0x00, 0x55, 0xAA and 0xFF; brown is dark yellow
// with its green halved. As ARGB8888, opaque.
inline constexpr std::array<std::uint32_t, 16> vgaColoursArgb = {
    0xFF000000, 0xFF0000AA, 0xFF00AA00, 0xFF00AAAA, 0xFFAA0000, 0xFFAA00AA, 0xFFAA5500, 0xFFAAAAAA,
    0xFF555555, 0xFF5555FF, 0xFF55FF55, 0xFF55FFFF, 0xFFFF5555, 0xFFFF55FF, 0xFFFFFF55, 0xFFFFFFFF,
};
