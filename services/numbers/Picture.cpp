#include "FormWriting.h"
#include "NumberText.h"

#include "ErrorTrap.h"

#include <algorithm>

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
    // A text picture: a backslash, blanks, a backslash.
    const bool framed = picture.size() >= 2 && picture.front() == '\\' && picture.back() == '\\';
    if (framed && picture.substr(1, picture.size() - 2).find_first_not_of(' ') == std::string_view::npos) {
        return PictureKind::text;
    }
    return PictureKind::none;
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

// Reads a digit picture in one pass. Anything but a plain digit picture of the allowed
// width is handed to requireKind, which raises the fault that fits it.
DigitPicture readDigitPicture(std::string_view picture)
{
    DigitPicture p;
    p.integerPlaces = static_cast<int>(picture.size());
    std::size_t points = 0;
    std::size_t others = 0;
    for (std::size_t i = 0; i < picture.size(); ++i) {
        const bool point = picture[i] == '.';
        points += point ? 1U : 0U;
        others += !point && picture[i] != '#' ? 1U : 0U;
        p.integerPlaces = point ? static_cast<int>(i) : p.integerPlaces;
    }
    if (others != 0 || points > 1 || picture.size() == points || picture.size() >= digitPictureWidthLimit) {
        requireKind(picture, PictureKind::digits);
    }
    p.hasPoint = points == 1;
    p.decimalPlaces = p.hasPoint ? static_cast<int>(picture.size()) - p.integerPlaces - 1 : 0;
    return p;
}

// The "-", the integer digits (or the one "0"), the point and the decimals.
void appendFixed(FormBuffer& text, const WholeDigits& d, int integerDigits, bool leadingZero, const DigitPicture& p)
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

void appendExponentForm(FormBuffer& text, const WholeDigits& expanded, const DigitPicture& p)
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

std::string digitPictureText(std::string_view picture, const WholeDigits& expanded)
{
    // 1. n integer places, m decimal places.
    const DigitPicture p = readDigitPicture(picture);
    const int n = p.integerPlaces;
    const int m = p.decimalPlaces;
    // 2. The exact digits; P of them stand before the point.
    const int P = expanded.integerDigits();
    // 3. Rounded to m decimal places. A value below half of the last place keeps no
    // digit in the places shown, and so shows as zero.
    const WholeDigits d = roundedTo(expanded, P + m);
    const int integerDigits = std::max(d.integerDigits(), 0);
    // 4. The positions the integer part needs.
    const int s = d.sign == '-' ? 1 : 0;
    const int w = s + integerDigits;
    FormBuffer text;
    if (w <= n) {
        // 5. It fits: right-aligned, with a "0" before the point when there is room.
        const bool leadingZero = integerDigits == 0 && w < n;
        text.addBlanks(n - w - (leadingZero ? 1 : 0));
        appendFixed(text, d, integerDigits, leadingZero, p);
    } else if (w <= n + 4) {
        // 6. Slightly too wide: marked, and written in full.
        text.add('%');
        appendFixed(text, d, integerDigits, false, p);
    } else {
        // 7. Far too wide: marked, in exponent form.
        appendExponentForm(text, expanded, p);
    }
    return text.text();
}

} // namespace

std::string pictureText(std::string_view picture, float x) { return digitPictureText(picture, expandWhole(x)); }

std::string pictureText(std::string_view picture, const DecimalDigits& expanded)
{
    return digitPictureText(picture, wholeOf(expanded));
}

std::string fieldText(std::string_view picture, std::string_view text)
{
    requireKind(picture, PictureKind::text);
    const std::size_t width = picture.size();
    std::string field(text.substr(0, width));
    field.resize(width, ' ');
    return field;
}

} // namespace NumberText
