/*
 * Checks parse through tables of texts, one fixture for texts that give a value and one for texts
 * that fault. The value tables cover decimal and radix forms, the fault tables type marks and
 * range. Single tests add what a table shows poorly: the sign of zero, the limit on characters
 * examined, and arbitrary bytes.
 */
#include "FaultOf.h"
#include "NumberText.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace {

struct ParseCase {
    std::string text;
    double value;
};

// GoogleTest finds this by the type's namespace and prints the quoted text when a case fails.
std::ostream& operator<<(std::ostream& out, const ParseCase& c) { return out << '"' << c.text << '"'; }

class ParseValue : public testing::TestWithParam<ParseCase> {};

TEST_P(ParseValue, ReadsTheNumberAtTheFront)
{
    const ParseCase& c = GetParam();
    // No case expects this value, so a call that faults and leaves it untouched also fails the
    // comparison below.
    double value = -12345.0;
    EXPECT_EQ(faultOf([&] { value = NumberText::parse(c.text); }), std::nullopt);
    EXPECT_EQ(value, c.value);
}

// Reading stops at the first character that cannot continue the number, and a text with no number
// gives 0. Blanks, tabs and line ends inside the number are skipped, so "1 000" is 1000. An
// exponent letter without digits counts as no exponent. Too small a value becomes 0 without a
// fault, and zero digits stay 0 however large the exponent.
INSTANTIATE_TEST_SUITE_P(DecimalForm, ParseValue, testing::Values(
    ParseCase{"", 0}, ParseCase{"abc", 0}, ParseCase{"12abc", 12}, ParseCase{"3*4", 3},
    ParseCase{"1 000", 1000}, ParseCase{"- 5", -5}, ParseCase{" \t\n 7", 7}, ParseCase{"1\r2", 12},
    ParseCase{".5", 0.5}, ParseCase{"5.", 5}, ParseCase{"1.2.3", 1.2}, ParseCase{"1e3", 1000},
    ParseCase{"2D-1", 0.2}, ParseCase{"2d+1", 20}, ParseCase{"1E", 1}, ParseCase{"1E+", 1},
    ParseCase{"1,5", 1}, ParseCase{"+5", 5}, ParseCase{"--5", 0}, ParseCase{".", 0},
    ParseCase{"-", 0}, ParseCase{"007", 7}, ParseCase{"0.000123", 0.000123}, ParseCase{"1 2 . 5 e 1", 125},
    ParseCase{"1E-50", 1e-50}, ParseCase{"1E-400", 0}, ParseCase{"4E-324", 4.9406564584124654e-324},
    ParseCase{"1E308", 1e308}, ParseCase{"12%", 12}, ParseCase{"12 %", 12}, ParseCase{"10!", 10},
    ParseCase{"1.5#", 1.5}, ParseCase{"-32768%", -32768}, ParseCase{"2147483647&", 2147483647},
    ParseCase{"0E999999999999", 0}));

// Only the first 18 significant digits count; the rest still move the point.
INSTANTIATE_TEST_SUITE_P(SignificantDigits, ParseValue, testing::Values(
    ParseCase{"123456789012345678999", 123456789012345678000.0},
    ParseCase{"0.000123456789012345678999", 0.000123456789012345678},
    ParseCase{"1234567890123456789.99", 1234567890123456780.0},
    ParseCase{"9007199254740993", 9007199254740992.0},     // 2^53 + 1: the tie goes to even
    ParseCase{"9007199254740995", 9007199254740996.0},
    ParseCase{"0000000000000000000000000001", 1}));

// Plain texts are read in one pass where they can be; each case here sits at an edge
// of that shortcut and must read as the general rules say.
INSTANTIATE_TEST_SUITE_P(PlainDecimalEdges, ParseValue, testing::Values(
    ParseCase{"1E00001", 10}, ParseCase{"2.5E0000000003", 2500}, ParseCase{"1E5 3", 1e53},
    ParseCase{"1.5 5", 1.55}, ParseCase{"123.E1", 1230}, ParseCase{"+12.5", 12.5}, ParseCase{"-.5E1", -5},
    ParseCase{"1E22", 1e22}, ParseCase{"1E23", 1e23}, ParseCase{"3E-22", 3e-22}, ParseCase{"3E-23", 3e-23},
    ParseCase{"9007199254740992.5", 9007199254740992.0}, ParseCase{"+123456789012345678", 123456789012345678.0},
    ParseCase{"-1234567890123456789", -1234567890123456780.0},
    ParseCase{"0.0000000000000000000000000000012345", 1.2345e-30}, ParseCase{"12*3", 12},
    ParseCase{"7-", 7}));

