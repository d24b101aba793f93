#pragma once

#include "ConsoleDevices.h"
#include "KeyDecoder.h"

#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <utility>
#include <vector>

// A key as the terminal's own terminfo entry spells it; it goes before the forms
// built into the decoder. Only ESC sequences count: the control bytes are the line
// editor's own keys.
struct KeyString {
    std::string bytes;
    Console::Key key;
};

// What a terminal sends, split into keys, pasted text and the replies to the
// front end's own queries. Replies never become keys. A bracketed paste (between
// CSI 200~ and CSI 201~) is typed as its text: every line break is Enter, empty
// lines and blank ones are dropped, so that a paste can never end the program, and
// escape and control bytes are dropped, so that pasted text cannot act as keys.
// Typed, LF is Enter as CR is: the terminal's cooked mode turns Enter into LF in
// what is typed ahead before the program starts, and tmux sends the keypad's Enter
// so. It works without timing: the reader calls inputPaused when no byte has come
// for a while, which tells a lone ESC (the Esc key) from the start of a sequence
// and keeps bytes that came apart from making one key.
class TerminalInput {
public:
    explicit TerminalInput(std::vector<KeyString> keyStrings = {}) : keyStrings_(std::move(keyStrings)) {}

    struct CursorReport {
        int row = 0;
        int column = 0;

        friend bool operator==(const CursorReport&, const CursorReport&) = default;
    };

    void feed(std::uint8_t byte);
    void inputPaused();
    // Bytes of a key, or a reply, are held until the rest comes or the input pauses.
    bool waitingForMore() const;

    std::optional<Console::Key> nextKey();
    std::size_t keyCount() const { return keys_.size(); }
    void clearKeys() { keys_.clear(); }

    // Cursor position reports (CSI row ; column R) for rows 2 and below: row 1 is
    // left to keys, as xterm sends Shift+F3 and the like as CSI 1 ; modifier R.
    std::vector<CursorReport> takeCursorReports();
    // A device attributes reply (CSI ? ... c) has come since the last call.
    bool takeDeviceAttributes();
    // The reply to the cursor style request (DECRQSS for DECSCUSR), once it has come:
    // the style's DECSCUSR parameter, or empty where the terminal knew none.
    std::optional<std::string> takeCursorStyleReport();

private:
    enum class State { ground, escape, csi, ss3, linuxFunction, statusReport };

    void escape(std::uint8_t byte);
    void csi(std::uint8_t byte);
    void statusReport(std::uint8_t byte);
    void sequenceDone(); // sequence_ holds a whole ESC sequence
    bool takeReply();
    bool takeKeyString();
    void pasted(std::uint8_t byte);
    void pastedLineBreak();
    void toDecoder(std::uint8_t byte);
    void toDecoder(const std::string& bytes);
    void heldBytesOn(); // the held ESC sequence is no reply: on to the keys, or pasted text
    void heldBytesCutShort(); // the same for a sequence broken off by the byte after it
    void finishDecoder();

    std::vector<KeyString> keyStrings_;
    KeyDecoder decoder_;
    std::deque<Console::Key> keys_;
    State state_ = State::ground;
    std::string sequence_; // the ESC sequence being read, ESC included
    int utf8BytesLeft_ = 0;

    bool pasting_ = false;
    bool afterCarriageReturn_ = false; // a pasted CR, whose LF is no second line break
    bool pastedLineHasText_ = false;
    std::string pastedBlanks_; // blanks at the start of a pasted line, typed once text follows

    std::vector<CursorReport> cursorReports_;
    bool deviceAttributes_ = false;
    std::optional<std::string> cursorStyleReport_;
};
