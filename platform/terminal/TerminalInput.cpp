#include "TerminalInput.h"

#include <charconv>
#include <utility>

using Console::Key;

namespace {

constexpr std::uint8_t escapeByte = 0x1B;
// Longer than any key or reply a terminal sends; past it the bytes are not one.
constexpr std::size_t longestSequence = 32;
// Blanks that start a pasted line wait for its text. More than a full line of them
// fills the line whatever comes after, so the rest can go at once: a paste of blanks
// alone then costs no memory however long it is. The one past the line still rings.
constexpr std::size_t mostPastedBlanks = 256;

bool isBlank(std::uint8_t byte) { return byte == ' ' || byte == '\t'; }

// "12;40" as two numbers.
std::optional<TerminalInput::CursorReport> readPosition(std::string_view text)
{
    TerminalInput::CursorReport report;
    const char* end = text.data() + text.size();
    const auto [afterRow, rowError] = std::from_chars(text.data(), end, report.row);
    if (rowError != std::errc{} || afterRow == end || *afterRow != ';') {
        return std::nullopt;
    }
    const auto [afterColumn, columnError] = std::from_chars(afterRow + 1, end, report.column);
    if (columnError != std::errc{} || afterColumn != end) {
        return std::nullopt;
    }
    return report;
}

} // namespace

void TerminalInput::feed(std::uint8_t byte)
{
    switch (state_) {
    case State::ground:
        if (byte == escapeByte) {
            sequence_.assign(1, static_cast<char>(escapeByte));
            afterCarriageReturn_ = false;
            state_ = State::escape;
        } else if (pasting_) {
            pasted(byte);
        } else {
            toDecoder(byte);
        }
        break;
    case State::escape: escape(byte); break;
    case State::csi: csi(byte); break;
    case State::statusReport: statusReport(byte); break;
    case State::ss3:
    case State::linuxFunction:
        // ESC O and the Linux console's ESC [ [ take exactly one more byte.
        if (byte == escapeByte) {
            state_ = State::ground;
            heldBytesCutShort();
            feed(byte);
        } else {
            sequence_ += static_cast<char>(byte);
            sequenceDone();
        }
        break;
    }
}

void TerminalInput::inputPaused()
{
    if (state_ != State::ground) {
        state_ = State::ground;
        heldBytesOn();
    }
    finishDecoder();
    afterCarriageReturn_ = false;
}

bool TerminalInput::waitingForMore() const { return state_ != State::ground || utf8BytesLeft_ > 0; }

std::optional<Key> TerminalInput::nextKey()
{
    if (keys_.empty()) {
        return std::nullopt;
    }
    const Key key = keys_.front();
    keys_.pop_front();
    return key;
}

std::vector<TerminalInput::CursorReport> TerminalInput::takeCursorReports() { return std::exchange(cursorReports_, {}); }

bool TerminalInput::takeDeviceAttributes() { return std::exchange(deviceAttributes_, false); }

std::optional<std::string> TerminalInput::takeCursorStyleReport() { return std::exchange(cursorStyleReport_, {}); }

void TerminalInput::escape(std::uint8_t byte)
{
    if (byte == '[') {
        sequence_ += '[';
        state_ = State::csi;
    } else if (byte == 'O') {
        sequence_ += 'O';
        state_ = State::ss3;
    } else if (byte == 'P') {
        sequence_ += 'P'; // DCS, or Alt+P
        state_ = State::statusReport;
    } else if (byte == escapeByte) {
        // The first ESC was the Esc key (dropped in a paste); the second may start a sequence.
        inputPaused();
        sequence_.assign(1, static_cast<char>(escapeByte));
        state_ = State::escape;
    } else {
        // Alt with a key, or Esc followed by a key.
        sequence_ += static_cast<char>(byte);
        sequenceDone();
    }
}

void TerminalInput::csi(std::uint8_t byte)
{
    if (byte == '[' && sequence_.size() == 2) {
        sequence_ += '[';
        state_ = State::linuxFunction;
    } else if (byte == '$' && sequence_.size() > 2 &&
               sequence_.find_first_not_of("0123456789", 2) == std::string::npos) {
        sequence_ += '$'; // rxvt's Shift with an editing or function key
        sequenceDone();
    } else if (byte >= 0x20 && byte <= 0x3F && sequence_.size() < longestSequence) {
        sequence_ += static_cast<char>(byte); // a parameter or intermediate byte
    } else if (byte >= 0x40 && byte <= 0x7E) {
        sequence_ += static_cast<char>(byte); // the final byte
        sequenceDone();
    } else {
        // Not a sequence after all: what was held goes as it came, then this byte.
        state_ = State::ground;
        heldBytesCutShort();
        feed(byte);
    }
}

