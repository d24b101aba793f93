/*
 * Checks the two decimal steps on their own: expand turns a float into at most sixteen significant
 * digits, and roundDigits shortens such digits to a given count. A value is its digits read as a
 * whole number times ten to the exponent, with trailing zeros removed. The helpers build that form
 * from text and print it back, so a case compares as one string.
 */
#include "NumberText.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <string>

namespace {

// The sign is a blank or '-', and text must fit the fixed digit array, since nothing checks its
// length here.
NumberText::DecimalDigits digits(char sign, std::string_view text, int exponent)
{
    NumberText::DecimalDigits d;
    d.sign = sign;
    d.digitCount = static_cast<int>(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        d.digits[i] = text[i];
    }
    d.exponent = exponent;
    return d;
}

std::string show(const NumberText::DecimalDigits& d)
{
    return std::string(1, d.sign) + std::string(d.digitText()) + "e" + std::to_string(d.exponent);
}

TEST(ExpandTest, SixteenDigitsOfTheExactValue)
{
    // Negative zero expands with a blank sign, unlike roundDigits, which keeps '-' on a value it
    // rounds to zero.
    const struct {
        float value;
        std::string expected;
    } cases[] = {
        {0.0f, " 0e0"},
        {-0.0f, " 0e0"},
        {1.0f, " 1e0"},
        {-3.0f, "-3e0"},
        {0.1f, " 1000000014901161e-16"},                     // 0.100000001490116119384765625
        {1.0f / 3.0f, " 3333333432674408e-16"},
        {1234.5678f, " 1234567749023438e-12"},             // 1234.5677490234375: an exact tie
        {16777216.0f, " 16777216e0"},
        {3.4028235e38f, " 3402823466385289e23"},           // ...2886 rounds up at the 16th digit
        {std::bit_cast<float>(std::uint32_t{1}), " 1401298464324817e-60"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(show(NumberText::expand(c.value)), c.expected) << c.value;
    }
}

TEST(RoundDigitsTest, HalfUpOnTheDecimalDigits)
{
    // Dropping digits raises the exponent by their count: 12345 cut to 4 digits drops the 5,
    // rounds 1234 up to 1235 and gives exponent 1. For 99995e-2 the carry makes 10000e-1, which is
    // stored as 1e3.
    const struct {
        NumberText::DecimalDigits in;
        int k;
        std::string expected;
    } cases[] = {
        {digits(' ', "12345", 0), 7, " 12345e0"},
        {digits(' ', "12345", 0), 4, " 1235e1"},
        {digits(' ', "12344", 0), 4, " 1234e1"},
        {digits(' ', "12995", 0), 4, " 13e3"},        // carries through nines, drops the zeros
        {digits(' ', "99995", -2), 4, " 1e3"},        // every kept digit was 9
        {digits('-', "5", -3), 0, "-1e-2"},           // k = 0 with the dropped digit 5
        {digits('-', "49", -3), 0, "-0e0"},           // k = 0 below half: zero, keeping the sign
        {digits(' ', "1000001", 0), 3, " 1e6"},
        {digits(' ', "0", 0), 0, " 0e0"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(show(NumberText::roundDigits(c.in, c.k)), c.expected) << show(c.in) << " to " << c.k;
    }
}

} // namespace
