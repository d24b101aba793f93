#pragma once

#include "Console.h"
#include "ErrorTrap.h"
#include "HeadlessDevices.h"
#include "KeyScript.h"
#include "ScreenText.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>

// A fresh console on headless devices with two pages, and a fresh fault trap.
class ConsoleTest : public testing::Test {
protected:
    void SetUp() override
    {
        ErrorTrap::reset();
        Console::reset();
        Console::attach(display, keyboard, false);
    }

    void TearDown() override
    {
        Console::reset();
        ErrorTrap::reset();
    }

    void typeKeys(std::string_view script)
    {
        for (const Console::Key& key : ScreenSupport::keysFrom(script)) {
            keyboard.press(key);
        }
    }

    static const Console::Page& page() { return Console::screen().active(); }

    // Runs a read that is expected to end the program; the exit status it ended with.
    static std::optional<int> exitStatusOfReadLine(std::string_view prompt = "")
    {
        try {
            Console::readLine(prompt);
        } catch (const Console::ProgramEnd& end) {
            return end.exitStatus;
        }
        return std::nullopt;
    }

    Console::HeadlessDisplay display;
    Console::ScriptedKeyboard keyboard;
};
