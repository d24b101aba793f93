#include "FormWriting.h"
#include "NumberText.h"

namespace NumberText {

std::string toText(float x) { return toText(expand(x)); }

std::string toText(const DecimalDigits& expanded)
{
    // 1. Seven significant digits; k of them stand before the point.
    DecimalDigits d = expanded;
    roundDigitsInPlace(d, 7);
    const int n = d.digitCount;
    const int e = d.exponent;
    const int k = e + n;
    const PlaceStrip places(d);
    FormBuffer text;
    text.add(d.sign);
    if (e >= -7 && e <= 7 && k <= 7) {
        // 2. Plain form: the places down to the last digit, and at least down to the
        // units; a point before the first decimal place.
        text.addPlaces(places, k - 1, 0);
        if (e < 0) {
            text.add('.');
            text.addPlaces(places, -1, e);
        }
        return text.text();
    }
    // 3. Exponent form.
    text.addPlaces(places, k - 1, k - 1);
    if (n > 1) {
        text.add('.');
        text.addPlaces(places, k - 2, e);
    }
    text.add('E');
    text.addExponent(e + n - 1);
    return text.text();
}

} // namespace NumberText
