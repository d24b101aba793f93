#pragma once

#include "NumberText.h"

#include <string>

namespace NumberText {

// A number's text is short; building it in place keeps the formatting cheap enough
// to run over every binary32 value.
struct FormBuffer {
    static constexpr std::size_t capacity = 48;

    char bytes[capacity]; // only the first `length` are ever read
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
    // The digits of d from the place of 10^highest down to that of 10^lowest, with
    // "0" in the places outside its digits.
    void addPlaces(const DecimalDigits& d, int highest, int lowest)
    {
        const int count = highest - lowest + 1;
        const int first = d.digitCount - 1 - (highest - d.exponent); // index of the digit at `highest`
        int place = 0;
        for (; place < count && first + place < 0; ++place) {
            add('0');
        }
        for (; place < count && first + place < d.digitCount; ++place) {
            add(d.digits[static_cast<std::size_t>(first + place)]);
        }
        for (; place < count; ++place) {
            add('0');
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
