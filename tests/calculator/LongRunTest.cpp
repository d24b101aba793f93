#include "CalculatorFixture.h"
#include "Tone.h"

#include <algorithm>
#include <cstdint>
#include <limits>

namespace {

using CalculatorLongRunTest = CalculatorTest;

// Types "1" and Enter for the given number of lines, then the input ends; notes
// how deep the stack stands each time a key is asked for.
class OnesKeyboard final : public Console::Keyboard {
public:
    explicit OnesKeyboard(int lines) : keysLeft_(2 * lines) {}

    Console::Key nextKey() override
    {
        const char marker = 0;
        const auto depth = reinterpret_cast<std::uintptr_t>(&marker);
        lowestStack = std::min(lowestStack, depth);
        highestStack = std::max(highestStack, depth);
        if (keysLeft_ == 0) {
            Tone::waitUntilIdle();
            return Console::namedKey(Console::KeyName::endOfInput);
        }
        --keysLeft_;
        return keysLeft_ % 2 == 1 ? Console::characterKey('1') : Console::namedKey(Console::KeyName::enter);
    }

    void discardTypeAhead() override {}

    std::uintptr_t lowestStack = std::numeric_limits<std::uintptr_t>::max();
    std::uintptr_t highestStack = 0;

private:
    int keysLeft_;
};

// Every line and every fresh page reads its keys from the same depth: the main
// loop does not grow the stack.
TEST_F(CalculatorLongRunTest, HundredThousandLinesKeepTheTotalAndTheStack)
{
    constexpr int lines = 100'000;
    OnesKeyboard ones(lines);
    Console::attach(display, ones, false);
    try {
        runCalculator(state);
    } catch (const Console::ProgramEnd&) {
    }

    EXPECT_EQ(state.runningTotal, 100'000);
    // 7692 full pages of 13 lines each, then 4 lines on the last one.
    EXPECT_EQ(state.calcRow, 9);
    const std::vector<int> tones = tonesHeard();
    EXPECT_EQ(std::count(tones.begin(), tones.end(), alertTone), 7692);
    EXPECT_LT(ones.highestStack - ones.lowestStack, 1024U);
}

} // namespace
