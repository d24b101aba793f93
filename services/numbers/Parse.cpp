#include "NumberText.h"

#include "DigitWords.h"
#include "ErrorTrap.h"

#include <array>
#include <charconv>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

namespace NumberText {

namespace {

constexpr std::size_t maxExaminedChars = 255;
constexpr int maxSignificantDigits = 18;
// Far beyond any binary64 exponent, small enough that sums of it cannot overflow an int.
constexpr int exponentLimit = 100000;

// std::from_chars for a binary64 where the library has it; older libc++ (the web
// build's) lacks it, and strtod, correctly rounded there too, stands in: a value
// beyond the range of binary64 is out of range either way, a subnormal is not.
std::from_chars_result readDouble(const char* first, const char* last, double& value)
{
#if defined(__cpp_lib_to_chars) && __cpp_lib_to_chars >= 201611L
    return std::from_chars(first, last, value);
#else
    const std::string text(first, last);
    char* end = nullptr;
    errno = 0;
    const double read = std::strtod(text.c_str(), &end);
    const char* ptr = first + (end - text.c_str());
    if (end == text.c_str()) {
        return {first, std::errc::invalid_argument};
    }
    if (errno == ERANGE && (std::isinf(read) || read == 0.0)) {
        return {ptr, std::errc::result_out_of_range};
    }
    value = read;
    return {ptr, std::errc{}};
#endif
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isOctalDigit(char c) { return c >= '0' && c <= '7'; }
char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

int hexDigitValue(char c)
{
    if (isDigit(c)) {
        return c - '0';
    }
    const char u = upper(c);
    return u >= 'A' && u <= 'F' ? u - 'A' + 10 : -1;
}

// Reads the decimal form, in which blanks, tabs, line feeds and carriage returns
// are invisible wherever they stand.
struct DecimalReader {
    std::string_view text;
    std::size_t position = 0;

    // The next visible character, or NUL at the end.
    char peek()
    {
        while (position < text.size() && isInvisible(text[position])) {
            ++position;
        }
        return position < text.size() ? text[position] : '\0';
    }
    void take() { ++position; }
    bool takeIf(char wanted)
    {
        if (upper(peek()) != wanted) {
            return false;
        }
        take();
        return true;
    }
    static bool isInvisible(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
};

// The type mark right after a number: "!" and "#" always fit; "%" and "&" only a whole
// number written without point or exponent and within the 16- or 32-bit range.
void checkTypeMark(char mark, bool writtenAsInteger, double value)
{
    if (mark == '%' && !(writtenAsInteger && value >= -32768.0 && value <= 32767.0)) {
        ErrorTrap::raise(FaultKind::typeMismatch);
    }
    if (mark == '&' && !(writtenAsInteger && value >= -2147483648.0 && value <= 2147483647.0)) {
        ErrorTrap::raise(FaultKind::typeMismatch);
    }
}

// 10^0 to 10^22, every one exact in binary64.
constexpr std::array<double, 23> exactPowersOfTen = [] {
    std::array<double, 23> powers{};
    double power = 1.0;
    for (double& p : powers) {
        p = power;
        power *= 10.0;
    }
    return powers;
}();

__extension__ typedef unsigned __int128 Wide; // a GCC and Clang extension, kept quiet under -Wpedantic

// 5^0 to 5^27, the powers of five below 2^64.
constexpr int largestWholeScale = 27;
constexpr auto fivePowers = [] {
    std::array<std::uint64_t, largestWholeScale + 1> powers{};
    std::uint64_t power = 1;
    for (std::uint64_t& p : powers) {
        p = power;
        power *= 5;
    }
    return powers;
}();

// 2^power, exactly, for a power within the normal range.
// __builtin_bit_cast: std::bit_cast is missing from older libc++ (the web build's).
double twoToThe(int power) { return __builtin_bit_cast(double, static_cast<std::uint64_t>(1023 + power) << 52); }

// mantissa * 10^scale for a mantissa below 10^18 and a scale from 0 to 27, the nearest
// binary64. mantissa * 5^scale is exact in 128 bits and rounds once as it becomes a
// binary64 (the conversion rounds to nearest, ties to even); 2^scale then moves it
// without rounding.
double scaledUp(std::uint64_t mantissa, int scale)
{
    const Wide exact = Wide{mantissa} * fivePowers[static_cast<std::size_t>(scale)];
    return static_cast<double>(exact) * twoToThe(scale);
}

// mantissa / 10^k for a mantissa from 2^53 to 10^18 and k from 1 to 22, the nearest
// binary64. The mantissa moved to the top of 128 bits and divided by 5^k leaves a
// quotient of more than 75 bits; a remainder is kept as a sticky last bit, far below
// where binary64 rounds, so the conversion rounds as the exact quotient would.
// 2^-(shift + k) then moves it without rounding.
double scaledDown(std::uint64_t mantissa, int k)
{
    const int shift = std::countl_zero(mantissa) + 64;
    const Wide numerator = Wide{mantissa} << shift;
    const std::uint64_t divisor = fivePowers[static_cast<std::size_t>(k)];
    const Wide quotient = numerator / divisor;
    const bool inexact = quotient * divisor != numerator;
    return static_cast<double>(quotient | Wide{inexact}) * twoToThe(-(shift + k));
}

bool endsPlainNumber(char c)
{
    // What could carry the number on, or be skipped to carry it on, is left to the
    // general reader: digits, blanks, a second point, an exponent letter.
    return !(isDigit(c) || DecimalReader::isInvisible(c) || c == '.' || upper(c) == 'E' || upper(c) == 'D');
}

// The text a user mostly types, a plain decimal ("-12.5", "3E8") of at most 18
// significant digits that no blank interrupts, read in one pass. Its value is the
// same as the general reader's: the nearest binary64 of the same decimal value.
// Empty for every other text, which the general reader takes.
std::optional<double> parsePlainDecimal(std::string_view text)
{
    const char* p = text.data();
    const char* const end = p + text.size();
    bool negative = false;
    if (p < end && (*p == '-' || *p == '+')) {
        negative = *p == '-';
        ++p;
    }
    const char* const numberStart = p;
    // The digits as one whole number; leading zeros are not significant. More than 18
    // significant digits wrap the number around, but such a text goes to the general
    // reader anyway.
    std::uint64_t mantissa = 0;
    const auto skipZeros = [&] {
        while (p < end && *p == '0') {
            ++p;
        }
    };
    const auto readDigits = [&] {
        const char* const first = p;
        while (end - p >= 8) {
            std::uint64_t word = 0;
            std::memcpy(&word, p, sizeof word);
            const std::uint64_t values = word ^ DigitWords::asciiZeros;
            if (((values | (values + 0x0606'0606'0606'0606)) & 0xF0F0'F0F0'F0F0'F0F0) != 0) {
                break;
            }
            mantissa = mantissa * 100'000'000 + DigitWords::valueOf(values);
            p += 8;
        }
        for (; p < end && isDigit(*p); ++p) {
            mantissa = mantissa * 10 + static_cast<std::uint64_t>(*p - '0');
        }
        return p - first;
    };
    skipZeros();
    std::ptrdiff_t significantDigits = readDigits();
    bool anyDigit = p != numberStart;
    bool seenPoint = false;
    int scale = 0;
    if (p < end && *p == '.') {
        ++p;
        seenPoint = true;
        const char* const fractionStart = p;
        if (significantDigits == 0) {
            skipZeros();
        }
        significantDigits += readDigits();
        anyDigit = anyDigit || p != fractionStart;
        scale = -static_cast<int>(p - fractionStart);
    }
    if (!anyDigit || significantDigits > maxSignificantDigits) {
        return std::nullopt;
    }
    bool seenExponent = false;
    if (p < end && (*p == 'e' || *p == 'E')) {
        ++p;
        seenExponent = true;
        bool exponentNegative = false;
        if (p < end && (*p == '-' || *p == '+')) {
            exponentNegative = *p == '-';
            ++p;
        }
        const char* const digitsStart = p;
        int exponent = 0;
        for (; p < end && isDigit(*p) && p - digitsStart < 4; ++p) {
            exponent = exponent * 10 + (*p - '0');
        }
        if (p == digitsStart) {
            return std::nullopt;
        }
        scale += exponentNegative ? -exponent : exponent;
    }
    const char next = p < end ? *p : '\0';
    if (!endsPlainNumber(next)) {
        return std::nullopt;
    }
    double value = 0.0;
    if (mantissa <= (std::uint64_t{1} << 53) && scale >= -22 && scale <= 22) {
        // Both operands exact, so one multiplication or division rounds once: the
        // nearest binary64.
        const auto whole = static_cast<double>(mantissa);
        value = scale >= 0 ? whole * exactPowersOfTen[static_cast<std::size_t>(scale)]
                           : whole / exactPowersOfTen[static_cast<std::size_t>(-scale)];
    } else if (scale >= 0 && scale <= largestWholeScale) {
        value = scaledUp(mantissa, scale);
    } else if (scale < 0 && scale >= -22) {
        value = scaledDown(mantissa, -scale);
    } else {
        // from_chars reads the same decimal from the text itself; a value beyond the
        // range of binary64 is the general reader's to fault or to make zero.
        const auto read = readDouble(numberStart, p, value);
        if (read.ec != std::errc{} || read.ptr != p) {
            return std::nullopt;
        }
    }
    if (negative) {
        value = -value;
    }
    checkTypeMark(next, !seenPoint && !seenExponent, value);
    return value;
}

double parseDecimal(std::string_view text)
{
    DecimalReader reader{text};
    // Optional sign.
    bool negative = false;
    if (reader.takeIf('-')) {
        negative = true;
    } else {
        reader.takeIf('+');
    }
    // Digits with at most one point; only the first 18 significant ones are kept.
    char digits[maxSignificantDigits + 16]; // the kept digits, then "e" and the scale
    int keptDigits = 0;
    int pointShift = 0;
    bool anyDigit = false;
    bool seenPoint = false;
    for (;;) {
        const char c = reader.peek();
        if (c == '.' && !seenPoint) {
            seenPoint = true;
        } else if (isDigit(c)) {
            anyDigit = true;
            const bool leadingZero = c == '0' && keptDigits == 0;
            if (leadingZero) {
                pointShift -= seenPoint ? 1 : 0;
            } else if (keptDigits < maxSignificantDigits) {
                digits[keptDigits++] = c;
                pointShift -= seenPoint ? 1 : 0;
            } else if (!seenPoint && pointShift < exponentLimit) {
                ++pointShift;
            }
        } else {
            break;
        }
        reader.take();
    }
    // Optional exponent; the letter and its sign count even without digits.
    bool seenExponent = false;
    int exponent = 0;
    if (reader.takeIf('E') || reader.takeIf('D')) {
        seenExponent = true;
        bool exponentNegative = false;
        if (reader.takeIf('-')) {
            exponentNegative = true;
        } else {
            reader.takeIf('+');
        }
        while (isDigit(reader.peek())) {
            if (exponent < exponentLimit) {
                exponent = exponent * 10 + (reader.peek() - '0');
            }
            reader.take();
        }
        exponent = exponentNegative ? -exponent : exponent;
    }
    // The value, rounded to the nearest binary64.
    double value = 0.0;
    if (keptDigits > 0) {
        const int scale = pointShift + exponent;
        digits[keptDigits] = 'e';
        const char* end = std::to_chars(digits + keptDigits + 1, std::end(digits), scale).ptr;
        if (readDouble(digits, end, value).ec == std::errc::result_out_of_range) {
            // Beyond the largest binary64 faults; below the smallest subnormal is zero.
            if (scale + keptDigits > 0) {
                ErrorTrap::raise(FaultKind::overflow);
            }
            value = 0.0;
        }
    }
    if (anyDigit && negative) {
        value = -value;
    }
    // Type mark, after any blanks.
    checkTypeMark(reader.peek(), anyDigit && !seenPoint && !seenExponent, value);
    return value;
}

double parseRadix(std::string_view text)
{
    // "&H" hexadecimal, "&O" octal, or "&" with octal digits from the next character on.
    const char kind = text.size() > 1 ? upper(text[1]) : '\0';
    const bool hexadecimal = kind == 'H';
    const std::size_t prefixLength = (kind == 'H' || kind == 'O') ? 2 : 1;
    const std::string_view digits = text.substr(prefixLength, maxExaminedChars);
    std::size_t position = 0;
    bool negative = false;
    if (position < digits.size() && (digits[position] == '+' || digits[position] == '-')) {
        negative = digits[position] == '-';
        ++position;
    }
    std::uint32_t number = 0;
    for (; position < digits.size(); ++position) {
        const int digit = hexadecimal ? hexDigitValue(digits[position])
                                      : (isOctalDigit(digits[position]) ? digits[position] - '0' : -1);
        if (digit < 0) {
            break;
        }
        // Digits beyond 32 bits wrap around: only the low 32 bits are kept.
        number = number * (hexadecimal ? 16u : 8u) + static_cast<std::uint32_t>(digit);
    }
    if (negative) {
        number = ~number + 1u;
    }
    // A 16-bit number unless "&" follows or the upper half is in use.
    const char mark = position < digits.size() ? digits[position] : '\0';
    double value = 0.0;
    if (mark != '&' && (number >> 16) == 0) {
        value = static_cast<std::int16_t>(static_cast<std::uint16_t>(number));
    } else {
        value = static_cast<std::int32_t>(number);
    }
    // Type mark, right after the digits.
    checkTypeMark(mark, true, value);
    return value;
}

} // namespace

double parse(std::string_view text)
{
    // Leading blanks, tabs and line feeds.
    std::size_t start = 0;
    while (start < text.size() && (text[start] == ' ' || text[start] == '\t' || text[start] == '\n')) {
        ++start;
    }
    // Only so much of the text is ever looked at, past the blanks.
    const std::string_view rest = text.substr(start);
    if (!rest.empty() && rest.front() == '&') {
        return parseRadix(rest);
    }
    const std::string_view examined = rest.substr(0, maxExaminedChars);
    if (const std::optional<double> plain = parsePlainDecimal(examined)) {
        return *plain;
    }
    return parseDecimal(examined);
}

} // namespace NumberText
