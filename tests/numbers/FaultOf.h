#pragma once

#include "ErrorTrap.h"

#include <optional>

// The fault an action raised, if any.
template <class Action>
std::optional<FaultKind> faultOf(Action&& action)
{
    try {
        action();
    } catch (const ErrorTrap::Fault& fault) {
        return fault.kind;
    }
    return std::nullopt;
}
