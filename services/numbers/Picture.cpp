#include "FormWriting.h"
#include "NumberText.h"

#include "ErrorTrap.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace NumberText {

namespace {

constexpr std::size_t digitPictureWidthLimit = 25;

// "#" n times, then optionally "." and "#" m times.
struct DigitPicture {
    int integerPlaces = 0;
    int decimalPlaces = 0;
    bool hasPoint = false;
};

enum class PictureKind { none, digits, text };

// A backslash, blanks, a backslash.
bool isTextPicture(std::string_view picture)
{
    const bool framed = picture.size() >= 2 && picture.front() == '\\' && picture.back() == '\\';
    return framed && picture.substr(1, picture.size() - 2).find_first_not_of(' ') == std::string_view::npos;
}

PictureKind kindOf(std::string_view picture)
{
    // A digit picture: "#" and at most one ".", with at least one "#".
    int hashes = 0;
    int points = 0;
    for (const char c : picture) {
        hashes += c == '#' ? 1 : 0;
        points += c == '.' ? 1 : 0;
    }
    if (hashes > 0 && points <= 1 && static_cast<std::size_t>(hashes) + static_cast<std::size_t>(points) == picture.size()) {
        return PictureKind::digits;
    }
    return isTextPicture(picture) ? PictureKind::text : PictureKind::none;
}

// Checks the picture before anything is written: a picture without a field, or too
// wide a digit picture, is refused; so is a picture of the other kind.
void requireKind(std::string_view picture, PictureKind wanted)
{
    const PictureKind kind = kindOf(picture);
    if (kind == PictureKind::none || (kind == PictureKind::digits && picture.size() >= digitPictureWidthLimit)) {
        ErrorTrap::raise(FaultKind::illegalFunctionCall);
    }
    if (kind != wanted) {
        ErrorTrap::raise(FaultKind::typeMismatch);
    }
}

// One bit for each byte of the word, bit i set when byte i is c.
unsigned bytesEqual(std::uint64_t word, char c)
{
    constexpr std::uint64_t lowSeven = 0x7F7F'7F7F'7F7F'7F7F;
    const std::uint64_t x = word ^ (0x0101'0101'0101'0101 * static_cast<unsigned char>(c));
    // The top bit of each byte is set where the byte of x is zero: no carry crosses
    // from one byte into the next.
    const std::uint64_t zeros = ~(((x & lowSeven) + lowSeven) | x | lowSeven);
    // Each top bit moves to bit 56 + i; no two partial products meet.
    return static_cast<unsigned>((zeros >> 7) * 0x0102'0408'1020'4080 >> 56);
}

constexpr std::uint64_t allHashes = 0x2323'2323'2323'2323;

// The eight characters of the picture from `offset` on as one word, "#" past its end,
// which keeps a digit picture one and another picture another. The picture is read
// where it lies: a padded copy, read back in words right after it is written, would
// stall the processor longer than the whole reading takes.
std::uint64_t pictureWord(std::string_view picture, std::size_t offset)
{
    std::uint64_t word = allHashes;
    const std::size_t size = picture.size();
    if (offset + sizeof word <= size) {
        std::memcpy(&word, picture.data() + offset, sizeof word);
    } else if (offset < size && size >= sizeof word) {
        // The last eight characters, of which the first few were read already.
        const std::size_t count = size - offset;
        std::memcpy(&word, picture.data() + size - sizeof word, sizeof word);
        word = word >> (8 * (sizeof word - count)) | allHashes << (8 * count);
    } else if (offset < size) {
        std::memcpy(&word, picture.data() + offset, size - offset);
    }
    return word;
}

// Reads a digit picture eight characters at a time. Anything but a plain digit
// picture of the allowed width is handed to requireKind, which raises the fault that
// fits it. Inline, so that the record stays in registers: returned from a call, it
// goes through memory in pieces and is read back whole, which stalls.
inline DigitPicture readDigitPicture(std::string_view picture)
{
    constexpr std::size_t widest = digitPictureWidthLimit - 1;
    if (picture.size() > widest) {
        requireKind(picture, PictureKind::digits);
    }
    unsigned hashes = 0;
    unsigned points = 0;
    for (std::size_t offset = 0; offset < widest; offset += 8) {
        const std::uint64_t word = pictureWord(picture, offset);
        hashes |= bytesEqual(word, '#') << offset;
        points |= bytesEqual(word, '.') << offset;
    }
    const unsigned pictureBytes = (1U << picture.size()) - 1;
    const bool onePointAtMost = (points & (points - 1)) == 0;
    if ((hashes | points) != (1U << widest) - 1 || !onePointAtMost || (hashes & pictureBytes) == 0) {
        requireKind(picture, PictureKind::digits);
    }
    DigitPicture p;
    p.hasPoint = points != 0;
    p.integerPlaces = p.hasPoint ? std::countr_zero(points) : static_cast<int>(picture.size());
    p.decimalPlaces = p.hasPoint ? static_cast<int>(picture.size()) - p.integerPlaces - 1 : 0;
    return p;
}

// The "-", the integer digits (or the one "0"), the point and the decimals.
void appendFixed(FormWriter& text, const WholeDigits& d, int integerDigits, bool leadingZero, const DigitPicture& p)
{
    if (d.sign == '-') {
        text.add('-');
    }
    const PlaceStrip places(d);
    text.addPlaces(places, integerDigits - 1, 0);
    if (leadingZero) {
        text.add('0');
    }
    if (p.hasPoint) {
        text.add('.');
    }
    text.addPlaces(places, -1, -p.decimalPlaces);
}

void appendExponentForm(FormWriter& text, const WholeDigits& expanded, const DigitPicture& p)
{
    const int mantissaIntegerDigits = std::max(p.integerPlaces - 1, 0);
    const WholeDigits r = roundedTo(expanded, mantissaIntegerDigits + p.decimalPlaces);
    text.add('%');
    text.add(r.sign == '-' ? '-' : ' ');
    // The digits of r in turn, "0" where they run out.
    const PlaceStrip places(r);
    const int firstPlace = r.integerDigits() - 1;
    const int pointPlace = firstPlace - mantissaIntegerDigits; // the place of the first decimal
    text.addPlaces(places, firstPlace, pointPlace + 1);
    if (p.hasPoint) {
        text.add('.');
    }
    text.addPlaces(places, pointPlace, pointPlace - p.decimalPlaces + 1);
    text.add('E');
    text.addExponent(r.integerDigits() - mantissaIntegerDigits);
}

FormText digitPictureForm(const DigitPicture& p, const WholeDigits& expanded)
{
    // n integer places, m decimal places.
    const int n = p.integerPlaces;
    const int m = p.decimalPlaces;
    // The exact digits; P of them stand before the point.
    const int P = expanded.integerDigits();
    // Rounded to m decimal places. A value below half of the last place keeps no
    // digit in the places shown, and so shows as zero.
    const WholeDigits d = roundedTo(expanded, P + m);
    const int integerDigits = std::max(d.integerDigits(), 0);
    // The positions the integer part needs, its sign included.
    const int s = d.sign == '-' ? 1 : 0;
    const int w = s + integerDigits;
    FormText form;
    FormWriter text(form);
    if (w <= n) {
        // It fits: right-aligned, with a "0" before the point when there is room.
        const bool leadingZero = integerDigits == 0 && w < n;
        text.addBlanks(n - w - (leadingZero ? 1 : 0));
        appendFixed(text, d, integerDigits, leadingZero, p);
    } else if (w <= n + 4) {
        // Slightly too wide: marked, and written in full.
        text.add('%');
        appendFixed(text, d, integerDigits, false, p);
    } else {
        // Far too wide: marked, in exponent form.
        appendExponentForm(text, expanded, p);
    }
    return form;
}

// 0.4 of the last of m decimal places, for m up to the widest picture's.
constexpr auto zeroBelow = [] {
    std::array<float, digitPictureWidthLimit> bounds{};
    double bound = 0.4;
    for (float& b : bounds) {
        b = static_cast<float>(bound);
        bound /= 10;
    }
    return bounds;
}();

// The expansion of x, as far as the picture shows it. A value below 0.4 of the last
// place shows as zero whatever its digits (its 16-digit expansion lies within a part
// in 10^15 of it, so stays below the half that would round up), and is not expanded.
WholeDigits expansionShown(const DigitPicture& p, float x)
{
    if (std::fabs(x) < zeroBelow[static_cast<std::size_t>(p.decimalPlaces)]) {
        WholeDigits zero;
        zero.sign = x < 0 ? '-' : ' '; // -0 itself shows no sign
        return zero;
    }
    return expandWhole(x);
}

} // namespace

FormText pictureForm(std::string_view picture, float x)
{
    const DigitPicture p = readDigitPicture(picture);
    return digitPictureForm(p, expansionShown(p, x));
}

std::string pictureText(std::string_view picture, float x) { return std::string(pictureForm(picture, x).view()); }

std::string pictureText(std::string_view picture, const DecimalDigits& expanded)
{
    return std::string(digitPictureForm(readDigitPicture(picture), wholeOf(expanded)).view());
}

std::size_t fieldWidth(std::string_view picture)
{
    // The panel writes a text picture on every row it draws: one that is, is known
    // by its frame and blanks alone; anything else gets its fault from requireKind.
    if (!isTextPicture(picture)) {
        requireKind(picture, PictureKind::text);
    }
    return picture.size();
}

std::string fieldText(std::string_view picture, std::string_view text)
{
    const std::size_t width = fieldWidth(picture);
    std::string field(text.substr(0, width));
    field.resize(width, ' ');
    return field;
}

} // namespace NumberText