// Without a mark, a value that fits 16 bits is read as signed 16-bit: &HFFFF is -1, but &H10000 is
// 65536. The & mark keeps &HFFFF at 65535. Blanks may come before the prefix but not after it, and
// a plain & means octal, so &18 stops at the 8 and gives 1.
INSTANTIATE_TEST_SUITE_P(RadixForm, ParseValue, testing::Values(
    ParseCase{"&HFF", 255}, ParseCase{"&hff", 255}, ParseCase{"&O17", 15}, ParseCase{"&17", 15},
    ParseCase{"&o17", 15}, ParseCase{"&HFFFF", -1}, ParseCase{"&H8000", -32768}, ParseCase{"&H7FFF", 32767},
    ParseCase{"&H10000", 65536}, ParseCase{"&HFFFFFFFF", -1}, ParseCase{"&HFFFF&", 65535},
    ParseCase{"&", 0}, ParseCase{"&H", 0}, ParseCase{"&O", 0}, ParseCase{"&H 10", 0},
    ParseCase{"  &H10", 16}, ParseCase{"&H-1", -1}, ParseCase{"&H+1F", 31}, ParseCase{"&18", 1},
    ParseCase{"&HFF%", 255}, ParseCase{"&HFFFF%", -1},
    ParseCase{"&H" + std::string(40, 'F'), -1}));

struct FaultCase {
    std::string text;
    FaultKind fault;
};

std::ostream& operator<<(std::ostream& out, const FaultCase& c) { return out << '"' << c.text << '"'; }

class ParseFault : public testing::TestWithParam<FaultCase> {};

TEST_P(ParseFault, Faults)
{
    EXPECT_EQ(faultOf([&] { NumberText::parse(GetParam().text); }), GetParam().fault);
}

// The % and & marks demand a plain whole number in the signed 16-bit or 32-bit range. A point or
// an exponent is refused even when the value is whole, as in "10.%" and "1E2%", and so is a mark
// with no digits before it.
INSTANTIATE_TEST_SUITE_P(TypeMarks, ParseFault, testing::Values(
    FaultCase{"2.5%", FaultKind::typeMismatch}, FaultCase{"40000%", FaultKind::typeMismatch},
    FaultCase{"%", FaultKind::typeMismatch}, FaultCase{"-%", FaultKind::typeMismatch},
    FaultCase{"10.%", FaultKind::typeMismatch}, FaultCase{"1E2%", FaultKind::typeMismatch},
    FaultCase{"32768%", FaultKind::typeMismatch}, FaultCase{"1.5&", FaultKind::typeMismatch},
    FaultCase{"2147483648&", FaultKind::typeMismatch}, FaultCase{"&H10000%", FaultKind::typeMismatch}));

// The limit applies to the final value: 1 with 200 zeros and E109 is 10^309, though neither part
// is out of range alone. The very long exponent must not wrap round into a small one.
INSTANTIATE_TEST_SUITE_P(Range, ParseFault, testing::Values(
    FaultCase{"1E309", FaultKind::overflow}, FaultCase{"-1E309", FaultKind::overflow},
    FaultCase{"1" + std::string(200, '0') + "E109", FaultKind::overflow},
    FaultCase{"17976931348623159E292", FaultKind::overflow},  // rounds to infinity
    FaultCase{"1E99999999999999999999", FaultKind::overflow}));

TEST(ParseTest, LargestBinary64StillParses)
{
    EXPECT_EQ(NumberText::parse("17976931348623157E292"), std::numeric_limits<double>::max());
}

TEST(ParseTest, NegativeZeroDigitsGiveNegativeZero)
{
    // -0.0 compares equal to 0.0, so only signbit can tell them apart. A minus sign with no digit
    // after it leaves a positive zero.
    EXPECT_TRUE(std::signbit(NumberText::parse("-0")));
    EXPECT_FALSE(std::signbit(NumberText::parse("-")));
}

TEST(ParseTest, LooksAtNoMoreThan255Characters)
{
    // The 1 and the first 254 zeros fill the 255 characters, which gives 10^254.
    EXPECT_EQ(NumberText::parse("1" + std::string(400, '0')), 1e254);
    const std::string padded = std::string(254, '0') + "12";
    // The 1 is the 255th character and the 2 is never read. The next case shows that leading
    // blanks do not use up the limit.
    EXPECT_EQ(NumberText::parse(padded), 1.0);
    EXPECT_EQ(NumberText::parse(std::string(10, ' ') + padded), 1.0);
    // The mark beyond the examined characters is never seen.
    EXPECT_EQ(faultOf([] { NumberText::parse(std::string(255, '1') + "%"); }), std::nullopt);
}

TEST(ParseTest, AnyBytesGiveAValueOrAFault)
{
    std::string bytes;
    for (int i = 0; i < 4096; ++i) {
        // 7919 is odd, so each run of 256 steps yields every byte value once.
        bytes += static_cast<char>(i * 7919 % 256);
    }
    for (std::size_t start = 0; start < bytes.size(); start += 13) {
        // Slices of up to 300 bytes also run past the 255-character limit.
        const std::string_view text = std::string_view(bytes).substr(start, 300);
        double value = 0;
        // On a fault value stays 0, so the finite check below judges only what parse returned.
        faultOf([&] { value = NumberText::parse(text); });
        EXPECT_TRUE(std::isfinite(value));
    }
    // The explicit length keeps the zero byte in the text, and the split literal stops "\034" from
    // being read as one octal escape.
    EXPECT_EQ(NumberText::parse(std::string_view("12\0" "34", 5)), 12.0);
    // The exponent lies beyond the examined characters, so 255 nines remain, of which the first 18
    // count.
    EXPECT_EQ(NumberText::parse(std::string(100000, '9') + "E-100000"), 0.0 + NumberText::parse("9.99999999999999999E254"));
}

} // namespace
