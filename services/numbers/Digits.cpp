#include "NumberText.h"

#include <charconv>
#include <cmath>

namespace NumberText {

namespace {

void removeTrailingZeros(DecimalDigits& d)
{
    while (d.digitCount > 1 && d.digits[static_cast<std::size_t>(d.digitCount - 1)] == '0') {
        --d.digitCount;
        ++d.exponent;
    }
}

DecimalDigits zeroWithSign(char sign)
{
    DecimalDigits zero;
    zero.sign = sign;
    return zero;
}

} // namespace

DecimalDigits expand(float x)
{
    if (x == 0.0f) {
        return DecimalDigits{};
    }
    // Sixteen significant digits of the exact binary value, correctly rounded:
    // "d.ddddddddddddddde+XX".
    char text[32];
    const auto written = std::to_chars(std::begin(text), std::end(text), std::fabs(static_cast<double>(x)),
                                       std::chars_format::scientific, DecimalDigits::maxDigits - 1);
    DecimalDigits d;
    d.sign = x < 0.0f ? '-' : ' ';
    d.digits[0] = text[0];
    for (std::size_t i = 1; i < DecimalDigits::maxDigits; ++i) {
        d.digits[i] = text[i + 1];
    }
    d.digitCount = DecimalDigits::maxDigits;
    int pointExponent = 0;
    const char* exponentText = text + DecimalDigits::maxDigits + 2; // past "e"
    if (*exponentText == '+') {
        ++exponentText;
    }
    std::from_chars(exponentText, written.ptr, pointExponent);
    d.exponent = pointExponent - (DecimalDigits::maxDigits - 1);
    removeTrailingZeros(d);
    return d;
}

DecimalDigits roundDigits(DecimalDigits d, int k)
{
    // 1. Short enough already.
    if (d.digitCount <= k) {
        removeTrailingZeros(d);
        return d;
    }
    // 2. Keep the first k digits.
    const int dropped = d.digitCount - k;
    const char firstDropped = d.digits[static_cast<std::size_t>(k)];
    d.digitCount = k;
    d.exponent += dropped;
    // 3. Half up on the decimal digits, carrying through nines.
    if (firstDropped >= '5') {
        int position = k - 1;
        while (position >= 0 && d.digits[static_cast<std::size_t>(position)] == '9') {
            --d.digitCount;
            ++d.exponent;
            --position;
        }
        if (position < 0) {
            d.digits[0] = '1';
            d.digitCount = 1;
        } else {
            ++d.digits[static_cast<std::size_t>(position)];
        }
    } else if (k == 0) {
        // 4. Nothing kept and nothing carried in: zero, which keeps its sign.
        return zeroWithSign(d.sign);
    }
    // 5. No trailing zeros.
    removeTrailingZeros(d);
    return d;
}

} // namespace NumberText
