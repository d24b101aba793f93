/*
 * Checks the number formatting of NumberText against an exact reference over chosen and random
 * binary32 values. Each test builds a list of floats around one kind of difficulty, usually widens
 * it with neighbours and negatives, and passes it to a single comparison loop. For each value the
 * expansion is checked first; the expansion that matched then feeds the reference texts, so a
 * rounding error and a layout error are reported apart. Differences are collected as text, and a
 * test fails once with a count and the first few examples.
 */
#include "ExactNumbers.h"
#include "NumberText.h"
#include "ReferenceForms.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace {

// The place counts given to referencePicture below, 10 and 5, then 7 and 3, must match the # signs
// in these two pictures.
constexpr std::string_view widePicture = "##########.#####";
constexpr std::string_view narrowPicture = "#######.###";

std::string describe(float x)
{
    // Nine significant digits are enough to tell any two binary32 values apart, and the bit
    // pattern lets a failure be reproduced exactly.
    char text[64];
    static_cast<void>(std::snprintf(text, sizeof text, "bits 0x%08X (%.9g)", std::bit_cast<std::uint32_t>(x),
                                    static_cast<double>(x)));
    return text;
}

std::string quoted(const std::string& text) { return "'" + text + "'"; }

// Empty when expand, toText and both pictures agree with the exact reference for x;
// otherwise what differs.
std::string disagreement(float x)
{
    // More than one 16-digit rounding may be acceptable for a value, so the result has to equal
    // one of the list rather than a single answer.
    const std::vector<Expansion> roundings = sixteenDigitRoundings(x);
    const NumberText::DecimalDigits got = NumberText::expand(x);
    const Expansion expanded{got.sign == '-', std::string(got.digitText()), got.exponent};
    const auto match = std::find(roundings.begin(), roundings.end(), expanded);
    // The sign is tested on its own because the comparison with '-' above turns any other
    // character into "not negative".
    if (match == roundings.end() || (got.sign != '-' && got.sign != ' ')) {
        std::string expected = show(roundings.front());
        if (roundings.size() > 1) {
            expected += " or " + show(roundings.back());
        }
        return "expand gave " + show(expanded) + " with sign '" + got.sign + "', exact rounding is " + expected;
    }
    // The references start from the expansion that matched, so where two roundings are allowed the
    // texts are judged by the one actually chosen.
    const struct {
        const char* form;
        std::string got;
        std::string expected;
    } forms[] = {
        {"toText", NumberText::toText(x), referenceToText(*match)},
        {"wide picture", NumberText::pictureText(widePicture, x), referencePicture(*match, 10, 5)},
        {"narrow picture", NumberText::pictureText(narrowPicture, x), referencePicture(*match, 7, 3)},
    };
    for (const auto& f : forms) {
        if (f.got != f.expected) {
            return std::string(f.form) + " gave " + quoted(f.got) + ", expected " + quoted(f.expected) +
                   " (expansion " + show(*match) + ")";
        }
    }
    return {};
}

void expectAgreement(const std::vector<float>& values)
{
    int failures = 0;
    std::string firstFailures;
    for (const float x : values) {
        const std::string difference = disagreement(x);
        // The count goes up for every difference, while only the first ten are described, which
        // keeps the message readable when thousands of values fail.
        if (!difference.empty() && ++failures <= 10) {
            firstFailures += describe(x) + ": " + difference + "\n";
        }
    }
    EXPECT_EQ(failures, 0) << "of " << values.size() << " values; the first:\n" << firstFailures;
}

// Text beyond the binary32 range comes back as infinity, which withNeighbours removes later.
float nearestFloat(const std::string& text) { return std::strtof(text.c_str(), nullptr); }

