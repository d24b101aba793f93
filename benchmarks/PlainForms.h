#pragma once

#include <cstdint>
#include <string_view>

// The tape text and the digit-picture texts of a checked expansion, written
// straight from the text rules with 64-bit whole-number arithmetic: the second
// opinion that every binary32 value is held against.
struct Expansion64 {
    bool negative = false;
    std::uint64_t digits = 0; // below 10^16, no trailing zeros; 0 for zero
    int digitCount = 1;
    int exponent = 0;
};

class FormText {
public:
    void add(char c) { bytes_[length_++] = c; }
    void addRepeated(char c, int count);
    void addNumber(std::uint64_t value);                 // no leading zeros; nothing for 0
    void addPadded(std::uint64_t value, int width);      // exactly width digits
    void addPower(int power);                            // "+07", "-45"
    std::string_view view() const { return {bytes_, length_}; }

private:
    char bytes_[64];
    std::size_t length_ = 0;
};

FormText plainToText(const Expansion64& d);
FormText plainWidePicture(const Expansion64& d);   // "##########.#####"
FormText plainNarrowPicture(const Expansion64& d); // "#######.###"
