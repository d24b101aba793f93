#pragma once

#include <cstdint>
#include <span>
#include <vector>

// The console fonts' files, unpacked, in the order they are consulted; made when
// the page is built (EmbedFonts.cmake).
std::vector<std::span<const std::uint8_t>> builtInFontFiles();