// The values, their binary32 neighbours up to `steps` away, and all of those negated.
std::vector<float> withNeighbours(const std::vector<float>& values, int steps = 1)
{
    constexpr float infinity = std::numeric_limits<float>::infinity();
    std::vector<float> all;
    for (const float v : values) {
        float below = v;
        float above = v;
        all.push_back(v);
        for (int i = 0; i < steps; ++i) {
            below = std::nextafter(below, -infinity);
            above = std::nextafter(above, infinity);
            all.push_back(below);
            all.push_back(above);
        }
    }
    // The size is taken before the loop because the loop appends to the same vector.
    const std::size_t positives = all.size();
    for (std::size_t i = 0; i < positives; ++i) {
        all.push_back(-all[i]);
    }
    // Stepping up from the largest float reaches infinity, and so does negating that step. Neither
    // has a decimal expansion to compare.
    std::erase_if(all, [](float v) { return std::isinf(v); });
    return all;
}

TEST(TextFormsAgreeWithExactReference, PowersOfTenAndTheirNeighbours)
{
    std::vector<float> values;
    // 1e-45 still rounds to the smallest subnormal, and 1e38 lies below the largest float, so each
    // power gives a finite nonzero value.
    for (int k = -45; k <= 38; ++k) {
        values.push_back(nearestFloat("1e" + std::to_string(k)));
    }
    expectAgreement(withNeighbours(values));
}

TEST(TextFormsAgreeWithExactReference, EndsOfTheRange)
{
    std::vector<float> values = {0.0f, std::numeric_limits<float>::max(), std::numeric_limits<float>::min(),
                                 std::numeric_limits<float>::denorm_min(), std::bit_cast<float>(0x007FFFFFu)};
    for (std::uint32_t bits = 1; bits <= 64; ++bits) {
        values.push_back(std::bit_cast<float>(bits));
    }
    // One bit, then two adjacent bits, at each place of the fraction. At shift 22 the pair reaches
    // into the exponent field and gives 1.5 times the smallest normal number.
    for (int shift = 0; shift < 23; ++shift) {
        values.push_back(std::bit_cast<float>(1u << shift));
        values.push_back(std::bit_cast<float>((1u << shift) * 3u));
    }
    expectAgreement(withNeighbours(values));
}

