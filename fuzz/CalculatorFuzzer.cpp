// The whole calculator on arbitrary lines: no crash, no infinity or NaN in any
// field, the tape row within its page.
#include "Calculator.h"
#include "Console.h"
#include "ErrorTrap.h"
#include "FuzzCheck.h"
#include "HeadlessDevices.h"
#include "ToneClock.h"
#include "ToneSink.h"

#include <cmath>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    Console::HeadlessDisplay display(size % 3 == 0 ? 1 : 2);
    Console::ScriptedKeyboard keyboard;
    // The first line is the command tail; the rest are typed, a newline being Enter.
    std::size_t start = 0;
    while (start < size && data[start] != '\n') {
        ++start;
    }
    for (std::size_t i = start + 1; i < size; ++i) {
        keyboard.press(data[i] == '\n' ? Console::namedKey(Console::KeyName::enter) : Console::characterKey(data[i]));
    }
    ErrorTrap::reset();
    Console::reset();
    Tone::useVirtualClock(Tone::silentSink());
    Console::attach(display, keyboard, false);
    Console::setCommandLine(std::string_view(reinterpret_cast<const char*>(data), start));
    CalculatorState state;
    try {
        runCalculator(state);
    } catch (const Console::ProgramEnd&) {
    }
    for (const float value : {state.memory, state.runningTotal, state.result, state.operandA, state.operandB}) {
        FUZZ_CHECK(std::isfinite(value));
    }
    FUZZ_CHECK(state.calcRow >= 5 && state.calcRow <= 18);
    Console::reset();
    return 0;
}
