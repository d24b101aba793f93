#pragma once

#include "CalculatorState.h"

#include <string_view>

// Told what goes on the tape, beside the screen, so that the program's entry can keep
// it (tallyrex --tape); the calculator itself keeps no files.
class TapeListener {
public:
    virtual ~TapeListener() = default;

    // A line put on the tape, with the result and the running total as their
    // pictures show them.
    virtual void lineRecorded(std::string_view tapeText, std::string_view result, std::string_view total) = 0;
    // A fresh page after a full one, or the tape cleared ("0").
    virtual void pageStarted(bool cleared) = 0;
};

// None (nullptr) by default.
void useTapeListener(TapeListener* listener);

// The calculator's side: drawMainScreen, and the interpreter's last step.
void tellTapeOfPage(const CalculatorState& c);
void tellTapeOfLine(const CalculatorState& c);
