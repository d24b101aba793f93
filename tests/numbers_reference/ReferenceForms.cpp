/*
 * Works out the expected text of a decimal expansion in whole-number arithmetic, so no
 * floating-point step can add an error of its own. An Expansion stands for its digits times ten to
 * its exponent. Both public functions scale that to an integer and split it into whole part and
 * fraction by dividing by powers of ten. Surplus digits go through one shared half-up division,
 * and the sign is kept apart, so rounding acts on the magnitude alone.
 */
#include "ReferenceForms.h"

#include <cstdlib>

namespace {

// a / b rounded half up.
mpz_class halfUpQuotient(const mpz_class& a, const mpz_class& b)
{
    // For a positive b the floor division leaves a remainder from 0 to b - 1, and doubling it
    // avoids halving b. 25 / 10 gives 2 remainder 5, and 10 >= 10 raises the quotient to 3.
    mpz_class quotient;
    mpz_class remainder;
    mpz_fdiv_qr(quotient.get_mpz_t(), remainder.get_mpz_t(), a.get_mpz_t(), b.get_mpz_t());
    if (2 * remainder >= b) {
        ++quotient;
    }
    return quotient;
}

// At most `keep` significant digits, rounded half up on the decimal digits.
Expansion significantDigits(const Expansion& d, int keep)
{
    const int count = static_cast<int>(d.digits.size());
    if (count <= keep) {
        return d;
    }
    const mpz_class kept = halfUpQuotient(mpz_class(d.digits, 10), powerOfTen(count - keep));
    Expansion rounded{d.negative, kept.get_str(), d.exponent + count - keep};
    // A carry can leave trailing zeros: "99999996" kept to 7 digits becomes 10000000 with exponent
    // 1, then "1" with exponent 8. The value stays the same.
    while (rounded.digits.size() > 1 && rounded.digits.back() == '0') {
        rounded.digits.pop_back();
        ++rounded.exponent;
    }
    return rounded;
}

// The value must have no more than width digits, since the subtraction is unsigned. Callers pass
// remainders modulo 10^width.
std::string zeroPadded(const mpz_class& value, int width)
{
    const std::string text = value.get_str();
    return std::string(static_cast<std::size_t>(width) - text.size(), '0') + text;
}

std::string exponentText(int power)
{
    const int magnitude = std::abs(power);
    return std::string(power < 0 ? "-" : "+") + (magnitude < 10 ? "0" : "") + std::to_string(magnitude);
}

} // namespace

std::string referenceToText(const Expansion& expanded)
{
    // Zero needs its own answer, as the plain form below drops both an empty whole part and an
    // empty fraction and would leave only the sign.
    if (expanded.digits == "0") {
        return " 0";
    }
    const Expansion d = significantDigits(expanded, 7);
    const std::string sign = d.negative ? "-" : " ";
    const int n = static_cast<int>(d.digits.size());
    const int e = d.exponent;
    // e + n is the number of digits before the point. Digits "15" with e = -1 scale to 15000000,
    // which splits into 1 and "5000000" and gives " 1.5"; one half gives " .5" without a leading
    // zero.
    if (e >= -7 && e <= 7 && e + n <= 7) {
        // Seven decimal places hold every plain form exactly.
        const mpz_class scaled = mpz_class(d.digits, 10) * powerOfTen(e + 7);
        const mpz_class whole = scaled / powerOfTen(7);
        std::string fraction = zeroPadded(scaled % powerOfTen(7), 7);
        while (!fraction.empty() && fraction.back() == '0') {
            fraction.pop_back();
        }
        return sign + (whole > 0 ? whole.get_str() : "") + (fraction.empty() ? "" : "." + fraction);
    }
    const std::string mantissa = d.digits.substr(0, 1) + (n > 1 ? "." + d.digits.substr(1) : "");
    // The point moves behind the first digit, so the power grows by n - 1: "15" with e = 10 is
    // "1.5E+11".
    return sign + mantissa + "E" + exponentText(e + n - 1);
}

std::string referencePicture(const Expansion& d, int integerPlaces, int decimalPlaces)
{
    const int n = integerPlaces;
    const int m = decimalPlaces;
    const mpz_class digits(d.digits, 10);
    // The magnitude in units of the last decimal place, rounded half up.
    const mpz_class units = d.exponent + m >= 0 ? digits * powerOfTen(d.exponent + m)
                                                : halfUpQuotient(digits, powerOfTen(-(d.exponent + m)));
    const mpz_class whole = units / powerOfTen(m);
    const std::string decimals = zeroPadded(units % powerOfTen(m), m);
    const std::string wholeText = whole == 0 ? "" : whole.get_str();
    const std::string minus = d.negative ? "-" : "";
    // The minus takes up one of the integer places, so a negative number outgrows the picture one
    // digit earlier. It stays even when all the digits round to zero.
    const int width = static_cast<int>(minus.size() + wholeText.size());
    if (width <= n) {
        // The "0" before the point is written only if a place is left for it.
        const std::string body = minus + (wholeText.empty() && width < n ? "0" : wholeText);
        return std::string(static_cast<std::size_t>(n) - body.size(), ' ') + body + "." + decimals;
    }
    if (width <= n + 4) {
        return "%" + minus + wholeText + "." + decimals;
    }
    // n - 1 integer digits and m decimals of the expansion, then the power of ten.
    const int mantissaDigits = n - 1 + m;
    const Expansion r = significantDigits(d, mantissaDigits);
    std::string mantissa = r.digits;
    // The expansion may have fewer digits than the mantissa shows, so zeros fill it up.
    mantissa.resize(static_cast<std::size_t>(mantissaDigits), '0');
    // For 1e12 with 7 and 3 places there are 13 integer digits and 6 are shown, so the result is
    // "% 100000.000E+07".
    const int integerDigits = r.exponent + static_cast<int>(r.digits.size());
    return "%" + std::string(d.negative ? "-" : " ") + mantissa.substr(0, static_cast<std::size_t>(n - 1)) + "." +
           mantissa.substr(static_cast<std::size_t>(n - 1)) + "E" + exponentText(integerDigits - (n - 1));
}
