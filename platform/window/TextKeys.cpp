/*
 * Turns UTF-8 text into console keys by feeding its bytes to a TerminalInput and gathering the
 * keys that come out. Typed text loses only its control bytes; a paste is first cut to whole
 * lines, then walked with per-line state that decides which breaks become Enter. Both finish by
 * flushing a character still incomplete.
 */
#include "TextKeys.h"

#include "TerminalInput.h"

#include <string>

namespace {

// Bytes of a multi-byte UTF-8 character are 0x80 or above, so they pass as text.
bool isControl(std::uint8_t byte) { return byte < 0x20 || byte == 0x7F; }
bool isBlank(std::uint8_t byte) { return byte == ' ' || byte == '\t'; }

// Bytes through the terminal input, which knows UTF-8 and code page 437.
class Typist {
public:
    void type(std::uint8_t byte)
    {
        input_.feed(byte, {});
        take();
    }
    void type(std::string_view bytes)
    {
        for (const char byte : bytes) {
            type(static_cast<std::uint8_t>(byte));
        }
    }
    void press(Console::Key key)
    {
        // Comes first so that a pending character's keys stay ahead of this one.
        finishCharacter();
        keys_.push_back(key);
    }
    std::vector<Console::Key> finish()
    {
        finishCharacter();
        return std::move(keys_);
    }

private:
    void take()
    {
        while (const auto key = input_.nextKey()) {
            keys_.push_back(*key);
        }
    }
    // A character cut short by what follows rings the bell before it.
    void finishCharacter()
    {
        input_.finish();
        take();
    }

    TerminalInput input_;
    std::vector<Console::Key> keys_;
};

std::string_view wholeLinesWithin(std::string_view text, std::size_t limit)
{
    if (text.size() <= limit) {
        return text;
    }
    // With a limit of 4, "ab\ncd" gives "ab\n"; a first line longer than the limit gives nothing.
    const std::size_t lineEnd = text.substr(0, limit).find_last_of("\r\n");
    return lineEnd == std::string_view::npos ? std::string_view() : text.substr(0, lineEnd + 1);
}

} // namespace

std::vector<Console::Key> keysOfTypedText(std::string_view utf8)
{
    Typist typist;
    for (const char c : utf8) {
        if (const auto byte = static_cast<std::uint8_t>(c); !isControl(byte)) {
            typist.type(byte);
        }
    }
    return typist.finish();
}

std::vector<Console::Key> keysOfPaste(std::string_view utf8)
{
    Typist typist;
    bool lineHasText = false;
    std::string heldBlanks; // a line's leading blanks, typed once text follows them
    bool afterCarriageReturn = false;
    for (const char c : wholeLinesWithin(utf8, maxPastedBytes)) {
        const auto byte = static_cast<std::uint8_t>(c);
        // In "a\r\nb" the CR presses Enter and the LF right after it does nothing.
        const bool lineFeedOfPair = byte == '\n' && afterCarriageReturn;
        afterCarriageReturn = byte == '\r';
        if (byte == '\r' || byte == '\n') {
            if (!lineFeedOfPair && lineHasText) {
                typist.press(Console::namedKey(Console::KeyName::enter));
            }
            if (!lineFeedOfPair) {
                lineHasText = false;
                heldBlanks.clear();
            }
        } else if (isBlank(byte)) {
            if (lineHasText) {
                typist.type(byte);
            } else {
                heldBlanks += c;
            }
        } else if (!isControl(byte)) {
            // The line is now known not to be blank, so its indentation goes in first.
            typist.type(heldBlanks);
            heldBlanks.clear();
            typist.type(byte);
            lineHasText = true;
        }
    }
    // Blanks after the last break are typed even with no text behind them: "a\n  " gives a, Enter
    // and two spaces.
    typist.type(heldBlanks);
    return typist.finish();
}
