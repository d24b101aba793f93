#pragma once

#include <gmpxx.h>

#include <string>
#include <vector>

// Exact values worked out with rational arithmetic, as the yardstick for the number
// services: nothing here shares code or method with them.

// A decimal value written as the number services write it: the digits read as a
// whole number, times ten to the exponent; zero is "0" with no sign.
struct Expansion {
    bool negative = false;
    std::string digits = "0";
    int exponent = 0;

    friend bool operator==(const Expansion&, const Expansion&) = default;
};

std::string show(const Expansion& d);

mpz_class powerOfTen(int k);

// The exact value of |x|.
mpq_class exactMagnitude(float x);

// The exact value of x rounded to 16 significant digits, trailing zeros removed:
// one expansion, or both neighbours when the exact value lies halfway between them.
std::vector<Expansion> sixteenDigitRoundings(float x);

// digits * 10^exponent rounded to the nearest binary64, ties to even.
struct Binary64Rounding {
    bool overflows = false; // the rounding would be infinite
    double magnitude = 0.0;
};
Binary64Rounding nearestBinary64(const mpz_class& digits, int exponent);
