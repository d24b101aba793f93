#include "ErrorTrap.h"
#include "ExactNumbers.h"
#include "NumberText.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

namespace {

// A typed decimal text and the exact value it stands for: digits * 10^exponent.
struct DecimalText {
    std::string text;
    bool negative = false;
    mpz_class digits;
    int exponent = 0;
};

std::string describe(double value)
{
    char text[64];
    static_cast<void>(std::snprintf(text, sizeof text, "%.17g (%a)", value, value));
    return text;
}

// Empty when parse gives the nearest binary64 of the text's value, or faults with
// overflow exactly when that rounding is infinite; otherwise what differs.
std::string disagreement(const DecimalText& t)
{
    const Binary64Rounding expected = nearestBinary64(t.digits, t.exponent);
    const double expectedValue = t.negative ? -expected.magnitude : expected.magnitude;
    std::string outcome;
    try {
        const double got = NumberText::parse(t.text);
        if (!expected.overflows && got == expectedValue) {
            return {};
        }
        outcome = "gave " + describe(got);
    } catch (const ErrorTrap::Fault& fault) {
        if (expected.overflows && fault.kind == FaultKind::overflow) {
            return {};
        }
        outcome = "faulted with " + std::to_string(faultNumber(fault.kind));
    }
    return outcome + ", expected " + (expected.overflows ? "fault 6" : describe(expectedValue));
}

void expectAgreement(const std::vector<DecimalText>& texts)
{
    int failures = 0;
    std::string firstFailures;
    for (const DecimalText& t : texts) {
        const std::string difference = disagreement(t);
        if (!difference.empty() && ++failures <= 10) {
            firstFailures += "\"" + t.text + "\" (" + (t.negative ? "-" : "") + t.digits.get_str() + "e" +
                             std::to_string(t.exponent) + "): " + difference + "\n";
        }
    }
    EXPECT_EQ(failures, 0) << "of " << texts.size() << " texts; the first:\n" << firstFailures;
}

class TextMaker {
public:
    explicit TextMaker(std::uint64_t seed) : random_(seed) {}

    std::mt19937_64& random() { return random_; }

    int number(int low, int high) { return std::uniform_int_distribution<int>(low, high)(random_); }
    bool chance(int percent) { return number(1, 100) <= percent; }
    char digit(char low = '0') { return static_cast<char>(number(low, '9')); }

    std::string digitsOf(int count)
    {
        std::string text(1, digit('1'));
        while (static_cast<int>(text.size()) < count) {
            text += digit();
        }
        return text;
    }

    // Up to 18 significant digits, perhaps behind leading zeros and around a point,
    // with or without an exponent of either letter and case.
    DecimalText calculatorText(int lowExponent, int highExponent)
    {
        DecimalText t;
        t.negative = chance(35);
        const std::string sign = t.negative ? "-" : (chance(20) ? "+" : "");
        const std::string typed = std::string(static_cast<std::size_t>(number(0, 2)), '0') + digitsOf(number(1, 18));
        t.digits = mpz_class(typed, 10);
        std::string mantissa = typed;
        if (chance(70)) {
            const auto point = static_cast<std::size_t>(number(0, static_cast<int>(typed.size())));
            mantissa.insert(point, ".");
            t.exponent -= static_cast<int>(typed.size() - point);
        }
        std::string exponentPart;
        if (chance(85)) {
            const int written = number(lowExponent, highExponent);
            t.exponent += written;
            const std::string letter(1, "EeDd"[number(0, 3)]);
            exponentPart = letter + (written < 0 ? "-" : (chance(30) ? "+" : "")) + std::to_string(std::abs(written));
        }
        t.text = sign + mantissa + exponentPart;
        if (chance(10)) { // blanks count for nothing inside the decimal form
            t.text.insert(static_cast<std::size_t>(number(0, static_cast<int>(t.text.size()))), " ");
        }
        return t;
    }

