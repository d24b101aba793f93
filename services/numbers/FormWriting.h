#pragma once

#include "DigitWords.h"
#include "NumberText.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>

namespace NumberText {

// The expansion of a value as one whole number of exactly 16 digits (zero aside), the
// form in which the text forms round: rounding is then one addition, and its carry
// through nines comes for free.
struct WholeDigits {
    static constexpr int digitCount = DecimalDigits::maxDigits;
    static constexpr std::uint64_t tenToThe15 = 1'000'000'000'000'000;
    static constexpr std::uint64_t tenToThe16 = 10 * tenToThe15;

    std::uint64_t digits = 0; // 10^15 to 10^16 - 1, or 0 for zero
    int exponent = 0;         // the value is digits * 10^exponent
    char sign = ' ';

    // Digits before the decimal point; zero or less for a magnitude below 1.
    int integerDigits() const { return digits == 0 ? 0 : exponent + digitCount; }
};

// expand(x) as a whole number.
WholeDigits expandWhole(float x);

// The same value from digits as expand gives them (the first not "0" unless zero).
WholeDigits wholeOf(const DecimalDigits& d);

// 5 * 10^(15 - k): half a unit of the last of k digits kept out of 16.
inline constexpr auto halfUnits = [] {
    std::array<std::uint64_t, WholeDigits::digitCount> halves{};
    std::uint64_t half = 5;
    for (std::size_t k = halves.size(); k-- > 0;) {
        halves[k] = half;
        half *= 10;
    }
    return halves;
}();

// Rounded half up to its first `keep` digits. The digits behind them are left as they
// are and must not be shown; a carry into a new first digit raises the exponent.
// Nothing changes for a keep of 16 or more, or below 0. Inline: every form rounds, and
// from a call the record would come back through memory, which stalls.
inline WholeDigits roundedTo(WholeDigits w, int keep)
{
    if (w.digits == 0 || keep < 0 || keep >= WholeDigits::digitCount) {
        return w;
    }
    w.digits += halfUnits[static_cast<std::size_t>(keep)];
    if (w.digits >= WholeDigits::tenToThe16) {
        // Carried into a 17th digit: the last digit, behind the kept ones, goes.
        w.digits /= 10;
        ++w.exponent;
    }
    return w;
}

// The longest run of places or blanks a form writes at once: a picture is narrower
// than 25 characters.
inline constexpr int longestRun = 32;

// The digits laid out by their places, with "0" in the places on either side, so that
// any run of places is one piece of the strip: the forms copy runs instead of deciding
// digit by digit whether a place holds a digit or a zero.
class PlaceStrip {
public:
    // NOLINTNEXTLINE(cppcoreguidelines-pro-type-member-init): the strip is filled here
    explicit PlaceStrip(const WholeDigits& w) : firstPlace_(w.exponent + WholeDigits::digitCount - 1)
    {
        std::memset(strip_, '0', sizeof strip_);
        const std::uint64_t high = DigitWords::digitsOf(static_cast<std::uint32_t>(w.digits / 100'000'000)) +
                                   DigitWords::asciiZeros;
        const std::uint64_t low = DigitWords::digitsOf(static_cast<std::uint32_t>(w.digits % 100'000'000)) +
                                  DigitWords::asciiZeros;
        std::memcpy(strip_ + longestRun, &high, sizeof high);
        std::memcpy(strip_ + longestRun + 8, &low, sizeof low);
    }

    // The run of places from 10^highest down: longestRun characters can be read from
    // here. A run wholly above or below the digits is all zeros, read from the margins.
    const char* from(int highest) const
    {
        const int index = longestRun + firstPlace_ - highest;
        return strip_ + std::clamp(index, 0, longestRun + WholeDigits::digitCount);
    }

private:
    char strip_[longestRun + WholeDigits::digitCount + 2 * longestRun];
    int firstPlace_; // the place of the first digit
};

// A number's text is short; building it in place keeps the formatting cheap enough
// to run over every binary32 value. Runs are copied longestRun characters at a time
// and the length then set, which needs room behind the text.
class FormWriter {
public:
    static_assert(FormText::capacity >= 4 * static_cast<std::size_t>(longestRun));

    explicit FormWriter(FormText& text) : text_(text) { text_.length = 0; }

    void add(char c) { text_.bytes[text_.length++] = c; }
    // `count` blanks, none for a count of 0 or less.
    void addBlanks(int count)
    {
        std::memset(text_.bytes + text_.length, ' ', longestRun);
        text_.length += static_cast<std::size_t>(std::max(count, 0));
    }
    // The places from 10^highest down to 10^lowest; none when lowest is above highest.
    void addPlaces(const PlaceStrip& strip, int highest, int lowest)
    {
        std::memcpy(text_.bytes + text_.length, strip.from(highest), longestRun);
        text_.length += static_cast<std::size_t>(std::max(highest - lowest + 1, 0));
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

private:
    FormText& text_;
};

} // namespace NumberText
