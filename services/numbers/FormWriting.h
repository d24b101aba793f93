#pragma once

#include "NumberText.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace NumberText {

// roundDigits on the digits where they stand, for the forms that round a copy of their own.
void roundDigitsInPlace(DecimalDigits& d, int k);

// The longest run of places or blanks a form writes at once: a picture is narrower
// than 25 characters.
inline constexpr int longestRun = 32;

// The digits of d laid out by their places, with "0" in the places on either side,
// so that any run of places is one piece of the strip: the forms copy runs instead of
// deciding digit by digit whether a place holds a digit or a zero.
class PlaceStrip {
public:
    explicit PlaceStrip(const DecimalDigits& d) : firstPlace_(d.integerDigits() - 1)
    {
        std::memset(strip_, '0', sizeof strip_);
        std::memcpy(strip_ + longestRun, d.digits.data(), DecimalDigits::maxDigits);
        // The array may hold old digits behind the last one.
        std::memset(strip_ + longestRun + d.digitCount, '0', DecimalDigits::maxDigits);
    }

    // The run of places from 10^highest down: longestRun characters can be read from
    // here. A run wholly above or below the digits is all zeros, read from the margins.
    const char* from(int highest) const
    {
        const int index = longestRun + firstPlace_ - highest;
        return strip_ + std::clamp(index, 0, longestRun + DecimalDigits::maxDigits);
    }

private:
    char strip_[longestRun + DecimalDigits::maxDigits + 2 * longestRun];
    int firstPlace_; // the place of the first digit
};

// A number's text is short; building it in place keeps the formatting cheap enough
// to run over every binary32 value. Runs are copied longestRun characters at a time
// and the length then set, which needs room behind the text.
struct FormBuffer {
    static constexpr std::size_t capacity = 4 * longestRun;

    char bytes[capacity]; // only the first `length` are ever read
    std::size_t length = 0;

    void add(char c) { bytes[length++] = c; }
    void add(std::string_view text)
    {
        for (const char c : text) {
            add(c);
        }
    }
    // `count` blanks, none for a count of 0 or less.
    void addBlanks(int count)
    {
        std::memset(bytes + length, ' ', longestRun);
        length += static_cast<std::size_t>(std::max(count, 0));
    }
    // The places from 10^highest down to 10^lowest; none when lowest is above highest.
    void addPlaces(const PlaceStrip& strip, int highest, int lowest)
    {
        std::memcpy(bytes + length, strip.from(highest), longestRun);
        length += static_cast<std::size_t>(std::max(highest - lowest + 1, 0));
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
