#pragma once

#include <array>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>

static_assert(std::numeric_limits<float>::is_iec559, "calculator numbers are IEEE binary32");
static_assert(std::numeric_limits<double>::is_iec559, "working values are IEEE binary64");

// Number text and binary32 arithmetic. Every calculator number is a float; parsed
// text and arithmetic results are doubles until NumberText::toSingle stores them.
// Faults go to ErrorTrap::raise.
namespace NumberText {

// A decimal value: the digits read as a whole number, times ten to the exponent.
struct DecimalDigits {
    static constexpr int maxDigits = 16;

    char sign = ' ';                   // '-' for a negative nonzero value, ' ' otherwise
    std::array<char, maxDigits> digits{'0'};
    int digitCount = 1;                // 1 to 16; zero is exactly "0"
    int exponent = 0;                  // 0 for zero

    std::string_view digitText() const { return {digits.data(), static_cast<std::size_t>(digitCount)}; }
    bool isZero() const { return digitCount == 1 && digits[0] == '0'; }
    // Digits before the decimal point; zero or less for a magnitude below 1.
    int integerDigits() const { return exponent + digitCount; }

    friend bool operator==(const DecimalDigits& a, const DecimalDigits& b)
    {
        return a.sign == b.sign && a.digitText() == b.digitText() && a.exponent == b.exponent;
    }
};

// Reads a number from the front of the text; what follows it is ignored.
// Faults: overflow (beyond binary64), typeMismatch (a "%" or "&" that does not fit).
double parse(std::string_view text);

// Rounds to binary32, nearest, ties to even. Fault: overflow when that would be infinite.
float toSingle(double value);

// The exact value of x to 16 significant digits, rounded to nearest, trailing zeros removed.
DecimalDigits expand(float x);

// At most k digits, rounded half up on the decimal digits; the sign is kept.
DecimalDigits roundDigits(DecimalDigits d, int k);

// A text form made in place, so that making it allocates nothing: for a caller that
// reads the text at once or copies it on. Room for the widest form with the slack
// its writing needs.
// NOLINTNEXTLINE(cppcoreguidelines-pro-type-member-init): only the first `length` bytes are read
struct FormText {
    static constexpr std::size_t capacity = 128;

    char bytes[capacity];
    std::size_t length = 0;

    std::string_view view() const { return {bytes, length}; }
};

// The short form the tape records: a sign character and up to 7 digits (2 to 13 characters).
std::string toText(float x);

// The same forms made from digits already expanded: toText(x) is toText(expand(x)),
// and so for pictures. They let a caller that holds the expansion skip making it again.
std::string toText(const DecimalDigits& expanded);
std::string pictureText(std::string_view picture, const DecimalDigits& expanded);

// A digit picture ("#", then ".", then "#", as "##########.#####") filled with x:
// the text the picture writes, without the line end. Faults: illegalFunctionCall for
// a picture without a field or a digit picture of 25 characters or more,
// typeMismatch for a text picture.
std::string pictureText(std::string_view picture, float x);
// pictureText(picture, x) made in place.
FormText pictureForm(std::string_view picture, float x);

// A text picture ("\", blanks, "\") filled with text, padded or cut to its width.
// Faults: illegalFunctionCall for a picture without a field, typeMismatch for a digit picture.
std::string fieldText(std::string_view picture, std::string_view text);
// The width of a text picture, with fieldText's faults for any other picture.
std::size_t fieldWidth(std::string_view picture);

// Nearest integer, ties to even. Fault: overflow outside -32768 to 32767.
std::int16_t roundToInt(float x);

// The four operations, exact enough that toSingle of the result is the correctly
// rounded binary32 value. divide faults with divisionByZero (x/0) or overflow (0/0).
double add(float a, float b);
double subtract(float a, float b);
double multiply(float a, float b);
double divide(float a, float b);

} // namespace NumberText
