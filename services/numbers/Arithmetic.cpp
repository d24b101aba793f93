#include "NumberText.h"

#include "ErrorTrap.h"

#include <cmath>

namespace NumberText {

namespace {

// 2^128 - 2^103: from here on, rounding to binary32 would give infinity.
constexpr double singleOverflowThreshold = 3.4028235677973366e38;

} // namespace

float toSingle(double value)
{
    if (!(std::fabs(value) < singleOverflowThreshold)) {
        ErrorTrap::raise(FaultKind::overflow);
    }
    return static_cast<float>(value);
}

std::int16_t roundToInt(float x)
{
    const double rounded = std::nearbyint(static_cast<double>(x));
    if (rounded < -32768.0 || rounded > 32767.0) {
        ErrorTrap::raise(FaultKind::overflow);
    }
    return static_cast<std::int16_t>(rounded);
}

// Binary64 holds every sum, difference and product of two binary32 values exactly
// or with one rounding that the later rounding to binary32 cannot tell apart from
// the exact result, and their quotients likewise; none of them is infinite.
double add(float a, float b) { return static_cast<double>(a) + static_cast<double>(b); }
double subtract(float a, float b) { return static_cast<double>(a) - static_cast<double>(b); }
double multiply(float a, float b) { return static_cast<double>(a) * static_cast<double>(b); }

double divide(float a, float b)
{
    if (b == 0.0f) {
        ErrorTrap::raise(a == 0.0f ? FaultKind::overflow : FaultKind::divisionByZero);
    }
    return static_cast<double>(a) / static_cast<double>(b);
}

} // namespace NumberText
