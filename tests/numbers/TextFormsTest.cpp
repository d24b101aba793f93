/*
 * Checks the three ways a value becomes text: toText in its shortest form, pictureText through a
 * picture of # and a point, and fieldText through a picture of blanks between backslashes. Tables
 * compare exact strings, blanks included, since width and sign place are part of the result. Loops
 * then try pictures of 1 to 24 characters with the point or a stray character in each place. The
 * last tests settle which fault a refused picture raises.
 */
#include "FaultOf.h"
#include "NumberText.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <string>

namespace {

// Gives exact access to values such as the smallest subnormal, which is bit pattern 1.
float bitsToFloat(std::uint32_t bits) { return std::bit_cast<float>(bits); }

struct TextCase {
    float value;
    std::string text;
};

std::ostream& operator<<(std::ostream& out, const TextCase& c) { return out << c.value; }

class ToText : public testing::TestWithParam<TextCase> {};

TEST_P(ToText, RecordsSevenDigits) { EXPECT_EQ(NumberText::toText(GetParam().value), GetParam().text); }

// A positive number starts with a blank where '-' would stand, and no zero is written before the
// point. Plain form is kept while seven places on either side of the point suffice: .0000001 stays
// plain, but 1.5E-07 would need eight decimals. Likewise 12345678 has eight whole digits, so it is
// cut to seven and written with an exponent.
INSTANTIATE_TEST_SUITE_P(Table, ToText, testing::Values(
    TextCase{0.0f, " 0"}, TextCase{-0.0f, " 0"}, TextCase{12.5f, " 12.5"}, TextCase{-3.0f, "-3"},
    TextCase{0.5f, " .5"}, TextCase{-0.001f, "-.001"}, TextCase{0.1f, " .1"},
    TextCase{1.0f / 3.0f, " .3333333"}, TextCase{1234.5678f, " 1234.568"}, TextCase{1234567.0f, " 1234567"},
    TextCase{12345678.0f, " 1.234568E+07"}, TextCase{16777215.0f, " 1.677722E+07"},
    TextCase{10000000.0f, " 1E+07"}, TextCase{0.0000001f, " .0000001"}, TextCase{0.00000015f, " 1.5E-07"},
    TextCase{0.01234567f, " 1.234567E-02"}, TextCase{1e10f, " 1E+10"}, TextCase{1e-40f, " 9.999946E-41"}));

// The choice of form follows the rounded digits: 0.000001f is slightly below one millionth, yet at
// seven digits it becomes 1 and prints as .000001.
INSTANTIATE_TEST_SUITE_P(Boundaries, ToText, testing::Values(
    TextCase{1000000.0f, " 1000000"}, TextCase{9999999.0f, " 9999999"},
    TextCase{9999999.5f, " 1E+07"},                     // carries into an eighth digit
    TextCase{-12345678.0f, "-1.234568E+07"}, TextCase{0.000001f, " .000001"},
    TextCase{3.4028235e38f, " 3.402823E+38"}, TextCase{-3.4028235e38f, "-3.402823E+38"},
    TextCase{bitsToFloat(1), " 1.401298E-45"}, TextCase{36.0f, " 36"}, TextCase{456.0f, " 456"},
    TextCase{-1.234567e-20f, "-1.234567E-20"}));

// One value with its text in both pictures, so a single row shows where the narrow picture
// overflows and the wide one does not.
struct PictureCase {
    float value;
    std::string wide;   // "##########.#####"
    std::string narrow; // "#######.###"
};

std::ostream& operator<<(std::ostream& out, const PictureCase& c) { return out << c.value; }

class Pictures : public testing::TestWithParam<PictureCase> {};

TEST_P(Pictures, FillBothPictures)
{
    EXPECT_EQ(NumberText::pictureText("##########.#####", GetParam().value), GetParam().wide);
    EXPECT_EQ(NumberText::pictureText("#######.###", GetParam().value), GetParam().narrow);
}

// Values are right-aligned, and the sign takes one of the places before the point. When that part
// is too small, the text grows and starts with %: -9999999 needs eight places where the narrow
// picture has seven. Still larger values turn to an exponent, with one place kept for the sign:
// 1e13f is 9999999827968, which the narrow picture shows as 999999.983E+07. A negative value that
// rounds to zero keeps its '-'.
INSTANTIATE_TEST_SUITE_P(Table, Pictures, testing::Values(
    PictureCase{0.0f, "         0.00000", "      0.000"},
    PictureCase{-0.0f, "         0.00000", "      0.000"},
    PictureCase{0.5f, "         0.50000", "      0.500"},
    PictureCase{-0.5f, "        -0.50000", "     -0.500"},
    PictureCase{0.0625f, "         0.06250", "      0.063"},
    PictureCase{-0.0625f, "        -0.06250", "     -0.063"},
    PictureCase{12.5f, "        12.50000", "     12.500"},
    PictureCase{1234.5f, "      1234.50000", "   1234.500"},
    PictureCase{-1234.5f, "     -1234.50000", "  -1234.500"},
    PictureCase{1234.5678f, "      1234.56775", "   1234.568"},
    PictureCase{123456.7f, "    123456.70313", " 123456.703"},
    PictureCase{1.0f / 3.0f, "         0.33333", "      0.333"},
    PictureCase{0.000005f, "         0.00000", "      0.000"},
    PictureCase{0.0000051f, "         0.00001", "      0.000"},
    PictureCase{-0.000001f, "        -0.00000", "     -0.000"},
    PictureCase{9999999.0f, "   9999999.00000", "9999999.000"},
    PictureCase{-9999999.0f, "  -9999999.00000", "%-9999999.000"},
    PictureCase{16777215.0f, "  16777215.00000", "%16777215.000"},
    PictureCase{1e9f, "1000000000.00000", "%1000000000.000"},
    PictureCase{-1e9f, "%-1000000000.00000", "%-1000000000.000"},
    PictureCase{1e10f, "%10000000000.00000", "%10000000000.000"},
    PictureCase{1e13f, "%9999999827968.00000", "% 999999.983E+07"},
    PictureCase{1e14f, "% 100000000.37683E+06", "% 100000.000E+09"},
    PictureCase{-1e20f, "%-100000002.00409E+12", "%-100000.002E+15"},
    PictureCase{3.4e38f, "% 339999995.21444E+30", "% 339999.995E+33"}));

// Just below, at and above the places where the picture changes shape.
INSTANTIATE_TEST_SUITE_P(Boundaries, Pictures, testing::Values(
    PictureCase{0.9999996f, "         1.00000", "      1.000"},      // carries into the integer part
    PictureCase{-0.0004f, "        -0.00040", "     -0.000"},
    PictureCase{9999999.5f, "  10000000.00000", "%10000000.000"},
    PictureCase{99999992.0f, "  99999992.00000", "%99999992.000"},
    PictureCase{100000000.0f, " 100000000.00000", "%100000000.000"},
    PictureCase{-999999936.0f, "-999999936.00000", "%-999999936.000"},
    PictureCase{99999997952.0f, "%99999997952.00000", "%99999997952.000"},
    PictureCase{bitsToFloat(1), "         0.00000", "      0.000"},
    PictureCase{-bitsToFloat(1), "        -0.00000", "     -0.000"}));

TEST(PictureTest, AnyDigitPicture)
{
    // Decimal halves round up, not to even: 2.25 gives 2.3 here, and 2.5 gives 3 in the next case.
    EXPECT_EQ(NumberText::pictureText("#.#", 2.25f), "2.3");
    EXPECT_EQ(NumberText::pictureText("###", 2.5f), "  3");
    EXPECT_EQ(NumberText::pictureText("###.", -7.0f), " -7.");
    // With no place before the point the leading zero is left out, without a % mark.
    EXPECT_EQ(NumberText::pictureText(".##", 0.125f), ".13");
    // The only place before the point goes to the sign, so the zero gives way.
    EXPECT_EQ(NumberText::pictureText("#.##", -0.5f), "-.50");
    EXPECT_EQ(NumberText::pictureText("##.##", 12345.0f), "%12345.00");
    // Six whole digits are still written out in this picture; the seven of the next case switch it
    // to an exponent, leaving one place for the sign and one for a digit.
    EXPECT_EQ(NumberText::pictureText("##.##", 123456.0f), "%123456.00");
    EXPECT_EQ(NumberText::pictureText("##.##", -1234567.0f), "%-1.23E+06");
    // 12 + 1 + 11 makes 24 characters, the widest picture accepted; one more # is refused in a
    // later test.
    EXPECT_EQ(NumberText::pictureText(std::string(12, '#') + "." + std::string(11, '#'), 1.5f),
              std::string(11, ' ') + "1.50000000000");
}

// The picture is read several characters at a time, so every width and every place of
// the point is read here once, with a value whose text the rule gives at a glance.
TEST(PictureTest, ReadsEveryWidthAndPlaceOfThePoint)
{
    for (int width = 1; width <= 24; ++width) {
        // A point of -1 stands for a picture without one; n and m count the # before and after the
        // point.
        for (int point = -1; point < width; ++point) {
            std::string picture(static_cast<std::size_t>(width), '#');
            int n = width;
            int m = 0;
            if (point >= 0) {
                picture[static_cast<std::size_t>(point)] = '.';
                n = point;
                m = width - point - 1;
            }
            if (n + m == 0) {
                continue; // "." alone is no digit picture
            }
            const std::string decimals = point >= 0 ? "." + std::string(static_cast<std::size_t>(m), '0') : "";
            // With no place before the point the 7 cannot fit, so the text starts with %.
            // Otherwise n - 1 blanks put the 7 in the last place before the point.
            const std::string expected = n == 0 ? "%7" + decimals : std::string(static_cast<std::size_t>(n - 1), ' ') + "7" + decimals;
            EXPECT_EQ(NumberText::pictureText(picture, 7.0f), expected) << picture;
        }
    }
}

TEST(PictureTest, RefusesAStrayCharacterAnywhere)
{
    for (int width = 1; width <= 24; ++width) {
        for (int place = 0; place < width; ++place) {
            // The last two strays differ from # and the point only in the top bit, so a comparison
            // that drops that bit would let them through.
            for (const char stray : {'x', ' ', '\0', ',', static_cast<char>('#' + 0x80), static_cast<char>('.' + 0x80)}) {
                std::string picture(static_cast<std::size_t>(width), '#');
                picture[static_cast<std::size_t>(place)] = stray;
                EXPECT_EQ(faultOf([&] { NumberText::pictureText(picture, 1.0f); }), FaultKind::illegalFunctionCall)
                    << width << " wide, stray " << static_cast<int>(stray) << " at " << place;
            }
        }
    }
    // A second point, as far from the first as the picture allows.
    EXPECT_EQ(faultOf([] { NumberText::pictureText("." + std::string(22, '#') + ".", 1.0f); }),
              FaultKind::illegalFunctionCall);
    // The points are the eighth and ninth characters, so a reader taking eight at a time would
    // meet them in different groups and must still count two.
    EXPECT_EQ(faultOf([] { NumberText::pictureText("#######..#######", 1.0f); }), FaultKind::illegalFunctionCall);
    // A text picture wider than a few characters is still told from a digit picture.
    EXPECT_EQ(faultOf([] { NumberText::pictureText("\\         \\", 1.0f); }), FaultKind::typeMismatch);
    // At 24 characters this is a well-formed text picture, so the complaint is about the kind of
    // value and not about the picture.
    EXPECT_EQ(faultOf([] { NumberText::pictureText("\\" + std::string(22, ' ') + "\\", 1.0f); }), FaultKind::typeMismatch);
}

// A malformed picture raises illegalFunctionCall; a well-formed one given the wrong kind of value
// raises typeMismatch. That holds for pictureText and fieldText alike.
TEST(PictureTest, RefusesPicturesItCannotFill)
{
    const std::string tooWide = std::string(13, '#') + "." + std::string(11, '#');
    EXPECT_EQ(faultOf([&] { NumberText::pictureText(tooWide, 1.0f); }), FaultKind::illegalFunctionCall);
    EXPECT_EQ(faultOf([] { NumberText::pictureText("", 1.0f); }), FaultKind::illegalFunctionCall);
    EXPECT_EQ(faultOf([] { NumberText::pictureText("abc", 1.0f); }), FaultKind::illegalFunctionCall);
    EXPECT_EQ(faultOf([] { NumberText::pictureText(".", 1.0f); }), FaultKind::illegalFunctionCall);
    EXPECT_EQ(faultOf([] { NumberText::pictureText("#.#.#", 1.0f); }), FaultKind::illegalFunctionCall);
    EXPECT_EQ(faultOf([] { NumberText::pictureText("\\   \\", 1.0f); }), FaultKind::typeMismatch);
    EXPECT_EQ(faultOf([] { NumberText::fieldText("##.##", "abc"); }), FaultKind::typeMismatch);
    EXPECT_EQ(faultOf([] { NumberText::fieldText("\\ x \\", "abc"); }), FaultKind::illegalFunctionCall);
}

TEST(FieldTest, PadsOrCutsToTheWidth)
{
    // The field is as wide as the whole picture: nine blanks and both backslashes make 11. Short
    // text is padded on the right and long text loses its end.
    const std::string picture = "\\         \\";
    EXPECT_EQ(NumberText::fieldText(picture, "abc"), "abc        ");
    EXPECT_EQ(NumberText::fieldText(picture, "123456789012345"), "12345678901");
    EXPECT_EQ(NumberText::fieldText(picture, ""), std::string(11, ' '));
    EXPECT_EQ(NumberText::fieldText("\\\\", "abc"), "ab");
}

} // namespace
