// NumberText's conversions side by side with the standard library's on the same
// inputs; none of ours should be slower than its counterpart. The closest
// counterparts are std::to_chars and std::from_chars; snprintf and strtod stay as
// the older yardsticks.

#include "NumberText.h"

#include <benchmark/benchmark.h>

#include <bit>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr std::size_t sampleSize = 4096; // a power of two: the index wraps with a mask

const std::vector<float>& sampleValues()
{
    static const std::vector<float> values = [] {
        std::mt19937 random(4096);
        std::vector<float> v;
        while (v.size() < sampleSize) {
            const auto bits = static_cast<std::uint32_t>(random());
            if ((bits & 0x7F800000u) != 0x7F800000u) {
                v.push_back(std::bit_cast<float>(bits));
            }
        }
        return v;
    }();
    return values;
}

// What a user types at the prompt, and random decimals of 1 to 18 digits.
const std::vector<std::string>& sampleTexts()
{
    static const std::vector<std::string> texts = [] {
        std::vector<std::string> t = {"12", "1234.5678", "3.4028235E38", "1 000", "&HFF", "0.5", "-3", "36",
                                      "1E-50", ".1", "16777215", "-0.001"};
        std::mt19937 random(18);
        const auto number = [&random](int low, int high) {
            return std::uniform_int_distribution<int>(low, high)(random);
        };
        while (t.size() < sampleSize) {
            std::string text = number(0, 3) == 0 ? "-" : "";
            const int count = number(1, 18);
            const int point = number(0, 1) == 1 ? number(0, count) : -1;
            for (int i = 0; i < count; ++i) {
                if (i == point) {
                    text += '.';
                }
                text += static_cast<char>(i == 0 ? '1' + number(0, 8) : '0' + number(0, 9));
            }
            if (number(0, 3) == 0) {
                text.append("E").append(std::to_string(number(-30, 30)));
            }
            t.push_back(text);
        }
        return t;
    }();
    return texts;
}

void expand(benchmark::State& state)
{
    const auto& values = sampleValues();
    std::size_t i = 0;
    for ([[maybe_unused]] auto _ : state) {
        benchmark::DoNotOptimize(NumberText::expand(values[i++ % sampleSize]));
    }
}

void toText(benchmark::State& state)
{
    const auto& values = sampleValues();
    std::size_t i = 0;
    for ([[maybe_unused]] auto _ : state) {
        benchmark::DoNotOptimize(NumberText::toText(values[i++ % sampleSize]));
    }
}

void pictureText(benchmark::State& state, std::string_view picture)
{
    const auto& values = sampleValues();
    std::size_t i = 0;
    for ([[maybe_unused]] auto _ : state) {
        benchmark::DoNotOptimize(NumberText::pictureText(picture, values[i++ % sampleSize]));
    }
}

// pictureText without its std::string: the text made in place, as to_chars makes it.
void pictureForm(benchmark::State& state, std::string_view picture)
{
    const auto& values = sampleValues();
    std::size_t i = 0;
    for ([[maybe_unused]] auto _ : state) {
        const NumberText::FormText form = NumberText::pictureForm(picture, values[i++ % sampleSize]);
        benchmark::DoNotOptimize(form);
    }
}

// The same float into a buffer: scientific with 15 digits after the point is the
// expansion's 16 digits, general with 7 the tape's short form, fixed with 5 or 3
// places the two digit pictures.
void toChars(benchmark::State& state, std::chars_format format, int precision)
{
    const auto& values = sampleValues();
    std::size_t i = 0;
    char text[64];
    for ([[maybe_unused]] auto _ : state) {
        const auto written = std::to_chars(std::begin(text), std::end(text), values[i++ % sampleSize], format, precision);
        benchmark::DoNotOptimize(written.ptr);
        benchmark::ClobberMemory();
    }
}

// to_chars with its text then made a std::string, as pictureText returns it.
void toCharsString(benchmark::State& state, std::chars_format format, int precision)
{
    const auto& values = sampleValues();
    std::size_t i = 0;
    char text[64];
    for ([[maybe_unused]] auto _ : state) {
        const auto written = std::to_chars(std::begin(text), std::end(text), values[i++ % sampleSize], format, precision);
        benchmark::DoNotOptimize(std::string(std::begin(text), written.ptr));
    }
}

void snprintf15e(benchmark::State& state)
{
    const auto& values = sampleValues();
    std::size_t i = 0;
    char text[32];
    for ([[maybe_unused]] auto _ : state) {
        const auto value = static_cast<double>(values[i++ % sampleSize]);
        benchmark::DoNotOptimize(std::snprintf(text, sizeof text, "%.15e", value));
        benchmark::ClobberMemory();
    }
}

void parse(benchmark::State& state)
{
    const auto& texts = sampleTexts();
    std::size_t i = 0;
    for ([[maybe_unused]] auto _ : state) {
        benchmark::DoNotOptimize(NumberText::parse(texts[i++ % sampleSize]));
    }
}

void fromChars(benchmark::State& state)
{
    const auto& texts = sampleTexts();
    std::size_t i = 0;
    for ([[maybe_unused]] auto _ : state) {
        const std::string& text = texts[i++ % sampleSize];
        double value = 0;
        std::from_chars(text.data(), text.data() + text.size(), value);
        benchmark::DoNotOptimize(value);
    }
}

void strtod(benchmark::State& state)
{
    const auto& texts = sampleTexts();
    std::size_t i = 0;
    for ([[maybe_unused]] auto _ : state) {
        benchmark::DoNotOptimize(std::strtod(texts[i++ % sampleSize].c_str(), nullptr));
    }
}

} // namespace

BENCHMARK(expand);
BENCHMARK_CAPTURE(toChars, scientific15, std::chars_format::scientific, 15);
BENCHMARK(toText);
BENCHMARK_CAPTURE(toChars, general7, std::chars_format::general, 7);
BENCHMARK_CAPTURE(pictureForm, wide, "##########.#####");
BENCHMARK_CAPTURE(toChars, fixed5, std::chars_format::fixed, 5);
BENCHMARK_CAPTURE(pictureForm, narrow, "#######.###");
BENCHMARK_CAPTURE(toChars, fixed3, std::chars_format::fixed, 3);
BENCHMARK_CAPTURE(pictureText, wide, "##########.#####");
BENCHMARK_CAPTURE(toCharsString, fixed5, std::chars_format::fixed, 5);
BENCHMARK_CAPTURE(pictureText, narrow, "#######.###");
BENCHMARK_CAPTURE(toCharsString, fixed3, std::chars_format::fixed, 3);
BENCHMARK(snprintf15e);
BENCHMARK(parse);
BENCHMARK(fromChars);
BENCHMARK(strtod);