    // digits * 10^exponent with the digits drawn from [low, high].
    DecimalText near(long long low, long long high, int exponent)
    {
        const long long n = std::uniform_int_distribution<long long>(low, high)(random_);
        DecimalText t{std::to_string(n) + "E" + std::to_string(exponent), false, mpz_class(std::to_string(n), 10),
                      exponent};
        return t;
    }

private:
    std::mt19937_64 random_;
};

TEST(ParseAgreesWithExactReference, RandomDecimalTexts)
{
    TextMaker maker(0xdec1a1);
    std::vector<DecimalText> texts;
    texts.reserve(100'000);
    for (int i = 0; i < 100'000; ++i) {
        texts.push_back(i % 20 == 0 ? maker.calculatorText(-99'999, 99'999) : maker.calculatorText(-360, 330));
    }
    expectAgreement(texts);
}

TEST(ParseAgreesWithExactReference, EndsOfTheBinary64Range)
{
    TextMaker maker(0xed9e5);
    std::vector<DecimalText> texts;
    for (int i = 0; i < 2000; ++i) {
        // Around the round-to-infinity threshold 1.797693134862315708...e308.
        texts.push_back(maker.near(179'769'313'486'231'500, 179'769'313'486'231'640, 291));
        texts.push_back(maker.near(17'976'931'348'623'150, 17'976'931'348'623'164, 292));
        // Around half the smallest subnormal, 2.4703282292062327208...e-324.
        texts.push_back(maker.near(247'032'822'920'623'200, 247'032'822'920'623'340, -341));
        // Around the smallest normal, 2.2250738585072014e-308, and through the subnormals.
        texts.push_back(maker.near(222'507'385'850'720'000, 222'507'385'850'730'000, -325));
        texts.push_back(maker.near(1, 999'999'999'999'999'999, maker.number(-342, -325)));
    }
    // Digits beyond the 18th are ignored, so this stays just below the threshold.
    texts.push_back({"1797693134862315708145274237317043567981E269", false, mpz_class("179769313486231570", 10), 291});
    expectAgreement(texts);
}

TEST(ParseAgreesWithExactReference, HalfwayBetweenBinary64sGoesToEven)
{
    TextMaker maker(0x7e5);
    std::vector<DecimalText> texts;
    for (int i = 0; i < 3000; ++i) {
        // 2^j + (2t + 1) * 2^(j - 53) lies halfway between two binary64s; below 10^18 for j <= 58.
        const int j = maker.number(53, 58);
        const long long spacing = 1LL << (j - 52);
        const long long t = std::uniform_int_distribution<long long>(0, (1LL << 52) - 1)(maker.random());
        const long long halfway = (1LL << j) + t * spacing + spacing / 2 + maker.number(-1, 1);
        texts.push_back({std::to_string(halfway), false, mpz_class(std::to_string(halfway), 10), 0});
    }
    expectAgreement(texts);
}

// 16 to 18 digits with an exponent near zero: too many digits for one exact binary64
// operation, too few for the reading to need the whole exponent range.
TEST(ParseAgreesWithExactReference, LongDigitsNearTheUnits)
{
    TextMaker maker(0x1019);
    std::vector<DecimalText> texts;
    for (int i = 0; i < 30'000; ++i) {
        const std::string digits = maker.digitsOf(maker.number(16, 18));
        const int scale = maker.number(-24, 30);
        DecimalText t{digits, false, mpz_class(digits, 10), scale};
        // The scale as an exponent, or below zero as a point among the digits.
        if (scale < 0 && -scale < static_cast<int>(digits.size()) && maker.chance(50)) {
            t.text.insert(digits.size() - static_cast<std::size_t>(-scale), ".");
        } else {
            t.text += "E" + std::to_string(scale);
        }
        texts.push_back(t);
    }
    expectAgreement(texts);
}

// Digits times a power of ten exactly halfway between two binary64s, and their
// neighbours one unit of the last digit away. Halfway is an odd number of 54 bits
// times a power of two: digits r * 2^j with the exponent s where r * 5^s is such an
// odd number, and digits h * 5^k * 2^j with k of them behind the point.
TEST(ParseAgreesWithExactReference, HalfwayNearTheUnitsGoesToEven)
{
    TextMaker maker(0x4a1f);
    // An odd r for which r * factor (odd) has 54 bits; the factor is at most 2^50.
    const auto oddCofactor = [&maker](const mpz_class& factor) {
        const mpz_class low = ((mpz_class(1) << 53) + factor - 1) / factor;
        const mpz_class high = ((mpz_class(1) << 54) - 1) / factor;
        const mpz_class span = high - low;
        mpz_class r = low + std::uniform_int_distribution<long>(0, span.get_si())(maker.random());
        if (r % 2 == 0) {
            r += r < high ? 1 : -1;
        }
        return r;
    };
    const mpz_class largestDigits("999999999999999999");
    std::vector<DecimalText> texts;
    for (int i = 0; i < 3000; ++i) {
        const int s = maker.number(0, 21); // 5^21 is the last power of five below 2^50
        mpz_class five;
        mpz_ui_pow_ui(five.get_mpz_t(), 5, static_cast<unsigned long>(s));
        const mpz_class digits = (oddCofactor(five) << static_cast<mp_bitcnt_t>(maker.number(0, 5))) + maker.number(-1, 1);
        if (digits <= largestDigits) {
            texts.push_back({digits.get_str() + "E" + std::to_string(s), false, digits, s});
        }
    }
    for (int i = 0; i < 3000; ++i) {
        const int k = maker.number(1, 2); // h * 5^3 is beyond 18 digits
        mpz_class five;
        mpz_ui_pow_ui(five.get_mpz_t(), 5, static_cast<unsigned long>(k));
        const mpz_class digits = (oddCofactor(1) * five << static_cast<mp_bitcnt_t>(maker.number(0, 2))) + maker.number(-1, 1);
        if (digits <= largestDigits) {
            std::string text = digits.get_str();
            text.insert(text.size() - static_cast<std::size_t>(k), ".");
            texts.push_back({text, false, digits, -k});
        }
    }
    expectAgreement(texts);
}

// Digits / 10^k a hair above or below a halfway point h * 2^-(d + k) (h odd, 54 bits):
// digits = (h * 5^k + offset) / 2^d, which h = -offset * 5^-k modulo 2^d makes whole.
// Above, the value must round up, though from k = 17 on its first 75 bits or more
// look exactly halfway; offsets of 1 and 3 give either neighbour the even digits.
TEST(ParseAgreesWithExactReference, AHairOffHalfwayNearTheUnits)
{
    TextMaker maker(0x5a1f);
    std::vector<DecimalText> texts;
    for (int k = 1; k <= 22; ++k) {
        mpz_class five;
        mpz_ui_pow_ui(five.get_mpz_t(), 5, static_cast<unsigned long>(k));
        for (int d = 1; d <= 64; ++d) {
            const mpz_class modulus = mpz_class(1) << static_cast<mp_bitcnt_t>(d);
            mpz_class inverse;
            mpz_invert(inverse.get_mpz_t(), five.get_mpz_t(), modulus.get_mpz_t());
            for (const int offset : {1, -1, 3, -3}) {
                // h = -offset * 5^-k (mod 2^d), then raised into [2^53, 2^54).
                mpz_class h = -offset * inverse % modulus;
                h += h < 0 ? modulus : mpz_class(0);
                h += ((mpz_class(1) << 53) - h + modulus - 1) / modulus * modulus;
                h += maker.number(0, 3) * modulus;
                const mpz_class digits = (h * five + offset) >> static_cast<mp_bitcnt_t>(d);
                if (h < (mpz_class(1) << 54) && digits > (mpz_class(1) << 53) &&
                    digits <= mpz_class("999999999999999999")) {
                    texts.push_back({digits.get_str() + "E-" + std::to_string(k), false, digits, -k});
                }
            }
        }
    }
    ASSERT_GT(texts.size(), 100U);
    expectAgreement(texts);
}

TEST(ParseAgreesWithStrtod, PlainDecimalTexts)
{
    TextMaker maker(0x57d);
    int failures = 0;
    std::string firstFailures;
    for (int i = 0; i < 20'000; ++i) {
        const std::string text = (maker.chance(30) ? "-" : "") + maker.digitsOf(maker.number(1, 18)) + "e" +
                                 std::to_string(maker.number(-320, 290));
        const double expected = std::strtod(text.c_str(), nullptr);
        const double got = NumberText::parse(text);
        if (got != expected && ++failures <= 10) {
            firstFailures += "\"" + text + "\": parse gave " + describe(got) + ", strtod " + describe(expected) + "\n";
        }
    }
    EXPECT_EQ(failures, 0) << firstFailures;
}

} // namespace
