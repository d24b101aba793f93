#pragma once

// What must still be written when a signal ends the program, such as a page on its
// way to the printer. A word is said at most once, by say(), or never, once
// withdrawn. While a word is waiting every fatal signal is caught here first: the
// words are said and the signal handed on to the action it had before (the default,
// the terminal's handler, a sanitizer's). A handler of the program's own that ends
// the program calls say() too, in case it was put in after the words.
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
