/*
 * Proves an expansion right or wrong in whole numbers. check first tests the form of the digits,
 * then takes the float's bits apart and compares its distance from the expansion with half a unit
 * of the 16th digit. That comparison tries 128-bit integers first and falls back on GMP numbers
 * where they could overflow or where the expansion is a power of ten. The powers of five are
 * shared by the checkers and read-only once made, while the GMP scratch numbers belong to one
 * checker and are overwritten by each comparison that uses them.
 */
#include "ExpansionCheck.h"

#include <array>
#include <bit>
#include <cstdlib>
#include <optional>

namespace {

__extension__ typedef unsigned __int128 Wide; // a GCC and Clang extension, kept quiet under -Wpedantic

constexpr auto wideFivePowers = [] {
    std::array<Wide, 56> powers{}; // 5^55 < 2^128
    Wide power = 1;
    for (auto& p : powers) {
        p = power;
        power *= 5;
    }
    return powers;
}();

int bitWidth(Wide v)
{
    const auto high = static_cast<std::uint64_t>(v >> 64);
    return static_cast<int>(high != 0 ? 64 + std::bit_width(high) : std::bit_width(static_cast<std::uint64_t>(v)));
}

// The comparison of ExpansionChecker::compareErrorWithHalf in 128-bit arithmetic, for
// the many values where every side stays below 2^127; empty for the others.
std::optional<int> compareInWideNumbers(std::uint32_t significand, int binaryExponent, std::uint64_t widened,
                                        int scale)
{
    constexpr int limit = 127;
    // Above zero the half unit needs one power more than the digits, 5 * 5^scale.
    const int fivePower = scale <= 0 ? -scale : scale + 1;
    if (fivePower >= static_cast<int>(wideFivePowers.size())) {
        return std::nullopt;
    }
    Wide value = significand;
    Wide digits = widened;
    Wide half = 5;
    if (scale <= 0) {
        // A significand has at most 24 bits, and a product is no wider than its factors' widths
        // together.
        if (bitWidth(wideFivePowers[static_cast<std::size_t>(-scale)]) + 24 > limit) {
            return std::nullopt;
        }
        value *= wideFivePowers[static_cast<std::size_t>(-scale)];
    } else {
        // The widened digits are below 10^17, which is under 2^57.
        if (bitWidth(wideFivePowers[static_cast<std::size_t>(scale)]) + 57 > limit) {
            return std::nullopt;
        }
        digits *= wideFivePowers[static_cast<std::size_t>(scale)];
        half = wideFivePowers[static_cast<std::size_t>(scale + 1)];
    }
    // Powers of two left over once 10^-scale is split into fives and twos; a negative count goes
    // to the other side, so nothing is divided. For 0.5, 2^23 * 2^-24 with scale -17, it is -7:
    // 2^23 * 5^17 and 5 * 10^16 * 2^7 are both 6.4 * 10^18, error 0.
    const int twos = binaryExponent - scale;
    if (twos >= 0) {
        if (bitWidth(value) + twos > limit) {
            return std::nullopt;
        }
        value <<= twos;
    } else {
        // half needs no test of its own, as it is smaller than digits.
        if (bitWidth(digits) - twos > limit) {
            return std::nullopt;
        }
        digits <<= -twos;
        half <<= -twos;
    }
    const Wide error = value > digits ? value - digits : digits - value;
    return error < half ? -1 : (error == half ? 0 : 1);
}

// 5^k for every k the scaling of a binary32 value can need, and a little beyond.
constexpr int largestFivePower = 80;

// Two entries more than largestFivePower: k starts at 0, and a scale of 80 asks for 5^81. Copying
// is off because two copies would clear the same GMP memory.
struct FivePowers {
    std::array<mpz_t, largestFivePower + 2> powers;
    FivePowers()
    {
        for (std::size_t k = 0; k < powers.size(); ++k) {
            mpz_init(powers[k]);
            mpz_ui_pow_ui(powers[k], 5, k);
        }
    }
    ~FivePowers()
    {
        for (auto& power : powers) {
            mpz_clear(power);
        }
    }
    FivePowers(const FivePowers&) = delete;
    FivePowers& operator=(const FivePowers&) = delete;
};

const mpz_t& fiveTo(int k)
{
    static const FivePowers table;
    return table.powers[static_cast<std::size_t>(k)];
}

constexpr auto powersOfTen = [] {
    std::array<std::uint64_t, 18> powers{};
    std::uint64_t power = 1;
    for (auto& p : powers) {
        p = power;
        power *= 10;
    }
    return powers;
}();

// Empty when the form is right. The zero case comes before the test for leading zeros, which "0"
// would fail; -0.0f also equals 0.0f and so must come with a blank sign.
std::string formProblem(float x, const NumberText::DecimalDigits& d)
{
    if (d.digitCount < 1 || d.digitCount > NumberText::DecimalDigits::maxDigits) {
        return std::string("digit count ").append(std::to_string(d.digitCount));
    }
    const std::string_view digits = d.digitText();
    for (const char c : digits) {
        if (c < '0' || c > '9') {
            return "a digit that is no digit";
        }
    }
    if (x == 0.0f) {
        return d.sign == ' ' && digits == "0" && d.exponent == 0 ? "" : "zero is not ' 0e0'";
    }
    if (d.sign != (x < 0.0f ? '-' : ' ')) {
        return std::string("sign '").append(1, d.sign).append("'");
    }
    if (digits.front() == '0' || digits.back() == '0') {
        return "a leading or trailing zero";
    }
    return {};
}

} // namespace

