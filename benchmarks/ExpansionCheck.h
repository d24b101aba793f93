#pragma once

#include "NumberText.h"
#include "PlainForms.h"

#include <gmp.h>

#include <cstdint>
#include <string>

// Decides exactly whether an expansion is the 16-digit rounding of a binary32 value:
// the value must lie within half a unit of the 16th digit of the expansion, which is
// checked in whole numbers scaled so that both sides are integers. One checker per
// thread: it keeps its scratch numbers between calls.
class ExpansionChecker {
public:
    ExpansionChecker();
    ~ExpansionChecker();
    ExpansionChecker(const ExpansionChecker&) = delete;
    ExpansionChecker& operator=(const ExpansionChecker&) = delete;

    // An empty problem when d is the expansion of x, which then comes back as
    // whole numbers; otherwise what is wrong with it. When x lies exactly halfway
    // between two 16-digit neighbours, either is accepted.
    struct Result {
        std::string problem;
        Expansion64 expansion;
        bool tie = false;
    };
    Result check(float x, const NumberText::DecimalDigits& d);

private:
    // Negative, zero or positive as |significand * 2^binaryExponent - widened * 10^scale|
    // is below, at or above half * 10^scale (half = 5, or 1/2 below a power of ten).
    int compareErrorWithHalf(std::uint32_t significand, int binaryExponent, std::uint64_t widened, int scale,
                             bool belowPowerOfTen);

    mpz_t valueSide_;
    mpz_t digitSide_;
    mpz_t halfUnit_;
};
