#pragma once

#include "Calculator.h"
#include "CalculatorState.h"
#include "Console.h"
#include "ErrorTrap.h"
#include "RecordingSink.h"
#include "ScreenGolden.h"
#include "TestDevices.h"
#include "ToneClock.h"

#include <gtest/gtest.h>

#include <string_view>
#include <vector>

// The tones by the divisor of the 1193180 Hz timer clock they sound with.
inline constexpr int faultTone = 1193180 / 50;
inline constexpr int alertTone = 1193180 / 100;
inline constexpr int exitNoticeTone = 1193180 / 800;

// Stands in for the printer: keeps the page in view each time the screen is printed.
inline std::vector<Console::Page>& printedPages()
{
    static std::vector<Console::Page> pages;
    return pages;
}
inline void recordPrintedPage() { printedPages().push_back(Console::screen().shown()); }

// The calculator on headless devices: a two-page display, a scripted keyboard,
// tones on a virtual clock (no real time passes) and a recording printer.
class CalculatorTest : public testing::Test {
protected:
    void SetUp() override
    {
        ErrorTrap::reset();
        Console::reset();
        Console::attach(display, keyboard, false);
        Tone::useVirtualClock(sink);
        printedPages().clear();
        usePrintScreen(recordPrintedPage);
    }

    void TearDown() override
    {
        usePrintScreen(nullptr);
        Tone::useVirtualClock(Tone::silentSink());
        Console::reset();
        ErrorTrap::reset();
    }

    // Runs the calculator on the command line, typing the keys, until it ends or
    // the keys run out; the screen and the state stay as they were then. True
    // when the calculator ended itself (the farewell).
    bool run(std::string_view keys, std::string_view commandLine = "")
    {
        keyboard.type(keys);
        Console::setCommandLine(commandLine);
        try {
            runCalculator(state);
        } catch (const Console::ProgramEnd&) {
            return false;
        }
        return true;
    }

    static const Console::Page& mainPage() { return Console::screen().pages[0]; }
    static const Console::Page& helpPage() { return Console::screen().pages[1]; }

    // The tones heard, in order.
    std::vector<int> tonesHeard() const
    {
        std::vector<int> tones;
        for (const Change& change : sink.changes) {
            if (change.divisor != quiet) {
                tones.push_back(change.divisor);
            }
        }
        return tones;
    }

    WatchingDisplay display;
    LookingKeyboard keyboard;
    RecordingSink sink;
    CalculatorState state;
};