ExpansionChecker::ExpansionChecker()
{
    mpz_init2(valueSide_, 256);
    mpz_init2(digitSide_, 256);
    mpz_init2(halfUnit_, 256);
    fiveTo(0); // the shared table is made before any thread reads it
}

ExpansionChecker::~ExpansionChecker()
{
    mpz_clear(valueSide_);
    mpz_clear(digitSide_);
    mpz_clear(halfUnit_);
}

ExpansionChecker::Result ExpansionChecker::check(float x, const NumberText::DecimalDigits& d)
{
    Result result{formProblem(x, d), {}};
    if (!result.problem.empty() || x == 0.0f) {
        return result;
    }
    Expansion64& e = result.expansion;
    e.negative = d.sign == '-';
    for (const char c : d.digitText()) {
        e.digits = e.digits * 10 + static_cast<std::uint64_t>(c - '0');
    }
    e.digitCount = d.digitCount;
    e.exponent = d.exponent;
    // |x| = significand * 2^binaryExponent.
    const std::uint32_t bits = std::bit_cast<std::uint32_t>(x);
    const std::uint32_t biased = (bits >> 23) & 0xFFu;
    // Subnormals lack the hidden bit and share the exponent -149; 1.0f has biased 127 and gives
    // 2^23 * 2^-23.
    const std::uint32_t significand = biased == 0 ? bits & 0x7FFFFFu : (bits & 0x7FFFFFu) | 0x800000u;
    const int binaryExponent = biased == 0 ? -149 : static_cast<int>(biased) - 150;
    // The expansion widened to 17 digits, in units of 10^scale, a tenth of the 16th
    // digit: |x| / 10^scale must lie within 5 of it.
    const int scale = e.exponent + e.digitCount - 17;
    // Keeps fiveTo within its table; true expansions stay well inside, from -61 for the smallest
    // subnormal to 22 for the largest value.
    if (std::abs(scale) > largestFivePower) {
        result.problem = std::string("exponent ").append(std::to_string(e.exponent)).append(" is far off");
        return result;
    }
    const std::uint64_t widened = e.digits * powersOfTen[static_cast<std::size_t>(17 - e.digitCount)];
    const int versusHalf = compareErrorWithHalf(significand, binaryExponent, widened, scale, e.digits == 1);
    if (versusHalf > 0) {
        result.problem = "not the nearest 16-digit value";
    }
    result.tie = versusHalf == 0;
    return result;
}

int ExpansionChecker::compareErrorWithHalf(std::uint32_t significand, int binaryExponent, std::uint64_t widened,
                                           int scale, bool belowPowerOfTen)
{
    // The 128-bit path knows nothing of the closer neighbours below a power of ten.
    if (!belowPowerOfTen) {
        if (const std::optional<int> wide = compareInWideNumbers(significand, binaryExponent, widened, scale)) {
            return *wide;
        }
    }
    // Both sides whole: |x| * 10^-scale against the widened digits, with 10^k = 5^k * 2^k.
    if (scale <= 0) {
        mpz_mul_ui(valueSide_, fiveTo(-scale), significand);
        mpz_set_ui(digitSide_, widened);
        mpz_set_ui(halfUnit_, 5);
    } else {
        mpz_set_ui(valueSide_, significand);
        mpz_mul_ui(digitSide_, fiveTo(scale), widened);
        mpz_set(halfUnit_, fiveTo(scale + 1));
    }
    const int twos = binaryExponent - scale;
    if (twos >= 0) {
        mpz_mul_2exp(valueSide_, valueSide_, static_cast<mp_bitcnt_t>(twos));
    } else {
        mpz_mul_2exp(digitSide_, digitSide_, static_cast<mp_bitcnt_t>(-twos));
        mpz_mul_2exp(halfUnit_, halfUnit_, static_cast<mp_bitcnt_t>(-twos));
    }
    mpz_sub(valueSide_, valueSide_, digitSide_);
    // Just below a power of ten the 16-digit neighbours stand ten times closer.
    if (belowPowerOfTen && mpz_sgn(valueSide_) < 0) {
        // Ten times the error against 5 is the error against 1/2, still in whole numbers. For 1e0,
        // widened to 10^16, the next expansion up is 10 units away but the next down only 1.
        mpz_mul_ui(valueSide_, valueSide_, 10);
    }
    return mpz_cmpabs(valueSide_, halfUnit_);
}
