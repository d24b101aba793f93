// NumberText::parse on arbitrary bytes: a finite value or a fault, never a read
// outside the text; plain decimal texts agree with std::from_chars.
#include "ErrorTrap.h"
#include "FuzzCheck.h"
#include "NumberText.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string_view>

namespace {

// Up to 18 digits with at most one point inside: the form both readers take alike.
bool isPlainDecimal(std::string_view text)
{
    int digits = 0;
    int points = 0;
    for (const char c : text) {
        digits += (c >= '0' && c <= '9') ? 1 : 0;
        points += c == '.' ? 1 : 0;
        if (!((c >= '0' && c <= '9') || c == '.')) {
            return false;
        }
    }
    return digits >= 1 && digits <= 18 && points <= 1 && text.front() != '.' && text.back() != '.';
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // A copy of exactly the input's size, so that any read past its end is caught.
    const auto bytes = std::make_unique<char[]>(size);
    std::copy(data, data + size, bytes.get());
    const std::string_view text(bytes.get(), size);
    try {
        const double value = NumberText::parse(text);
        FUZZ_CHECK(std::isfinite(value));
        if (isPlainDecimal(text)) {
            double expected = 0;
            std::from_chars(text.data(), text.data() + text.size(), expected);
            FUZZ_CHECK(value == expected);
        }
    } catch (const ErrorTrap::Fault& fault) {
        FUZZ_CHECK(fault.kind == FaultKind::overflow || fault.kind == FaultKind::typeMismatch);
    }
    return 0;
}
