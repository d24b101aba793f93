#pragma once

#include "NumberText.h"

#include <string>

namespace NumberText {

// The digit of d that stands at the place of 10^place, "0" outside its digits.
inline char digitAtPlace(const DecimalDigits& d, int place)
{
    const int index = d.digitCount - 1 - (place - d.exponent);
    return index >= 0 && index < d.digitCount ? d.digits[static_cast<std::size_t>(index)] : '0';
}

// A number's text is short; building it in place keeps the formatting cheap enough
// to run over every binary32 value.
struct FormBuffer {
    static constexpr std::size_t capacity = 48;

    char bytes[capacity]{};
    std::size_t length = 0;

    void add(char c) { bytes[length++] = c; }
    void add(std::string_view text)
    {
        for (const char c : text) {
            add(c);
        }
    }
    void addRepeated(char c, int count)
    {
        for (int i = 0; i < count; ++i) {
            add(c);
        }
    }
    // Ten to this power, as written after an "E": sign and two digits (three from 100 on).
    void addExponent(int power)
    {
        add(power < 0 ? '-' : '+');
        const int magnitude = power < 0 ? -power : power;
        if (magnitude >= 100) {
            add(static_cast<char>('0' + magnitude / 100));
        }
        add(static_cast<char>('0' + magnitude / 10 % 10));
        add(static_cast<char>('0' + magnitude % 10));
    }
    std::string text() const { return {bytes, length}; }
};

} // namespace NumberText
