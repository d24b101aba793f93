// The text forms of arbitrary finite binary32 values: the widths the rules give,
// and texts that read back to the rounded value.
#include "FuzzCheck.h"
#include "NumberText.h"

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
    const bool marked = text.front() == '%';
    const bool exponentForm = text.find('E') != std::string::npos;
    if (!marked) {
        FUZZ_CHECK(text.size() == static_cast<std::size_t>(n + 1 + m));
    } else if (exponentForm) {
        FUZZ_CHECK(text.size() == static_cast<std::size_t>(n + m + 6));
    } else {
        FUZZ_CHECK(text.size() > static_cast<std::size_t>(n + 2 + m) && text.size() <= static_cast<std::size_t>(n + 6 + m));
    }
    // A "-" stands right before the first digit.
    const auto minus = text.find('-');
    if (minus != std::string::npos && !exponentForm) {
        FUZZ_CHECK(minus + 1 < text.size() && (text[minus + 1] >= '0' && text[minus + 1] <= '9'));
    }
    if (!exponentForm) {
        // The text is the expansion rounded to m places.
        const int places = expanded.integerDigits() + m;
        NumberText::DecimalDigits rounded = places >= 0 ? NumberText::roundDigits(expanded, places) : NumberText::DecimalDigits{};
        FUZZ_CHECK(std::fabs(readBack(text)) == std::fabs(valueOf(rounded)));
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
    return 0;
}