// A status report, DCS 1 $ r <text> ST (xterm before patch 312 says 0 for 1), the
// one DCS a terminal sends here. Anything else after ESC P was Alt+P and more keys.
void TerminalInput::statusReport(std::uint8_t byte)
{
    constexpr std::string_view opening = "\x1bP?$r"; // ? stands for 0 or 1
    const std::size_t at = sequence_.size();
    const bool afterEscape = sequence_.back() == static_cast<char>(escapeByte);
    bool fits = false;
    if (at < opening.size()) {
        fits = opening[at] == '?' ? byte == '0' || byte == '1' : byte == static_cast<std::uint8_t>(opening[at]);
    } else if (afterEscape) {
        fits = byte == '\\'; // ST: ESC backslash
    } else {
        fits = (byte == escapeByte || (byte >= 0x20 && byte <= 0x7E)) && at < longestSequence;
    }
    if (!fits) {
        state_ = State::ground;
        heldBytesOn();
        feed(byte);
        return;
    }
    sequence_ += static_cast<char>(byte);
    if (!afterEscape || at < opening.size()) {
        return;
    }
    // The text of a DECSCUSR report is its parameter and " q".
    const std::string_view text = std::string_view(sequence_).substr(opening.size(), at - 1 - opening.size());
    const std::string_view parameter = text.substr(0, text.size() >= 2 ? text.size() - 2 : 0);
    const bool isStyle = text.ends_with(" q") && !parameter.empty() && parameter.size() <= 2 &&
                         parameter.find_first_not_of("0123456789") == std::string_view::npos;
    cursorStyleReport_ = isStyle ? std::string(parameter) : std::string();
    sequence_.clear();
    state_ = State::ground;
}

void TerminalInput::sequenceDone()
{
    state_ = State::ground;
    if (takeReply() || takeKeyString()) {
        sequence_.clear();
        return;
    }
    heldBytesOn();
}

bool TerminalInput::takeKeyString()
{
    if (pasting_) {
        return false;
    }
    for (const KeyString& keyString : keyStrings_) {
        if (keyString.bytes == sequence_) {
            finishDecoder(); // a character cut short by the key comes first
            keys_.push_back(keyString.key);
            return true;
        }
    }
    return false;
}

bool TerminalInput::takeReply()
{
    if (sequence_.size() < 3 || sequence_[1] != '[') {
        return false;
    }
    const char final = sequence_.back();
    const std::string_view parameters = std::string_view(sequence_).substr(2, sequence_.size() - 3);
    if (final == '~' && parameters == "200") {
        pasting_ = true;
        pastedLineHasText_ = false;
        pastedBlanks_.clear();
        return true;
    }
    if (final == '~' && parameters == "201") {
        if (pasting_) {
            toDecoder(pastedBlanks_);
            pasting_ = false;
        }
        return true;
    }
    if (final == 'c' && !parameters.empty() && parameters.front() == '?') {
        deviceAttributes_ = true;
        return true;
    }
    if (final == 'R') {
        if (const auto report = readPosition(parameters); report && report->row >= 2) {
            cursorReports_.push_back(*report);
            return true;
        }
    }
    return false;
}

void TerminalInput::pasted(std::uint8_t byte)
{
    const bool lineFeedOfPair = byte == '\n' && afterCarriageReturn_;
    afterCarriageReturn_ = byte == '\r';
    if (byte == '\r' || byte == '\n') {
        if (!lineFeedOfPair) {
            pastedLineBreak();
        }
    } else if (isBlank(byte)) {
        if (pastedLineHasText_) {
            toDecoder(byte);
        } else if (pastedBlanks_.size() < mostPastedBlanks) {
            pastedBlanks_ += static_cast<char>(byte);
        }
    } else if (byte >= 0x20 && byte != 0x7F) {
        toDecoder(pastedBlanks_);
        pastedBlanks_.clear();
        toDecoder(byte);
        pastedLineHasText_ = true;
    }
    // Other control bytes are dropped: pasted, they would act as editing keys.
}

void TerminalInput::pastedLineBreak()
{
    if (pastedLineHasText_) {
        toDecoder('\r');
    }
    pastedLineHasText_ = false;
    pastedBlanks_.clear();
}

void TerminalInput::heldBytesOn()
{
    if (pasting_) {
        // Pasted, the ESC is dropped and what followed it is text.
        for (std::size_t i = 1; i < sequence_.size(); ++i) {
            pasted(static_cast<std::uint8_t>(sequence_[i]));
        }
    } else {
        toDecoder(sequence_);
    }
    sequence_.clear();
}

void TerminalInput::heldBytesCutShort()
{
    const bool typed = !pasting_;
    heldBytesOn();
    // The decoder drops the sequence now: a reply that follows never reaches it, and
    // the bytes after the reply must not finish the sequence.
    if (typed) {
        finishDecoder();
    }
}

void TerminalInput::finishDecoder()
{
    decoder_.finish();
    utf8BytesLeft_ = 0;
    while (const auto key = decoder_.next()) {
        keys_.push_back(*key);
    }
}

void TerminalInput::toDecoder(std::uint8_t byte)
{
    if (byte >= 0xC2 && byte <= 0xF4) {
        utf8BytesLeft_ = byte >= 0xF0 ? 3 : byte >= 0xE0 ? 2 : 1;
    } else if (byte >= 0x80 && byte <= 0xBF && utf8BytesLeft_ > 0) {
        --utf8BytesLeft_;
    } else {
        utf8BytesLeft_ = 0;
    }
    decoder_.feed(byte);
    while (const auto key = decoder_.next()) {
        keys_.push_back(*key);
    }
}

void TerminalInput::toDecoder(const std::string& bytes)
{
    for (const char byte : bytes) {
        toDecoder(static_cast<std::uint8_t>(byte));
    }
}
