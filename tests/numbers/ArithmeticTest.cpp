/*
 * Checks how wide results are narrowed to single precision and which fault each bad case raises.
 * The arithmetic functions hand back an unrounded wide value, and toSingle then does the rounding
 * and the range check, so most cases chain the two. Division by zero faults inside divide itself,
 * before toSingle is reached. A pseudo-random sample then compares the same chain with the
 * machine's own float operations.
 */
#include "FaultOf.h"
#include "NumberText.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

namespace {

constexpr float largest = std::numeric_limits<float>::max();

TEST(ToSingleTest, RoundsToNearestAndFaultsWhereInfinityWouldBe)
{
    EXPECT_EQ(NumberText::toSingle(NumberText::parse("3.4028235E38")), largest);
    EXPECT_EQ(faultOf([] { NumberText::toSingle(NumberText::parse("3.4028236E38")); }), FaultKind::overflow);
    EXPECT_EQ(NumberText::toSingle(3.4028235677973362e38), largest);  // just below the threshold
    // The halfway point between the largest float and 2^128 is 2^128 - 2^103. A value there would
    // tie to infinity, so it already faults, while the double just below it still rounds down to
    // the largest.
    EXPECT_EQ(faultOf([] { NumberText::toSingle(3.4028235677973366e38); }), FaultKind::overflow);
    EXPECT_EQ(faultOf([] { NumberText::toSingle(-1e39); }), FaultKind::overflow);
    EXPECT_EQ(NumberText::toSingle(NumberText::parse("1E-50")), 0.0f);
    EXPECT_EQ(NumberText::toSingle(1e-40), std::bit_cast<float>(std::uint32_t{71362}));  // a subnormal
    EXPECT_EQ(NumberText::toSingle(0.1), 0.1f);
    // 2^24 + 1 lies halfway between 16777216 and 16777218, and 2^24 + 3 between 16777218 and
    // 16777220; the neighbour with the even significand wins each time.
    EXPECT_EQ(NumberText::toSingle(16777217.0), 16777216.0f);  // tie to even
    EXPECT_EQ(NumberText::toSingle(16777219.0), 16777220.0f);
}

TEST(ArithmeticTest, OperationsStoreTheCorrectlyRoundedValue)
{
    EXPECT_EQ(NumberText::toSingle(NumberText::multiply(12.0f, 3.0f)), 36.0f);
    EXPECT_EQ(NumberText::toSingle(NumberText::divide(1.0f, 3.0f)), 1.0f / 3.0f);
    EXPECT_EQ(NumberText::toSingle(NumberText::divide(1.0f, 3.0f)), 0.3333333432674408f);
    EXPECT_EQ(NumberText::toSingle(NumberText::add(16777216.0f, 1.0f)), 16777216.0f);
    EXPECT_EQ(NumberText::toSingle(NumberText::subtract(0.1f, 0.1f)), 0.0f);
    EXPECT_EQ(NumberText::toSingle(NumberText::multiply(1e-30f, 1e-30f)), 0.0f);
    EXPECT_EQ(faultOf([] { NumberText::toSingle(NumberText::multiply(1e30f, 1e30f)); }), FaultKind::overflow);
    EXPECT_EQ(faultOf([] { NumberText::toSingle(NumberText::add(largest, largest)); }), FaultKind::overflow);
    EXPECT_EQ(faultOf([] { NumberText::divide(5.0f, 0.0f); }), FaultKind::divisionByZero);
    EXPECT_EQ(faultOf([] { NumberText::divide(-5.0f, -0.0f); }), FaultKind::divisionByZero);
    // Zero over zero is told apart from a nonzero number over zero: it reports overflow.
    EXPECT_EQ(faultOf([] { NumberText::divide(0.0f, 0.0f); }), FaultKind::overflow);
    EXPECT_EQ(faultOf([] { NumberText::toSingle(NumberText::divide(largest, 0.5f)); }), FaultKind::overflow);
}

TEST(ArithmeticTest, MatchesSinglePrecisionHardwareOnASample)
{
    // On IEEE hardware the float operations are correctly rounded; so must ours be.
    std::uint32_t state = 12345;
    const auto next = [&state] {
        state = state * 1664525u + 1013904223u;
        // Keeps the sign and fraction bits and forces the exponent field into 1 to 254, so no
        // zero, subnormal, infinity or NaN comes out and divide never sees a zero divisor.
        return std::bit_cast<float>((state & 0x807fffffu) | (((state >> 23) % 254u + 1u) << 23));
    };
    const auto expectSame = [](double wide, float hardware) {
        // Both operands are finite and the divisor is nonzero, so an infinite hardware result can
        // only mean overflow.
        if (std::isinf(hardware)) {
            EXPECT_EQ(faultOf([wide] { NumberText::toSingle(wide); }), FaultKind::overflow);
        } else {
            EXPECT_EQ(NumberText::toSingle(wide), hardware);
        }
    };
    for (int i = 0; i < 100000; ++i) {
        const float a = next();
        const float b = next();
        expectSame(NumberText::add(a, b), a + b);
        expectSame(NumberText::subtract(a, b), a - b);
        expectSame(NumberText::multiply(a, b), a * b);
        expectSame(NumberText::divide(a, b), a / b);
    }
}

TEST(RoundToIntTest, TiesToEvenWithinSixteenBits)
{
    const struct {
        float value;
        int expected;
    } cases[] = {{2.5f, 2}, {3.5f, 4}, {-2.5f, -2}, {-32768.4f, -32768}, {32767.4f, 32767}, {0.5f, 0}, {-0.0f, 0}};
    for (const auto& c : cases) {
        EXPECT_EQ(NumberText::roundToInt(c.value), c.expected) << c.value;
    }
    // The tie goes to the even 32768, one past the 16-bit range, whereas 32767.4 above still
    // rounds back into it.
    EXPECT_EQ(faultOf([] { NumberText::roundToInt(32767.5f); }), FaultKind::overflow);
    EXPECT_EQ(faultOf([] { NumberText::roundToInt(-32768.6f); }), FaultKind::overflow);
    EXPECT_EQ(faultOf([] { NumberText::roundToInt(largest); }), FaultKind::overflow);
}

} // namespace
