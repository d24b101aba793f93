#pragma once

#include "CalculatorState.h"

#include <string_view>

// The calculator's routines. Each works on the one state record; the ones that end
// by going somewhere else return where.
Next drawMainScreen(CalculatorState& c);
Next promptForCalculation(CalculatorState& c);
Next interpretLine(CalculatorState& c);
void showMemory(CalculatorState& c);
void drawHistoryPanel(CalculatorState& c, float limit);
void showHelp();
void sendScreenToPrinter(CalculatorState& c);

// The fault handler: the fault tone, then on with the next step.
void alertAndResume();

// The alert of a refused line and of a full page.
void soundAlert();

// Runs the calculator from the command-line text to its end.
void runCalculator(CalculatorState& c);

// The print-screen service: copies the page in view to the printer and returns
// when done. The program's entry plugs the real one in.
using PrintScreen = void (*)();
void usePrintScreen(PrintScreen service);
void printScreen();

// A screen row or colour held as a calculator number, as the console takes it.
inline int whole(float value) { return static_cast<int>(value); }

// `count` blanks, at most a row's, for erasing; a view of one constant, as they are
// written on every line.
std::string_view blanks(std::size_t count);