// Values whose expansion stands exactly at, or next to, a half of the last shown place.
TEST(TextFormsAgreeWithExactReference, TiesAtTheShownPlaces)
{
    std::mt19937_64 random(0x7a11e5);
    std::vector<float> values;
    // Exact ties at the seventh digit: N / 2^k with eight significant digits, the last a 5.
    constexpr std::int64_t exactLimit = std::int64_t{1} << 24;
    // N / 2^k has the decimal digits of N * 5^k, so the bounds keep that product at eight digits.
    // For k = 1, N runs from 2,000,000 to 16,777,215, the largest N below 2^24. At k = 12 the
    // factor 5^k alone has nine digits.
    for (int k = 0; k <= 11; ++k) {
        const auto fivePower = static_cast<std::int64_t>(std::pow(5.0, k));
        const std::int64_t low = (10'000'000 + fivePower - 1) / fivePower;
        const std::int64_t high = std::min(99'999'999 / fivePower, exactLimit - 1);
        for (int i = 0; i < 200 && low <= high; ++i) {
            std::int64_t n = std::uniform_int_distribution<std::int64_t>(low, high)(random);
            if (k == 0) {
                n = n / 10 * 10 + 5;
            } else {
                // An odd N times a power of five ends in 5, which makes the eighth digit the tie.
                n |= 1;
            }
            // Setting the low bit can pass the upper bound: for k = 11 the range is 1 to 2, and 2
            // becomes 3.
            if (n <= high) {
                values.push_back(std::ldexp(static_cast<float>(n), -k));
            }
        }
    }
    // Exact ties at the third and fifth decimal: odd multiples of 2^-4 and 2^-6.
    for (const int places : {3, 5}) {
        // 1/16 = 0.0625 is a tie at the third decimal and 1/64 = 0.015625 one at the fifth. The
        // growing limit spreads the values over many magnitudes, and n stays below 2^23, so the
        // conversion to float is exact.
        for (int i = 0; i < 1000; ++i) {
            const std::int64_t below = std::int64_t{1} << (i % 23); // odd n below 2^(i % 23 + 1)
            const std::int64_t n = std::uniform_int_distribution<std::int64_t>(0, below - 1)(random) * 2 + 1;
            values.push_back(std::ldexp(static_cast<float>(n), -places - 1));
        }
    }
    // Near ties: the binary32 nearest to a.ddd5 or a.ddddd5, and to d.dddddd5 * 10^p.
    for (int i = 0; i < 2000; ++i) {
        const int places = i % 2 == 0 ? 3 : 5;
        // The shift spreads the whole part from seven digits down to 0 or 1.
        const long whole = std::uniform_int_distribution<long>(0, 9'999'999)(random) >> (i % 24);
        std::string decimals = std::to_string(std::uniform_int_distribution<long>(0, 99'999)(random));
        // The zeros must go in before the cut: 42 becomes "00042", and three places of it give
        // "000", so the text ends in ".0005".
        decimals.insert(decimals.begin(), 5 - decimals.size(), '0');
        decimals.resize(static_cast<std::size_t>(places));
        values.push_back(nearestFloat(std::to_string(whole) + "." + decimals + "5"));
        const long seven = std::uniform_int_distribution<long>(1'000'000, 9'999'999)(random);
        const int power = std::uniform_int_distribution<int>(-45, 38)(random);
        // Seven digits and a 5 make eight, so the exponent is lowered by 7 to put the point behind
        // the first. High powers can overflow to infinity and are dropped.
        values.push_back(nearestFloat(std::to_string(seven) + "5e" + std::to_string(power - 7)));
    }
    expectAgreement(withNeighbours(values));
}

TEST(TextFormsAgreeWithExactReference, NegativeValuesThatRoundToZero)
{
    std::vector<float> values;
    // 5e-6 is half of the wide picture's last place and 5e-4 half of the narrow one's. Just below
    // them the digits are all zero, yet the minus has to stay.
    for (const char* text : {"5e-6", "4.99999e-6", "5.00001e-6", "1e-6", "5e-4", "4.999e-4", "5.001e-4", "1e-20"}) {
        values.push_back(-nearestFloat(text));
    }
    values.push_back(-std::numeric_limits<float>::denorm_min());
    expectAgreement(withNeighbours(values, 3));
}

// Where the pictures change shape: a "0" before the point, a "%", the exponent form.
TEST(TextFormsAgreeWithExactReference, PictureShapeBoundaries)
{
    std::vector<float> values;
    // The runs of nines sit where rounding or one more digit changes the width; those near 1 test
    // whether a carry turns the "0" before the point into a "1".
    for (const char* text : {"9999999", "9999999.5", "99999999", "999999999", "9999999999", "99999999999",
                             "999999999999", "9999999999999", "99999999999999", "999999999999999", "0.9999995",
                             "0.99999995", "0.9995", "99999.999995", "999999.9995"}) {
        values.push_back(nearestFloat(text));
    }
    for (int k = 6; k <= 16; ++k) {
        values.push_back(nearestFloat("1e" + std::to_string(k)));
    }
    // Between 1e13 and 1e14 the wide picture goes from "%" to the exponent form.
    std::mt19937_64 random(0x5ca1e);
    // Positive floats sort in the same order as their bit patterns, so any pattern drawn between
    // these two is a value between 1e13 and 1e14. These have 14 integer digits, which is still "%"
    // when positive, but a minus makes the width 15 and forces the exponent form.
    const auto low = std::bit_cast<std::uint32_t>(1e13f);
    const auto high = std::bit_cast<std::uint32_t>(1e14f);
    for (int i = 0; i < 500; ++i) {
        values.push_back(std::bit_cast<float>(std::uniform_int_distribution<std::uint32_t>(low, high)(random)));
    }
    expectAgreement(withNeighbours(values, 3));
}

TEST(TextFormsAgreeWithExactReference, RandomBitPatterns)
{
    std::mt19937_64 random(20240607);
    std::vector<float> values;
    // The loop counts accepted values, not draws, so skipped patterns do not shrink the sample.
    // The sign bit is random too, which is why no negatives are added.
    while (values.size() < 200'000) {
        const auto bits = static_cast<std::uint32_t>(random());
        if ((bits & 0x7F800000u) != 0x7F800000u) { // no infinity or NaN
            values.push_back(std::bit_cast<float>(bits));
        }
    }
    expectAgreement(values);
}

} // namespace
