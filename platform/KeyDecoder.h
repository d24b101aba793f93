#pragma once

#include "ConsoleDevices.h"

#include <cstdint>
#include <deque>
#include <optional>
#include <string>

// Turns the bytes a terminal sends into keys: printable characters, control bytes
// (which the line editor reads by its key table), CR, LF or CR LF as Enter, 0x7F and
// 0x08 as Backspace, the escape sequences of xterm, rxvt and the Linux console as
// their keys (the application keypad's as its characters and Enter, the extended
// keyboard reports as the keys they name), and UTF-8 as code page 437. It works
// without timing: ESC followed by "[" or "O" starts a sequence, ESC followed by a
// letter or digit is Alt with it, any other ESC is Esc; finish() marks the end of
// the input or a pause in it.
class KeyDecoder {
public:
    void feed(std::uint8_t byte);
    // The end of the input: a lone ESC is Esc; a sequence cut short is dropped.
    void finish();

    std::optional<Console::Key> next();
    bool empty() const { return keys_.empty(); }
    void clear() { keys_.clear(); }

private:
    enum class State { ground, escape, csi, linuxFunction, ss3, utf8 };

    void ground(std::uint8_t byte);
    void escape(std::uint8_t byte);
    void csi(std::uint8_t byte);
    void ss3(std::uint8_t byte);
    void utf8(std::uint8_t byte);
    void finishCsi(char final);
    void emit(Console::Key key) { keys_.push_back(key); }

    std::deque<Console::Key> keys_;
    State state_ = State::ground;
    bool afterCarriageReturn_ = false;
    std::string sequence_;        // parameter and intermediate bytes of a CSI sequence
    char32_t codePoint_ = 0;
    int continuationBytesLeft_ = 0;
    char32_t smallestCodePoint_ = 0;
};
