#include "DigitPlaces.h"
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
    const auto hashes = picture.find_first_not_of('#');
    const auto integerEnd = hashes == std::string_view::npos ? picture.size() : hashes;
    const bool digitsOnly = integerEnd == picture.size();
    const bool pointThenDigits = !digitsOnly && picture[integerEnd] == '.' &&
                                 picture.find_first_not_of('#', integerEnd + 1) == std::string_view::npos;
    if ((digitsOnly || pointThenDigits) && picture.find('#') != std::string_view::npos) {
        return PictureKind::digits;
    }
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

DigitPicture readDigitPicture(std::string_view picture)
{
    DigitPicture p;
    const auto point = picture.find('.');
    p.hasPoint = point != std::string_view::npos;
    p.integerPlaces = static_cast<int>(p.hasPoint ? point : picture.size());
    p.decimalPlaces = p.hasPoint ? static_cast<int>(picture.size() - point - 1) : 0;
    return p;
}

// The "-", the integer digits (or the one "0"), the point and the decimals.
void appendFixed(std::string& text, const DecimalDigits& d, int integerDigits, bool leadingZero,
                 const DigitPicture& p)
{
    if (d.sign == '-') {
        text += '-';
    }
    for (int place = integerDigits - 1; place >= 0; --place) {
        text += digitAtPlace(d, place);
    }
    if (leadingZero) {
        text += '0';
    }
    if (p.hasPoint) {
        text += '.';
    }
    for (int place = -1; place >= -p.decimalPlaces; --place) {
        text += digitAtPlace(d, place);
    }
}

void appendExponentForm(std::string& text, const DecimalDigits& expanded, const DigitPicture& p)
{
    const int mantissaIntegerDigits = std::max(p.integerPlaces - 1, 0);
    const DecimalDigits r = roundDigits(expanded, mantissaIntegerDigits + p.decimalPlaces);
    text += '%';
    text += r.sign == '-' ? '-' : ' ';
    const auto digitAt = [&r](int index) {
        return index < r.digitCount ? r.digits[static_cast<std::size_t>(index)] : '0';
    };
    for (int index = 0; index < mantissaIntegerDigits; ++index) {
        text += digitAt(index);
    }
    if (p.hasPoint) {
        text += '.';
    }
    for (int index = mantissaIntegerDigits; index < mantissaIntegerDigits + p.decimalPlaces; ++index) {
        text += digitAt(index);
    }
    text += 'E';
    appendExponent(text, r.integerDigits() - mantissaIntegerDigits);
}

} // namespace

std::string pictureText(std::string_view picture, float x)
{
    requireKind(picture, PictureKind::digits);
    // 1. n integer places, m decimal places.
    const DigitPicture p = readDigitPicture(picture);
    const int n = p.integerPlaces;
    const int m = p.decimalPlaces;
    // 2. The exact digits; P of them stand before the point.
    const DecimalDigits expanded = expand(x);
    const int P = expanded.integerDigits();
    // 3. Rounded to m decimal places.
    DecimalDigits d = expanded;
    if (P + m >= 0) {
        d = roundDigits(expanded, P + m);
    } else {
        d = DecimalDigits{};
        d.sign = expanded.sign;
    }
    const int integerDigits = d.isZero() ? 0 : std::max(d.integerDigits(), 0);
    // 4. The positions the integer part needs.
    const int s = d.sign == '-' ? 1 : 0;
    const int w = s + integerDigits;
    std::string text;
    if (w <= n) {
        // 5. It fits: right-aligned, with a "0" before the point when there is room.
        const bool leadingZero = integerDigits == 0 && w < n;
        text.append(static_cast<std::size_t>(n - w - (leadingZero ? 1 : 0)), ' ');
        appendFixed(text, d, integerDigits, leadingZero, p);
    } else if (w <= n + 4) {
        // 6. Slightly too wide: marked, and written in full.
        text += '%';
        appendFixed(text, d, integerDigits, false, p);
    } else {
        // 7. Far too wide: marked, in exponent form.
        appendExponentForm(text, expanded, p);
    }
    return text;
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
