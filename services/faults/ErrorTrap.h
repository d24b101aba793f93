#pragma once

#include "FaultKind.h"

#include <utility>

// The program's one fault trap. Algorithms are written as a sequence of steps,
// each wrapped in ErrorTrap::step; a service operation that meets a fault calls
// ErrorTrap::raise, which abandons the rest of that step (nothing it was about to
// store is stored), runs the installed handler, and lets the next written step run.
namespace ErrorTrap {

using Handler = void (*)();

// Thrown by raise and caught only by step: it carries a fault out of the step.
struct Fault {
    FaultKind kind;
};

void install(Handler handler);

// Called by a service operation in place of completing; never returns.
[[noreturn]] void raise(FaultKind kind);

// Called by the handler: the fault has been dealt with, the next step may run.
void resumeNext();

bool handlerInstalled();
bool handling();

// Runs the handler for a fault that ended a step (used by step).
void handle(FaultKind kind);

// One step of an algorithm. Returns true when the step ran to its end and false
// when a fault ended it; either way the caller goes on with its next step. A test
// step uses the result as its condition: a test that faulted takes no jump.
template <class Action>
bool step(Action&& action)
{
    try {
        std::forward<Action>(action)();
        return true;
    } catch (const Fault& fault) {
        handle(fault.kind);
        return false;
    }
}

// Forgets the handler and the handling flag; for tests that need a fresh trap.
void reset();

} // namespace ErrorTrap
