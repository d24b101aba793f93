#pragma once

#include <array>
#include <string>
#include <string_view>

// The calculator's one record, alive for the whole run. Every number in it is a
// binary32 value, the screen rows and colours included.
struct CalculatorState {
    std::string inputLine;          // the line being worked on, rewritten into its tape form
    float memory = 0;               // the "MeM" register; 0 means empty
    float runningTotal = 0;         // total of all results since the last clear
    float calcRow = 0;              // row of the next calculation line; the prompt stands below it
    std::array<std::string, 51> history{}; // tape text by screen row 1 to 50
    float result = 0;
    float operandA = 0;
    float operandB = 0;
    std::string operatorText;
    float equalsColor = 15;
    float inputColor = 0;
    float resultColor = 0;
    bool exitArmed = false;
};

// What the calculator does next; its routines end by naming it, so the main loop
// stays flat however many lines are worked through.
enum class Next { drawMainScreen, promptForCalculation, interpretLine, end };

// Layout of the tape: everything derives from the base column.
namespace Layout {
inline constexpr int baseColumn = 21;
inline constexpr int labelColumn = baseColumn - 4;   // "Calculation: "
inline constexpr int equalsColumn = baseColumn + 23; // " = "
inline constexpr int ruleColumn = baseColumn + 24;
inline constexpr int resultColumn = baseColumn + 25;
inline constexpr float firstCalcRow = 5;
inline constexpr float fullPageRow = 18;
inline constexpr int exitNoticeRow = 20;
inline constexpr int keyLineRow = 23;
inline constexpr int longestTypedLine = 14;
} // namespace Layout

inline constexpr std::string_view resultPicture = "##########.#####";

// The farewell stays in view this long before the display is restored.
inline constexpr int farewellPauseMs = 300;
