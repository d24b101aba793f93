#include "DigitPlaces.h"
#include "NumberText.h"

namespace NumberText {

std::string toText(float x)
{
    // 1. Seven significant digits; k of them stand before the point.
    const DecimalDigits d = roundDigits(expand(x), 7);
    const int n = d.digitCount;
    const int e = d.exponent;
    const int k = e + n;
    const std::string_view digits = d.digitText();
    std::string text(1, d.sign);
    if (e >= -7 && e <= 7 && k <= 7) {
        // 2. Plain form.
        if (k <= 0) {
            text += '.';
            text.append(static_cast<std::size_t>(-k), '0');
            text += digits;
        } else if (n <= k) {
            text += digits;
            text.append(static_cast<std::size_t>(k - n), '0');
        } else {
            text += digits.substr(0, static_cast<std::size_t>(k));
            text += '.';
            text += digits.substr(static_cast<std::size_t>(k));
        }
        return text;
    }
    // 3. Exponent form.
    text += digits.front();
    if (n > 1) {
        text += '.';
        text += digits.substr(1);
    }
    text += 'E';
    appendExponent(text, e + n - 1);
    return text;
}

} // namespace NumberText
