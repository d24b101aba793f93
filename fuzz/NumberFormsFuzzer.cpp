// The text forms of arbitrary finite binary32 values: the widths the rules give,
// and texts that read back to the rounded value. Bytes after the value are a picture
// of any kind, filled exactly when it is a digit picture.
#include "ErrorTrap.h"
#include "FuzzCheck.h"
#include "NumberText.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>

namespace {

double valueOf(const NumberText::DecimalDigits& d)
{
    std::string text(d.digitText());
    text += "e" + std::to_string(d.exponent);
    double value = 0;
    std::from_chars(text.data(), text.data() + text.size(), value);
    return d.sign == '-' ? -value : value;
}

// The number in a picture's text, without its "%" mark and blanks.
double readBack(const std::string& text)
{
    std::string number;
    for (const char c : text) {
        if (c != '%' && c != ' ') {
            number += c;
        }
    }
    double value = 0;
    std::from_chars(number.data(), number.data() + number.size(), value);
    return value;
}

void checkPicture(std::string_view picture, int n, int m, float x, const NumberText::DecimalDigits& expanded)
{
    const std::string text = NumberText::pictureText(picture, x);
    const std::size_t point = picture.find('.') != std::string_view::npos ? 1 : 0;
    const auto fixedWidth = static_cast<std::size_t>(n + m) + point;
    const bool marked = !text.empty() && text.front() == '%';
    const bool exponentForm = text.find('E') != std::string::npos;
    if (!marked) {
        FUZZ_CHECK(text.size() == fixedWidth);
    } else if (exponentForm) {
        // "%", the sign, n - 1 digits (none for no integer place), the decimals, "E+dd".
        FUZZ_CHECK(text.size() == static_cast<std::size_t>(2 + std::max(n - 1, 0) + m + 4) + point);
    } else {
        FUZZ_CHECK(text.size() >= fixedWidth + 2 && text.size() <= fixedWidth + 5);
    }
    // A "-" stands right before the first digit; where no integer digit is shown and
    // the picture leaves no room for a "0", before the point or at the end.
    const auto minus = text.find('-');
    if (minus != std::string::npos && !exponentForm) {
        const char next = minus + 1 < text.size() ? text[minus + 1] : '\0';
        FUZZ_CHECK((next >= '0' && next <= '9') || next == '.' || next == '\0');
        FUZZ_CHECK(next != '\0' || point == 0);
    }
    if (!exponentForm) {
        // The text is the expansion rounded to m places.
        const int places = expanded.integerDigits() + m;
        NumberText::DecimalDigits rounded = places >= 0 ? NumberText::roundDigits(expanded, places) : NumberText::DecimalDigits{};
        FUZZ_CHECK(std::fabs(readBack(text)) == std::fabs(valueOf(rounded)));
    }
}

// Filled when the picture is "#" with at most one "." and narrower than 25, and then
// as the rules give; refused with one of the picture faults otherwise.
void checkAnyPicture(std::string_view picture, float x, const NumberText::DecimalDigits& expanded)
{
    int hashes = 0;
    int points = 0;
    for (const char c : picture) {
        hashes += c == '#' ? 1 : 0;
        points += c == '.' ? 1 : 0;
    }
    const bool fillable = hashes > 0 && points <= 1 && static_cast<std::size_t>(hashes + points) == picture.size() &&
                          picture.size() < 25;
    try {
        const NumberText::FormText form = NumberText::pictureForm(picture, x);
        FUZZ_CHECK(fillable);
        const int n = static_cast<int>(points == 1 ? picture.find('.') : picture.size());
        const int m = static_cast<int>(picture.size()) - n - points;
        checkPicture(picture, n, m, x, expanded);
        FUZZ_CHECK(form.view() == NumberText::pictureText(picture, x));
    } catch (const ErrorTrap::Fault& fault) {
        FUZZ_CHECK(!fillable);
        FUZZ_CHECK(fault.kind == FaultKind::illegalFunctionCall || fault.kind == FaultKind::typeMismatch);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 4) {
        return 0;
    }
    std::uint32_t bits = 0;
    std::memcpy(&bits, data, 4);
    const float x = std::bit_cast<float>(bits);
    if (!std::isfinite(x)) {
        return 0;
    }
    const NumberText::DecimalDigits expanded = NumberText::expand(x);
    FUZZ_CHECK(expanded.digitCount >= 1 && expanded.digitCount <= 16);
    FUZZ_CHECK(static_cast<float>(valueOf(expanded)) == x || (x == 0 && valueOf(expanded) == 0));

    const std::string text = NumberText::toText(x);
    FUZZ_CHECK(text.size() >= 2 && text.size() <= 13);
    FUZZ_CHECK(text.front() == ' ' || text.front() == '-');
    FUZZ_CHECK(NumberText::parse(text) == valueOf(NumberText::roundDigits(expanded, 7)));

    checkPicture("##########.#####", 10, 5, x, expanded);
    checkPicture("#######.###", 7, 3, x, expanded);
    if (size > 4) {
        const std::string picture(reinterpret_cast<const char*>(data) + 4, size - 4);
        checkAnyPicture(picture, x, expanded);
    }
    return 0;
}
