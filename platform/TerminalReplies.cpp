/*
 * Matches byte strings against the forms of terminal replies. The fit functions each take the
 * bytes read so far and tell whether they are no such reply, the start of one, or a whole one with
 * nothing after it. replyOf accepts only a whole fit and turns it into a TerminalReply;
 * mayBecomeAwaitedReply accepts only a start, and only of an awaited kind, so a whole reply gives
 * false there. No state is kept between calls: the bytes are read from the first one again each
 * time.
 */
#include "TerminalReplies.h"

#include <charconv>
#include <system_error>

namespace {

// How far bytes go towards one reply's form.
enum class Fit { none, prefix, whole };

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// CSI <marker> digits and semicolons <final>: DA1 with "?", DA2 with ">".
Fit fitAttributes(std::string_view bytes, char marker)
{
    // The array has no terminating NUL, so the view needs its length given.
    const char head[] = {'\x1b', '[', marker};
    const std::string_view opening(head, 3);
    // The complete opening is still a prefix, since the final byte is missing; so are no bytes at
    // all.
    if (bytes.size() <= opening.size()) {
        return opening.starts_with(bytes) ? Fit::prefix : Fit::none;
    }
    if (!bytes.starts_with(opening)) {
        return Fit::none;
    }
    const std::string_view body = bytes.substr(opening.size());
    for (std::size_t i = 0; i < body.size(); ++i) {
        if (isDigit(body[i]) || body[i] == ';') {
            continue;
        }
        // The first other byte decides: ESC [ ? 6 2 c is whole, but with a byte after the c it is
        // none.
        return body[i] == 'c' && i + 1 == body.size() ? Fit::whole : Fit::none;
    }
    return Fit::prefix;
}

// CSI row ; column R. Row 1 is left to keys: xterm sends Shift+F3 and the like as
// CSI 1 ; modifier R, and the program asks for no position on row 1.
Fit fitCursorPosition(std::string_view bytes, int& row, int& column)
{
    constexpr std::string_view opening = "\x1b[";
    if (bytes.size() <= opening.size()) {
        return opening.starts_with(bytes) ? Fit::prefix : Fit::none;
    }
    if (!bytes.starts_with(opening)) {
        return Fit::none;
    }
    const std::string_view body = bytes.substr(opening.size());
    const auto separator = body.find(';');
    // Without a semicolon the separator is npos, and this takes all the digits so far.
    const std::string_view rowText = body.substr(0, separator);
    if (rowText.empty() && separator != std::string_view::npos) {
        return Fit::none;
    }
    for (const char c : rowText) {
        if (!isDigit(c)) {
            return Fit::none;
        }
    }
    // At most four digits, so from_chars below cannot overflow an int.
    if (rowText.size() > 4) {
        return Fit::none;
    }
    if (separator == std::string_view::npos) {
        return Fit::prefix;
    }
    std::from_chars(rowText.data(), rowText.data() + rowText.size(), row);
    // Judged only once the semicolon has come: ESC [ 1 may still become row 12, while ESC [ 1 ; is
    // none.
    if (row < 2) {
        return Fit::none;
    }
    const std::string_view rest = body.substr(separator + 1);
    for (std::size_t i = 0; i < rest.size(); ++i) {
        if (i < 4 && isDigit(rest[i])) {
            continue;
        }
        // The column needs one to four digits, then R as the last byte. For ESC [ 1 2 ; 8 0 R, i
        // is 2 here and the column becomes 80.
        if (rest[i] != 'R' || i == 0 || i + 1 != rest.size()) {
            return Fit::none;
        }
        std::from_chars(rest.data(), rest.data() + i, column);
        return Fit::whole;
    }
    return Fit::prefix;
}

// DCS 0/1 <kind> r text ST, the form of DECRQSS ("$") and XTGETTCAP ("+") replies.
Fit fitStatusString(std::string_view bytes, char kind, bool& valid, std::string& text)
{
    const std::size_t openingSize = 5;
    // Checks as many of the five opening bytes as have come, so a cut anywhere in them is a
    // prefix.
    for (std::size_t i = 0; i < bytes.size() && i < openingSize; ++i) {
        const char c = bytes[i];
        const bool fits = i == 0   ? c == '\x1b'
                          : i == 1 ? c == 'P'
                          : i == 2 ? c == '0' || c == '1'
                          : i == 3 ? c == kind
                                   : c == 'r';
        if (!fits) {
            return Fit::none;
        }
    }
    if (bytes.size() <= openingSize) {
        return Fit::prefix;
    }
    const std::string_view body = bytes.substr(openingSize);
    for (std::size_t i = 0; i < body.size(); ++i) {
        const char c = body[i];
        if (c == '\x1b') {
            // An ESC at the end may be the first half of ST, so the reply is not whole yet.
            if (i + 1 == body.size()) {
                return Fit::prefix;
            }
            if (body[i + 1] != '\\' || i + 2 != body.size()) {
                return Fit::none;
            }
            // xterm before patch 312 answers a DECRQSS it knows with 0; a refused XTGETTCAP names what was asked.
            valid = bytes[2] == '1' || (kind == '$' && i > 0);
            // Leaves ST out: a body of 2, space, q, ESC, backslash gives "2 q".
            text = std::string(body.substr(0, i));
            return Fit::whole;
        }
        // Where char is signed, bytes from 0x80 up are negative and fail the first test; where
        // unsigned, the second.
        if (c < 0x20 || c > 0x7E) {
            return Fit::none;
        }
    }
    return Fit::prefix;
}

} // namespace

