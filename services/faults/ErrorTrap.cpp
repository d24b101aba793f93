#include "ErrorTrap.h"

namespace {

struct TrapState {
    ErrorTrap::Handler handler = nullptr;
    bool handling = false;
};

TrapState trap;

} // namespace

namespace ErrorTrap {

void install(Handler handler) { trap.handler = handler; }

void raise(FaultKind kind) { throw Fault{kind}; }

void resumeNext() { trap.handling = false; }

bool handlerInstalled() { return trap.handler != nullptr; }

bool handling() { return trap.handling; }

void handle(FaultKind /*kind*/)
{
    // Every fault is handled alike. With no handler, or inside the handler itself,
    // the fault just ends its step: the program never stops for one.
    if (trap.handler == nullptr || trap.handling) {
        return;
    }
    trap.handling = true;
    try {
        trap.handler();
    } catch (const Fault&) {
        // A fault raised by the handler's own steps ends the handler quietly.
    }
    trap.handling = false;
}

void reset() { trap = TrapState{}; }

} // namespace ErrorTrap
