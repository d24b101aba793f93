#pragma once

// What must still be written when a signal ends the program, such as a page on its
// way to the printer. A word is said at most once: by say(), which every handler of
// a fatal signal calls before the program ends, or never, once withdrawn. While a
// word is waiting, a fatal signal that nothing else handles (no terminal, say) is
// caught here, the words said and the signal raised again with its default action.
namespace LastWords {

// Embedded in the owner's own record; `say` may use only async-signal-safe calls.
struct Word {
    void (*say)(Word& word) noexcept = nullptr;
};

// False when every place is taken. add and withdraw are for one thread only.
bool add(Word& word);

// True when the word was withdrawn unsaid; false when say() has taken it (and may
// still be saying it on another thread), or it was never added.
bool withdraw(Word& word);

// Says every waiting word. Async-signal-safe.
void say() noexcept;

} // namespace LastWords