std::optional<TerminalReply> replyOf(std::string_view sequence)
{
    TerminalReply reply;
    if (fitAttributes(sequence, '?') == Fit::whole) {
        reply.kind = ReplyKind::primaryAttributes;
        // Drops the three opening bytes and the final c. A whole fit has at least four bytes, so
        // the length cannot wrap below zero.
        reply.text = std::string(sequence.substr(3, sequence.size() - 4));
        return reply;
    }
    if (fitAttributes(sequence, '>') == Fit::whole) {
        reply.kind = ReplyKind::secondaryAttributes;
        reply.text = std::string(sequence.substr(3, sequence.size() - 4));
        return reply;
    }
    if (fitCursorPosition(sequence, reply.row, reply.column) == Fit::whole) {
        reply.kind = ReplyKind::cursorPosition;
        return reply;
    }
    if (fitStatusString(sequence, '$', reply.valid, reply.text) == Fit::whole) {
        reply.kind = ReplyKind::statusString;
        return reply;
    }
    if (fitStatusString(sequence, '+', reply.valid, reply.text) == Fit::whole) {
        reply.kind = ReplyKind::capability;
        return reply;
    }
    return std::nullopt;
}

bool mayBecomeAwaitedReply(std::string_view bytes, const AwaitedReplies& awaited)
{
    // Only there to satisfy the fit functions' out parameters; the values are dropped.
    int row = 0;
    int column = 0;
    bool valid = false;
    std::string text;
    return (awaited.primaryAttributes && fitAttributes(bytes, '?') == Fit::prefix) ||
           (awaited.secondaryAttributes && fitAttributes(bytes, '>') == Fit::prefix) ||
           (awaited.cursorPosition && fitCursorPosition(bytes, row, column) == Fit::prefix) ||
           (awaited.statusString && fitStatusString(bytes, '$', valid, text) == Fit::prefix) ||
           (awaited.capability && fitStatusString(bytes, '+', valid, text) == Fit::prefix);
}

std::string cursorStyleOf(const TerminalReply& reply)
{
    // The text of a DECSCUSR report is its parameter and " q".
    const std::string_view text = reply.text;
    if (!reply.valid || !text.ends_with(" q")) {
        return {};
    }
    const std::string_view parameter = text.substr(0, text.size() - 2);
    // One or two digits pass, so "2 q" gives "2". A refused request and a malformed text both give
    // an empty string.
    const bool isStyle = !parameter.empty() && parameter.size() <= 2 &&
                         parameter.find_first_not_of("0123456789") == std::string_view::npos;
    return isStyle ? std::string(parameter) : std::string();
}
