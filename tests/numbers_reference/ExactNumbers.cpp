/*
 * Works out reference results with GMP integers and fractions, so no rounding happens until the
 * one being modelled. Both main functions scale the exact value until the wanted digits or bits
 * form the whole part, take its floor, and compare the remainder with one half. They differ at a
 * tie: the decimal one returns both neighbours, the binary one picks the even.
 */
#include "ExactNumbers.h"

#include <cmath>

namespace {

mpq_class tenTo(int k)
{
    // powerOfTen accepts no negative power, so a negative k becomes a fraction, 1 over 10^-k,
    // which is already in lowest terms.
    return k >= 0 ? mpq_class(powerOfTen(k)) : mpq_class(mpz_class(1), powerOfTen(-k));
}

mpq_class twoTo(int k)
{
    mpq_class power(1);
    if (k >= 0) {
        mpq_mul_2exp(power.get_mpq_t(), power.get_mpq_t(), static_cast<mp_bitcnt_t>(k));
    } else {
        mpq_div_2exp(power.get_mpq_t(), power.get_mpq_t(), static_cast<mp_bitcnt_t>(-k));
    }
    return power;
}

mpz_class floorOf(const mpq_class& q)
{
    mpz_class result;
    mpz_fdiv_q(result.get_mpz_t(), q.get_num_mpz_t(), q.get_den_mpz_t());
    return result;
}

// Negative, zero or positive as the fractional part of q >= 0 is below, at or above one half.
int compareFractionWithHalf(const mpq_class& q, const mpz_class& whole)
{
    // Doubling the remainder avoids a division: for 5/2 with whole part 2 it is 2 against the
    // denominator 2, exactly half.
    const mpz_class twiceRemainder = 2 * (q.get_num() - whole * q.get_den());
    return cmp(twiceRemainder, q.get_den());
}

Expansion withoutTrailingZeros(bool negative, const mpz_class& digits, int exponent)
{
    Expansion d{negative, digits.get_str(), exponent};
    // The last digit is kept, so zero stays "0".
    while (d.digits.size() > 1 && d.digits.back() == '0') {
        d.digits.pop_back();
        ++d.exponent;
    }
    return d;
}

} // namespace

std::string show(const Expansion& d)
{
    return (d.negative ? "-" : "+") + d.digits + "e" + std::to_string(d.exponent);
}

mpz_class powerOfTen(int k)
{
    mpz_class power;
    mpz_ui_pow_ui(power.get_mpz_t(), 10, static_cast<unsigned long>(k));
    return power;
}

mpq_class exactMagnitude(float x)
{
    int binaryExponent = 0;
    const float fraction = std::frexp(std::fabs(x), &binaryExponent); // in [0.5, 1)
    // A float has at most 24 significant bits, so this is a whole number: 3.0f is 0.75 * 2^2,
    // giving 12582912 * 2^-22.
    const auto significand = static_cast<unsigned long>(std::ldexp(fraction, 24));
    return mpq_class(mpz_class(significand)) * twoTo(binaryExponent - 24);
}

std::vector<Expansion> sixteenDigitRoundings(float x)
{
    // Zero has no leading digit to scale by, and its logarithm is not finite; negative zero also
    // returns the unsigned form.
    if (x == 0.0f) {
        return {Expansion{}};
    }
    const mpq_class magnitude = exactMagnitude(x);
    // 10^p <= magnitude < 10^(p+1)
    int p = static_cast<int>(std::floor(std::log10(magnitude.get_d())));
    // The logarithm is only an estimate and can miss by one near a power of ten, so exact
    // comparisons settle p.
    while (magnitude < tenTo(p)) {
        --p;
    }
    while (magnitude >= tenTo(p + 1)) {
        ++p;
    }
    const mpq_class scaled = magnitude * tenTo(15 - p); // in [10^15, 10^16)
    const mpz_class whole = floorOf(scaled);
    const int versusHalf = compareFractionWithHalf(scaled, whole);
    const bool negative = x < 0.0f;
    const Expansion below = withoutTrailingZeros(negative, whole, p - 15);
    // If whole + 1 reaches 10^16, removing the zeros leaves "1" with exponent p + 1.
    const Expansion above = withoutTrailingZeros(negative, whole + 1, p - 15);
    if (versusHalf < 0) {
        return {below};
    }
    if (versusHalf > 0) {
        return {above};
    }
    return {below, above};
}

Binary64Rounding nearestBinary64(const mpz_class& digits, int exponent)
{
    // Must come first: for a zero value the search for b below would never end.
    if (digits == 0) {
        return {};
    }
    // Far outside the binary64 range the answer is plain without exact arithmetic:
    // at least 10^310, or below 10^-330 (under half the smallest subnormal).
    const int digitCount = static_cast<int>(mpz_sizeinbase(digits.get_mpz_t(), 10)); // may be one too many
    if (exponent + digitCount > 311) {
        return {true, 0.0};
    }
    if (exponent + digitCount < -330) {
        return {};
    }
    const mpq_class value = mpq_class(digits) * tenTo(exponent);
    // 2^b <= value < 2^(b+1)
    int b = static_cast<int>(mpz_sizeinbase(value.get_num_mpz_t(), 2)) -
            static_cast<int>(mpz_sizeinbase(value.get_den_mpz_t(), 2));
    // The bit lengths give b or one too many: 1/3 starts at 1 - 2 = -1 and drops to -2.
    while (value < twoTo(b)) {
        --b;
    }
    while (value >= twoTo(b + 1)) {
        ++b;
    }
    // 53 significant bits for a normal value; below 2^-1022 the last bit is 2^-1074.
    const int scale = b >= -1022 ? 52 - b : 1074;
    const mpq_class scaled = value * twoTo(scale);
    mpz_class significand = floorOf(scaled);
    const int versusHalf = compareFractionWithHalf(scaled, significand);
    if (versusHalf > 0 || (versusHalf == 0 && mpz_odd_p(significand.get_mpz_t()))) {
        // This may carry to 2^53, which a double still holds exactly; at the top of the range
        // ldexp then yields infinity.
        ++significand;
    }
    const double magnitude = std::ldexp(significand.get_d(), -scale); // exact, or infinite
    if (std::isinf(magnitude)) {
        return {true, 0.0};
    }
    return {false, magnitude};
}
