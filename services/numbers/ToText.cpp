#include "FormWriting.h"
#include "NumberText.h"

#include <bit>

namespace NumberText {

namespace {

std::string shortForm(const WholeDigits& expanded)
{
    FormText form;
    FormWriter text(form);
    text.add(expanded.sign);
    if (expanded.digits == 0) {
        text.add('0');
        return std::string(form.view());
    }
    // Seven significant digits; the last of them stands at the place of 10^e, and
    // k of them before the point. Trailing zeros among the seven do not count.
    const WholeDigits d = roundedTo(expanded, 7);
    const std::uint64_t firstEight = DigitWords::digitsOf(static_cast<std::uint32_t>(d.digits / 100'000'000));
    const int trailingZeros = std::countl_zero(firstEight & 0x00FF'FFFF'FFFF'FFFF) / 8 - 1;
    const int n = 7 - trailingZeros;
    const int k = d.integerDigits();
    const int e = k - n;
    const PlaceStrip places(d);
    if (e >= -7 && e <= 7 && k <= 7) {
        // Plain form: the places down to the last digit, and at least down to the
        // units; a point before the first decimal place.
        text.addPlaces(places, k - 1, 0);
        if (e < 0) {
            text.add('.');
            text.addPlaces(places, -1, e);
        }
        return std::string(form.view());
    }
    // Exponent form.
    text.addPlaces(places, k - 1, k - 1);
    if (n > 1) {
        text.add('.');
        text.addPlaces(places, k - 2, e);
    }
    text.add('E');
    text.addExponent(e + n - 1);
    return std::string(form.view());
}

} // namespace

std::string toText(float x) { return shortForm(expandWhole(x)); }

std::string toText(const DecimalDigits& expanded) { return shortForm(wholeOf(expanded)); }

} // namespace NumberText
