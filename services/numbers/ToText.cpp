#include "FormWriting.h"
#include "NumberText.h"

namespace NumberText {

std::string toText(float x) { return toText(expand(x)); }

std::string toText(const DecimalDigits& expanded)
{
    // 1. Seven significant digits; k of them stand before the point.
    const DecimalDigits d = roundDigits(expanded, 7);
    const int n = d.digitCount;
    const int e = d.exponent;
    const int k = e + n;
    const std::string_view digits = d.digitText();
    FormBuffer text;
    text.add(d.sign);
    if (e >= -7 && e <= 7 && k <= 7) {
        // 2. Plain form.
        if (k <= 0) {
            text.add('.');
            text.addRepeated('0', -k);
            text.add(digits);
        } else if (n <= k) {
            text.add(digits);
            text.addRepeated('0', k - n);
        } else {
            text.add(digits.substr(0, static_cast<std::size_t>(k)));
            text.add('.');
            text.add(digits.substr(static_cast<std::size_t>(k)));
        }
        return text.text();
    }
    // 3. Exponent form.
    text.add(digits.front());
    if (n > 1) {
        text.add('.');
        text.add(digits.substr(1));
    }
    text.add('E');
    text.addExponent(e + n - 1);
    return text.text();
}

} // namespace NumberText
