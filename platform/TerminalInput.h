#pragma once

#include "ConsoleDevices.h"
#include "TerminalReplies.h"

#include <chrono>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// A key as the terminal's own terminfo entry spells it; it goes before the forms of
// the key table. Only ESC sequences count: the control bytes are the line editor's
// own keys.
struct KeyString {
    std::string bytes;
    Console::Key key;
};

// The one reading of what a terminal sends: keys, pasted text, and the replies to the
// program's own queries. Each byte is read once. An ESC sequence is tried against the
// replies first (TerminalReplies.h), then the paste's markers, then the terminfo key
// strings and the key table (KeySequences.h).
//
// Timing: every byte comes with its arrival. Bytes apart by the Esc delay or more are
// no part of one key: a lone ESC is the Esc key, a sequence cut short is dropped, a
// late LF is Enter again. Bytes that can still become a reply the program awaits are
// held across any pause (within a bound), and a reply never becomes keys, nor eats
// the keys around it. ESC followed by a character that starts no sequence read here
// is Esc and that character: a multiplexer hands both over in one write.
//
// A bracketed paste (between CSI 200~ and CSI 201~) is typed as its text: every line
// break is Enter, empty and blank lines are dropped so that a paste can never end the
// program, and escape and control bytes are dropped so that pasted text cannot act
// as keys, all but Ctrl+C, which ends the paste and is the key. A paste whose end
// marker never comes ends after a pause in its bytes.
//
// Typed, LF is Enter as CR is: the terminal's cooked mode turns Enter into LF in what
// is typed ahead before the program starts, and tmux sends the keypad's Enter so.
// UTF-8 is read as code page 437.
class TerminalInput {
public:
    using Clock = std::chrono::steady_clock;

    static constexpr std::chrono::milliseconds defaultEscapeDelay{20};
    // A string of bytes that can still be an awaited reply waits this long at most for
    // its rest: a terminal over a slow link answers within about a second.
    static constexpr std::chrono::milliseconds replyHoldLimit{3000};
    // Longer than any reply a terminal gives; past it the bytes are none.
    static constexpr std::size_t mostHeldBytes = 256;
    // A paste comes in one burst: a pause this long in it means its end marker was lost.
    static constexpr std::chrono::milliseconds pasteEndPause{1000};

    explicit TerminalInput(std::vector<KeyString> keyStrings = {},
                           std::chrono::milliseconds escapeDelay = defaultEscapeDelay)
        : keyStrings_(std::move(keyStrings)), escapeDelay_(escapeDelay)
    {
    }

    // The replies the program waits for now.
    void awaitReplies(const AwaitedReplies& awaited) { awaited_ = awaited; }

    void feed(std::uint8_t byte, Clock::time_point arrival);
    void feed(std::string_view bytes, Clock::time_point arrival);
    // No byte has come until now.
    void timePassed(Clock::time_point now);
    // When what is held now is decided if no byte comes first; none: nothing waits.
    std::optional<Clock::time_point> decisionDue() const;
    // The input was left unread until now (the keys read ahead were full): the time
    // before is no pause in what the terminal sent.
    void unreadUntil(Clock::time_point now);
    // Decides what is held as the end of the input does.
    void finish();
    // Bytes of a key, a character or a reply are held for their rest.
    bool waitingForMore() const { return !held_.empty() || continuationBytesLeft_ > 0; }

    std::optional<Console::Key> nextKey()
    {
        if (keyCount() == 0) {
            return std::nullopt;
        }
        return takeKey();
    }
    // The next key, when keyCount() says there is one. Inline and without an optional:
    // a file piped in is read key by key, millions of them.
    Console::Key takeKey()
    {
        const Console::Key key = keys_[keysTaken_++];
        if (keysTaken_ == keys_.size()) {
            keys_.clear();
            keysTaken_ = 0;
        }
        return key;
    }
    std::size_t keyCount() const { return keys_.size() - keysTaken_; }
    // The characters the line editor types next, at most `most`, taken and appended to
    // `line`; how many. They are the keys next in line, as far as the editor types them
    // as characters; where no key waits and nothing is held, the printable ASCII bytes at
    // the front of `unfed`, bytes that arrived then and were not fed yet: those are taken
    // from it, leaving the parser as feeding them and taking their keys would.
    std::size_t takeTypedCharacters(std::string& line, std::size_t most, std::string_view& unfed,
                                    Clock::time_point arrival);
    void clearKeys()
    {
        keys_.clear();
        keysTaken_ = 0;
    }

    std::vector<TerminalReply> takeReplies() { return std::exchange(replies_, {}); }

    // The replies by kind, for the display's probes.
    struct CursorReport {
        int row = 0;
        int column = 0;

        friend bool operator==(const CursorReport&, const CursorReport&) = default;
    };
    std::vector<CursorReport> takeCursorReports();
    // A device attributes reply (DA1) has come since the last call.
    bool takeDeviceAttributes();
    // The reply to the cursor style request (DECRQSS for DECSCUSR), once it has come:
    // the style's DECSCUSR parameter, or empty where the terminal knew none.
    std::optional<std::string> takeCursorStyleReport();
    // The replies to the colour probes: XTGETTCAP, and DECRQSS of SGR.
    std::vector<TerminalReply> takeColorReplies();

private:
    struct Arrived {
        std::uint8_t byte = 0;
        Clock::time_point at;
    };

    void readPending();
    void read(const Arrived& arrived);
    void decideHeld(std::optional<Clock::time_point> quietSince);
    bool pausedBetween(Clock::time_point before, Clock::time_point after) const;
    void takeReply(const TerminalReply& reply);
    void heldAsKeys(std::size_t keyBytes, bool cutByPause);
    void heldKey(const std::string& sequence);
    void giveBack(std::size_t from);
    void ground(const Arrived& arrived);
    void groundPause(Clock::time_point at);
    void typed(std::uint8_t byte);
    bool readsPlainBytes(Clock::time_point arrival) const;
    void pasted(std::uint8_t byte);
    void pastedLineBreak();
    void startPaste(Clock::time_point at);
    void endPaste();
    void utf8(std::uint8_t byte);
    void cutCharacter();
    void emit(Console::Key key) { keys_.push_back(key); }

    std::vector<KeyString> keyStrings_;
    std::chrono::milliseconds escapeDelay_;
    AwaitedReplies awaited_;

    std::deque<Arrived> pending_;     // bytes to read: fed, or given back by a sequence that was none
    std::vector<Arrived> held_;       // the ESC sequence being read
    std::optional<Clock::time_point> lastFed_;
    std::optional<Clock::time_point> groundLast_; // the last byte read as a key or as text

    bool afterCarriageReturn_ = false;
    char32_t codePoint_ = 0;
    int continuationBytesLeft_ = 0;
    char32_t smallestCodePoint_ = 0;

    bool pasting_ = false;
    Clock::time_point pasteLast_{};
    bool pastedLineHasText_ = false;
    std::string pastedBlanks_; // blanks at the start of a pasted line, typed once text follows

    // Taken from the front: a vector, read up to keysTaken_ and emptied once all are taken.
    std::vector<Console::Key> keys_;
    std::size_t keysTaken_ = 0;
    std::vector<TerminalReply> replies_;
};
