#include "PlainForms.h"

#include <array>

namespace {

constexpr auto powersOfTen = [] {
    std::array<std::uint64_t, 20> powers{};
    std::uint64_t power = 1;
    for (auto& p : powers) {
        p = power;
        power *= 10;
    }
    return powers;
}();

constexpr std::uint64_t tenTo(int k) { return powersOfTen[static_cast<std::size_t>(k)]; }

int digitsIn(std::uint64_t value)
{
    int count = 0;
    while (count < static_cast<int>(powersOfTen.size()) && value >= tenTo(count)) {
        ++count;
    }
    return count;
}

// value / 10^drop, rounded half up.
std::uint64_t halfUpDrop(std::uint64_t value, int drop)
{
    if (drop > 17) {
        return 0; // value < 10^16 is below half of 10^17
    }
    const std::uint64_t unit = tenTo(drop);
    return value / unit + (value % unit * 2 >= unit ? 1 : 0);
}

// The first `keep` significant digits of d, rounded half up, as exactly `keep` digits
// (zeros appended); the exponent tells where the point stands.
Expansion64 keepDigits(const Expansion64& d, int keep)
{
    Expansion64 r = d;
    if (d.digitCount > keep) {
        r.digits = halfUpDrop(d.digits, d.digitCount - keep);
        r.exponent += d.digitCount - keep;
        if (r.digits == tenTo(keep)) {
            r.digits /= 10;
            ++r.exponent;
        }
    } else {
        r.digits *= tenTo(keep - d.digitCount);
        r.exponent -= keep - d.digitCount;
    }
    r.digitCount = keep;
    return r;
}

} // namespace

void FormText::addRepeated(char c, int count)
{
    for (int i = 0; i < count; ++i) {
        add(c);
    }
}

void FormText::addNumber(std::uint64_t value)
{
    if (value > 0) {
        addPadded(value, digitsIn(value));
    }
}

void FormText::addPadded(std::uint64_t value, int width)
{
    length_ += static_cast<std::size_t>(width);
    for (std::size_t i = length_; i > length_ - static_cast<std::size_t>(width); --i) {
        bytes_[i - 1] = static_cast<char>('0' + value % 10);
        value /= 10;
    }
}

void FormText::addPower(int power)
{
    add(power < 0 ? '-' : '+');
    const auto magnitude = static_cast<std::uint64_t>(power < 0 ? -power : power);
    addPadded(magnitude, magnitude < 100 ? 2 : 3);
}

FormText plainToText(const Expansion64& d)
{
    FormText text;
    if (d.digits == 0) {
        text.add(' ');
        text.add('0');
        return text;
    }
    // Seven significant digits, trailing zeros dropped.
    Expansion64 r = d.digitCount > 7 ? keepDigits(d, 7) : d;
    while (r.digits % 10 == 0) {
        r.digits /= 10;
        ++r.exponent;
    }
    const int n = digitsIn(r.digits);
    text.add(r.negative ? '-' : ' ');
    if (r.exponent >= -7 && r.exponent <= 7 && r.exponent + n <= 7) {
        // In units of 10^-7 every plain form is a whole number below 10^14.
        const std::uint64_t units = r.digits * tenTo(r.exponent + 7);
        text.addNumber(units / tenTo(7));
        std::uint64_t fraction = units % tenTo(7);
        int places = 7;
        for (; fraction > 0 && fraction % 10 == 0; fraction /= 10) {
            --places;
        }
        if (fraction > 0) {
            text.add('.');
            text.addPadded(fraction, places);
        }
        return text;
    }
    const std::uint64_t leading = r.digits / tenTo(n - 1);
    text.addPadded(leading, 1);
    if (n > 1) {
        text.add('.');
        text.addPadded(r.digits % tenTo(n - 1), n - 1);
    }
    text.add('E');
    text.addPower(r.exponent + n - 1);
    return text;
}

namespace {

// n integer places, m decimal places; fixed at compile time, which turns the
// divisions by 10^m into multiplications.
template <int n, int m>
FormText plainPicture(const Expansion64& d)
{
    FormText text;
    const int minus = d.negative ? 1 : 0;
    // Beyond n + 4 integer digits only the exponent form can follow; below that the
    // value in units of 10^-m stays under 10^19.
    if (d.digits == 0 || d.exponent + d.digitCount <= n + 4) {
        const int shift = d.exponent + m;
        const std::uint64_t units = shift >= 0 ? d.digits * tenTo(shift) : halfUpDrop(d.digits, -shift);
        const std::uint64_t whole = units / tenTo(m);
        const int wholeDigits = digitsIn(whole);
        const int width = minus + wholeDigits;
        if (width <= n) {
            const bool zero = wholeDigits == 0 && width < n;
            text.addRepeated(' ', n - width - (zero ? 1 : 0));
            if (minus == 1) {
                text.add('-');
            }
            text.addNumber(whole);
            if (zero) {
                text.add('0');
            }
            text.add('.');
            text.addPadded(units % tenTo(m), m);
            return text;
        }
        if (width <= n + 4) {
            text.add('%');
            if (minus == 1) {
                text.add('-');
            }
            text.addNumber(whole);
            text.add('.');
            text.addPadded(units % tenTo(m), m);
            return text;
        }
    }
    // "%", the sign place, n - 1 digits, ".", m digits, then the power of ten.
    const Expansion64 r = keepDigits(d, n - 1 + m);
    text.add('%');
    text.add(d.negative ? '-' : ' ');
    text.addPadded(r.digits / tenTo(m), n - 1);
    text.add('.');
    text.addPadded(r.digits % tenTo(m), m);
    text.add('E');
    text.addPower(r.exponent + m);
    return text;
}

} // namespace

FormText plainWidePicture(const Expansion64& d) { return plainPicture<10, 5>(d); }
FormText plainNarrowPicture(const Expansion64& d) { return plainPicture<7, 3>(d); }
