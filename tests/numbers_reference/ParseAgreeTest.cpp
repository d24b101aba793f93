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
