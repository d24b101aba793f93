#pragma once

#include "NumberText.h"

namespace NumberText {

// The digit of d that stands at the place of 10^place, "0" outside its digits.
inline char digitAtPlace(const DecimalDigits& d, int place)
{
    const int index = d.digitCount - 1 - (place - d.exponent);
    return index >= 0 && index < d.digitCount ? d.digits[static_cast<std::size_t>(index)] : '0';
}

// Ten to this power, as written after an "E": sign and two digits (three from 100 on).
inline void appendExponent(std::string& text, int power)
{
    text += power < 0 ? '-' : '+';
    const int magnitude = power < 0 ? -power : power;
    if (magnitude >= 100) {
        text += static_cast<char>('0' + magnitude / 100);
    }
    text += static_cast<char>('0' + magnitude / 10 % 10);
    text += static_cast<char>('0' + magnitude % 10);
}

} // namespace NumberText
