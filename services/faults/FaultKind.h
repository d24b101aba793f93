#pragma once

#include <string_view>

// What a service operation reports instead of completing. The numbers are the
// fault numbers the trap receives; nothing in the program ever shows them.
enum class FaultKind {
    illegalFunctionCall = 5,
    overflow = 6,
    divisionByZero = 11,
    typeMismatch = 13,
};

constexpr int faultNumber(FaultKind kind) { return static_cast<int>(kind); }

constexpr std::string_view faultMessage(FaultKind kind)
{
    switch (kind) {
    case FaultKind::illegalFunctionCall: return "Illegal function call";
    case FaultKind::overflow: return "Overflow";
    case FaultKind::divisionByZero: return "Division by zero";
    case FaultKind::typeMismatch: return "Type mismatch";
    }
    return {};
}
