#pragma once

#include <optional>
#include <string>
#include <string_view>

// The replies a terminal gives to the queries a program sends it, as whole escape
// sequences (ESC included). None of them is ever a key.
enum class ReplyKind {
    primaryAttributes,   // DA1: CSI ? ... c
    secondaryAttributes, // DA2: CSI > ... c
    cursorPosition,      // CPR: CSI row ; column R, for rows 2 and below
    statusString,        // DECRQSS: DCS 0/1 $ r text ST
    capability,          // XTGETTCAP: DCS 0/1 + r text ST
};

struct TerminalReply {
    ReplyKind kind = ReplyKind::primaryAttributes;
    // The parameters of DA1 and DA2; the text of DECRQSS and XTGETTCAP.
    std::string text;
    // DECRQSS and XTGETTCAP: 1, the terminal knew what was asked; 0, it did not.
    bool valid = true;
    int row = 0;
    int column = 0;

    friend bool operator==(const TerminalReply&, const TerminalReply&) = default;
};

// The replies a program still waits for. Bytes that can still become one of them are
// held whatever the pauses in them; any other sequence is cut by a pause.
struct AwaitedReplies {
    bool primaryAttributes = false;
    bool secondaryAttributes = false;
    bool cursorPosition = false;
    bool statusString = false;
    bool capability = false;

    bool any() const { return primaryAttributes || secondaryAttributes || cursorPosition || statusString || capability; }
    friend bool operator==(const AwaitedReplies&, const AwaitedReplies&) = default;
};

// A whole sequence as the reply it is, of any kind, awaited or not.
std::optional<TerminalReply> replyOf(std::string_view sequence);

// Whether bytes that are no whole sequence yet can still become an awaited reply.
bool mayBecomeAwaitedReply(std::string_view bytes, const AwaitedReplies& awaited);

// The cursor style of a DECRQSS reply to the DECSCUSR request: its parameter, or
// empty where the terminal knew none.
std::string cursorStyleOf(const TerminalReply& reply);
