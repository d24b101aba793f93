#pragma once

#include <bit>
#include <cstdint>

// Eight decimal digits held in one 64-bit word, one a byte, the first digit in the
// lowest byte (first in memory on a little-endian machine). Every lane of the word
// is worked at once, so a number of up to 16 digits turns into text, or text into a
// number, in a handful of multiplications instead of a loop over its digits.
namespace NumberText::DigitWords {

static_assert(std::endian::native == std::endian::little, "digit words are stored lowest byte first");

inline constexpr std::uint64_t asciiZeros = 0x3030'3030'3030'3030;

// The digits of a number below 10^8 (digit values 0 to 9, not yet characters): split
// into halves of four digits, each into pairs, each pair into digits.
inline std::uint64_t digitsOf(std::uint32_t value)
{
    const std::uint64_t fours = value / 10000 | std::uint64_t{value % 10000} << 32;
    const std::uint64_t hundreds = (fours * 10486 >> 20) & 0x0000007F'0000007F; // x / 100 for x < 10^4
    const std::uint64_t pairs = hundreds | (fours - 100 * hundreds) << 16;
    const std::uint64_t tens = (pairs * 103 >> 10) & 0x000F'000F'000F'000F; // x / 10 for x < 100
    return tens | (pairs - 10 * tens) << 8;
}

// The number that eight digit values make: pairs, then fours, then the eight.
inline std::uint32_t valueOf(std::uint64_t digits)
{
    std::uint64_t v = (digits * 10 + (digits >> 8)) & 0x00FF'00FF'00FF'00FF;
    v = (v * 100 + (v >> 16)) & 0x0000'FFFF'0000'FFFF;
    return static_cast<std::uint32_t>(v * 10000 + (v >> 32));
}

} // namespace NumberText::DigitWords
