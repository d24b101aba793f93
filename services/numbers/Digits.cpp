#include "FormWriting.h"
#include "NumberText.h"

#include <array>
#include <cstdint>
#include <cstring>

namespace NumberText {

namespace {

__extension__ typedef unsigned __int128 Wide; // a GCC and Clang extension, kept quiet under -Wpedantic

// A whole number of up to 192 bits, low limb first.
struct Wide192 {
    std::uint64_t limbs[3]{};
};

// 5^k for every k by which a binary32 value is scaled to 16 digits: from 10^-24 for the
// largest values to 10^60 for the smallest subnormal, 1.4e-45.
constexpr int largestScale = 60;
constexpr auto fivePowers = [] {
    std::array<Wide192, largestScale + 1> powers{};
    Wide192 power{{1, 0, 0}};
    for (Wide192& entry : powers) {
        entry = power;
        std::uint64_t carry = 0;
        for (std::uint64_t& limb : power.limbs) {
            const Wide product = Wide{limb} * 5 + carry;
            limb = static_cast<std::uint64_t>(product);
            carry = static_cast<std::uint64_t>(product >> 64);
        }
    }
    return powers;
}();

// ceil(2^168 / 5^k) for the scales below 1 (down to 10^-24), so that dividing by a power
// of five becomes a multiplication. See scaledTwiceDown for why 168 bits are enough.
constexpr int reciprocalBits = 168;
constexpr int largestDownScale = 24;
constexpr auto fivePowerReciprocals = [] {
    std::array<Wide192, largestDownScale + 1> reciprocals{};
    for (std::size_t k = 1; k <= largestDownScale; ++k) {
        const std::uint64_t divisor = fivePowers[k].limbs[0];
        const Wide192 numerator{{0, 0, std::uint64_t{1} << (reciprocalBits - 128)}};
        std::uint64_t remainder = 0;
        for (std::size_t i = 3; i-- > 0;) {
            const Wide part = Wide{remainder} << 64 | numerator.limbs[i];
            reciprocals[k].limbs[i] = static_cast<std::uint64_t>(part / divisor);
            remainder = static_cast<std::uint64_t>(part % divisor);
        }
        for (std::size_t i = 0; remainder != 0 && i < 3; ++i) {
            remainder = ++reciprocals[k].limbs[i] == 0 ? 1 : 0;
        }
    }
    return reciprocals;
}();

constexpr std::uint64_t tenToThe15 = WholeDigits::tenToThe15;
constexpr std::uint64_t tenToThe16 = WholeDigits::tenToThe16;

Wide192 times(std::uint32_t factor, const Wide192& v)
{
    Wide192 product;
    std::uint64_t carry = 0;
    for (std::size_t i = 0; i < 3; ++i) {
        const Wide part = Wide{v.limbs[i]} * factor + carry;
        product.limbs[i] = static_cast<std::uint64_t>(part);
        carry = static_cast<std::uint64_t>(part >> 64);
    }
    return product;
}

// v shifted down by `shift` bits, where the result is known to fit in 64 bits.
std::uint64_t shiftedDown(const Wide192& v, int shift)
{
    const auto limb = static_cast<std::size_t>(shift / 64);
    const int bits = shift % 64;
    const std::uint64_t low = v.limbs[limb];
    const std::uint64_t high = limb + 1 < 3 ? v.limbs[limb + 1] : 0;
    return bits == 0 ? low : (low >> bits) | (high << (64 - bits));
}

// Twice significand * 2^binaryExponent * 10^scale, rounded down, worked out exactly.
std::uint64_t scaledTwiceDown(std::uint32_t significand, int binaryExponent, int scale)
{
    const int twos = binaryExponent + scale + 1;
    if (scale >= 0) {
        // significand * 5^scale * 2^twos, exactly.
        const Wide192 product = times(significand, fivePowers[static_cast<std::size_t>(scale)]);
        return twos >= 0 ? product.limbs[0] << twos : shiftedDown(product, -twos);
    }
    // significand * 2^twos / 5^k with k = -scale, as significand * 2^twos * R / 2^168
    // where R = ceil(2^168 / 5^k). R exceeds 2^168 / 5^k by less than 1, so the product
    // overshoots the quotient by less than significand * 2^twos / 2^168. The quotient's
    // fraction is a multiple of 1/5^k below 1, so the floor stays right while
    // significand * 2^twos * 5^k < 2^168: for the largest binary32 it is about 2^161.
    const Wide192 product = times(significand, fivePowerReciprocals[static_cast<std::size_t>(-scale)]);
    return shiftedDown(product, reciprocalBits - twos);
}

// significand * 2^binaryExponent * 10^scale rounded to the nearest whole number (a tie
// rounds up); the caller picks the scale so that the result has 16 or 17 digits.
std::uint64_t scaledAndRounded(std::uint32_t significand, int binaryExponent, int scale)
{
    return (scaledTwiceDown(significand, binaryExponent, scale) + 1) >> 1;
}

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

// Keeps the first `count` bytes of a word and makes the others "0".
std::uint64_t keepFirstBytes(std::uint64_t word, int count)
{
    const std::uint64_t kept = count >= 8 ? ~std::uint64_t{0} : count <= 0 ? 0 : (std::uint64_t{1} << (8 * count)) - 1;
    return (word & kept) | (DigitWords::asciiZeros & ~kept);
}

} // namespace

WholeDigits expandWhole(float x)
{
    // One result object throughout, built where the caller wants it.
    WholeDigits w;
    const auto bits = __builtin_bit_cast(std::uint32_t, x); // as std::bit_cast, which older libc++ lacks
    const std::uint32_t biasedExponent = bits >> 23 & 0xFF;
    std::uint32_t significand = bits & 0x7FFFFF;
    if (biasedExponent == 0 && significand == 0) {
        return w;
    }
    int binaryExponent = -149; // subnormals
    if (biasedExponent != 0) {
        significand |= 0x800000;
        binaryExponent = static_cast<int>(biasedExponent) - 150;
    }
    // The value lies in [2^b, 2^(b+1)), so its decimal exponent is floor(b log10 2) or
    // one more; 78913 / 2^18 is log10 2 closely enough for every b here.
    const int b = static_cast<int>(std::bit_width(significand)) - 1 + binaryExponent;
    const int decimalExponentEstimate = (b * 78913) >> 18;
    int scale = WholeDigits::digitCount - 1 - decimalExponentEstimate;
    std::uint64_t whole = scaledAndRounded(significand, binaryExponent, scale);
    if (whole >= tenToThe16) {
        // The estimate was one short. Scaling once more from the exact value (not
        // from the rounded 17 digits) keeps it a single rounding.
        --scale;
        whole = scaledAndRounded(significand, binaryExponent, scale);
    }
    if (whole == tenToThe16) {
        // Rounded up to the next power of ten.
        whole = tenToThe15;
        --scale;
    }
    w.digits = whole;
    w.exponent = -scale;
    w.sign = bits >> 31 != 0 ? '-' : ' ';
    return w;
}

DecimalDigits expand(float x)
{
    const WholeDigits w = expandWhole(x);
    DecimalDigits d;
    if (w.digits == 0) {
        return d;
    }
    d.sign = w.sign;
    const std::uint64_t high = DigitWords::digitsOf(static_cast<std::uint32_t>(w.digits / 100'000'000));
    const std::uint64_t low = DigitWords::digitsOf(static_cast<std::uint32_t>(w.digits % 100'000'000));
    const std::uint64_t highText = high + DigitWords::asciiZeros;
    const std::uint64_t lowText = low + DigitWords::asciiZeros;
    std::memcpy(d.digits.data(), &highText, sizeof highText);
    std::memcpy(d.digits.data() + 8, &lowText, sizeof lowText);
    // Trailing zero digits are the zero bytes at the top of the words; the first digit
    // is never zero.
    const int trailingZeros = low == 0 ? 8 + std::countl_zero(high) / 8 : std::countl_zero(low) / 8;
    d.digitCount = DecimalDigits::maxDigits - trailingZeros;
    d.exponent = w.exponent + trailingZeros;
    return d;
}

WholeDigits wholeOf(const DecimalDigits& d)
{
    WholeDigits w;
    w.sign = d.sign;
    if (d.isZero()) {
        return w;
    }
    std::uint64_t high = 0;
    std::uint64_t low = 0;
    std::memcpy(&high, d.digits.data(), sizeof high);
    std::memcpy(&low, d.digits.data() + 8, sizeof low);
    // The array may hold anything behind the last digit: those places are zeros.
    high = keepFirstBytes(high, d.digitCount) - DigitWords::asciiZeros;
    low = keepFirstBytes(low, d.digitCount - 8) - DigitWords::asciiZeros;
    w.digits = std::uint64_t{DigitWords::valueOf(high)} * 100'000'000 + DigitWords::valueOf(low);
    w.exponent = d.exponent - (WholeDigits::digitCount - d.digitCount);
    return w;
}

DecimalDigits roundDigits(DecimalDigits d, int k)
{
    // Short enough already.
    if (d.digitCount <= k) {
        removeTrailingZeros(d);
        return d;
    }
    // Keep the first k digits.
    const int dropped = d.digitCount - k;
    const char firstDropped = d.digits[static_cast<std::size_t>(k)];
    d.digitCount = k;
    d.exponent += dropped;
    // Half up on the decimal digits, carrying through nines.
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
        // Nothing kept and nothing carried in: zero, which keeps its sign.
        return zeroWithSign(d.sign);
    }
    // No trailing zeros.
    removeTrailingZeros(d);
    return d;
}

} // namespace NumberText
