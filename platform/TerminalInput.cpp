#include "TerminalInput.h"

#include "CodePage437.h"
#include "KeySequences.h"
#include "KeyTable.h"

#include <algorithm>

using Console::KeyName;

namespace {

constexpr std::uint8_t escapeByte = 0x1B;
constexpr std::uint8_t ctrlC = 0x03;
// Blanks that start a pasted line wait for its text. More than a full line of them
// fills the line whatever comes after, so the rest can go at once: a paste of blanks
// alone then costs no memory however long it is. The one past the line still rings.
constexpr std::size_t mostPastedBlanks = 256;

bool isBlank(std::uint8_t byte) { return byte == ' ' || byte == '\t'; }

// Where an ESC sequence stands, judged by its last byte.
enum class End {
    incomplete,
    whole,
    broken,         // the last byte is no part of it
    brokenByEscape, // a string ended by an ESC that is no ST: the ESC and the byte after it are no part
};

// ESC P (DCS) and ESC ] (OSC) start strings: replies, never keys.
bool isString(std::string_view sequence) { return sequence.size() >= 2 && (sequence[1] == 'P' || sequence[1] == ']'); }

End endOf(std::string_view sequence)
{
    const std::size_t size = sequence.size();
    if (size == 1) {
        return End::incomplete;
    }
    const auto second = static_cast<std::uint8_t>(sequence[1]);
    if (size == 2) {
        if (second == '[' || second == 'O' || second == 'P' || second == ']') {
            return End::incomplete;
        }
        return second >= 0x20 && second < 0x7F ? End::whole : End::broken;
    }
    const auto last = static_cast<std::uint8_t>(sequence.back());
    if (second == 'O') {
        return last >= 0x40 && last <= 0x7E ? End::whole : End::broken;
    }
    if (isString(sequence)) {
        if (static_cast<std::uint8_t>(sequence[size - 2]) == escapeByte) {
            return last == '\\' ? End::whole : End::brokenByEscape;
        }
        if (last == escapeByte) {
            return End::incomplete;
        }
        if (second == ']' && last == 0x07) {
            return End::whole; // xterm ends OSC with BEL too
        }
        return last >= 0x20 && last <= 0x7E ? End::incomplete : End::broken;
    }
    if (sequence[2] == '[') {
        // The Linux console's function keys: ESC [ [ and one letter.
        if (size == 3) {
            return End::incomplete;
        }
        return last >= 0x40 && last <= 0x7E ? End::whole : End::broken;
    }
    // rxvt ends Shift with an editing or function key with "$", elsewhere an intermediate byte.
    const std::string_view parameters = sequence.substr(2, size - 3);
    if (last == '$' && !parameters.empty() && parameters.find_first_not_of("0123456789") == std::string_view::npos) {
        return End::whole;
    }
    if (last >= 0x20 && last <= 0x3F) {
        return End::incomplete;
    }
    return last >= 0x40 && last <= 0x7E ? End::whole : End::broken;
}

} // namespace

std::size_t TerminalInput::takeTypedCharacters(std::string& line, std::size_t most, std::string_view& unfed,
                                               Clock::time_point arrival)
{
    std::size_t taken = 0;
    if (keyCount() > 0) {
        while (taken < most && keysTaken_ + taken < keys_.size()) {
            const Console::KeyMeaning meaning = Console::meaningOf(keys_[keysTaken_ + taken]);
            if (meaning.action != Console::EditAction::typeCharacter) {
                break;
            }
            line.push_back(static_cast<char>(meaning.character));
            ++taken;
        }
        keysTaken_ += taken;
        if (keysTaken_ == keys_.size()) {
            clearKeys();
        }
        return taken;
    }
    if (!readsPlainBytes(arrival)) {
        return 0;
    }
    const std::size_t count = std::min(most, unfed.size());
    while (taken < count && unfed[taken] >= ' ' && unfed[taken] < '\x7F') {
        ++taken;
    }
    line.append(unfed.substr(0, taken));
    unfed.remove_prefix(taken);
    // What typing them would leave: none of them is the CR of a CR LF pair.
    afterCarriageReturn_ = afterCarriageReturn_ && taken == 0;
    return taken;
}

void TerminalInput::feed(std::uint8_t byte, Clock::time_point arrival)
{
    // Nothing is pending between feeds: the byte is read at once, and what it gives
    // back after it.
    lastFed_ = arrival;
    read({byte, arrival});
    readPending();
}

void TerminalInput::feed(std::string_view bytes, Clock::time_point arrival)
{
    for (const char byte : bytes) {
        const auto value = static_cast<std::uint8_t>(byte);
        // An ASCII byte other than ESC, come with the one before it onto the ground, is
        // typed as it is: nothing held, pending, pasted or half a character can take it.
        if (value < 0x80 && value != escapeByte && readsPlainBytes(arrival)) {
            typed(value);
        } else {
            feed(value, arrival);
        }
    }
}

bool TerminalInput::readsPlainBytes(Clock::time_point arrival) const
{
    return groundLast_ == arrival && lastFed_ == arrival && held_.empty() && pending_.empty() && !pasting_ &&
           continuationBytesLeft_ == 0;
}

void TerminalInput::timePassed(Clock::time_point now)
{
    // What was held may give bytes back, which may start another sequence: each round
    // holds fewer bytes than the one before.
    while (!held_.empty()) {
        const std::size_t heldBefore = held_.size();
        decideHeld(now);
        readPending();
        if (held_.size() == heldBefore) {
            break;
        }
    }
    if (groundLast_ && pausedBetween(*groundLast_, now)) {
        groundPause(now);
    }
    if (pasting_ && now - pasteLast_ >= pasteEndPause) {
        endPaste();
    }
}

std::optional<TerminalInput::Clock::time_point> TerminalInput::decisionDue() const
{
    std::optional<Clock::time_point> due;
    const auto atLatest = [&due](Clock::time_point at) { due = due ? std::min(*due, at) : at; };
    const auto delay = std::max(escapeDelay_, std::chrono::milliseconds(1));
    if (!held_.empty()) {
        std::string bytes;
        for (const Arrived& arrived : held_) {
            bytes += static_cast<char>(arrived.byte);
        }
        // Past its bound an awaited reply's bytes still wait for a pause, as a key's do.
        const bool awaitedReply = endOf(bytes) == End::incomplete && mayBecomeAwaitedReply(bytes, awaited_);
        atLatest(awaitedReply ? std::max(held_.front().at + replyHoldLimit, held_.back().at + delay)
                              : held_.back().at + delay);
    }
    if (continuationBytesLeft_ > 0 && groundLast_) {
        atLatest(*groundLast_ + delay);
    }
    if (pasting_) {
        atLatest(pasteLast_ + pasteEndPause);
    }
    return due;
}

void TerminalInput::unreadUntil(Clock::time_point now)
{
    if (!lastFed_ || now <= *lastFed_) {
        return;
    }
    const Clock::duration shift = now - *lastFed_;
    for (Arrived& arrived : held_) {
        arrived.at += shift;
    }
    if (groundLast_) {
        *groundLast_ += shift;
    }
    pasteLast_ += shift;
    lastFed_ = now;
}

void TerminalInput::finish() { timePassed(Clock::time_point::max()); }

std::vector<TerminalInput::CursorReport> TerminalInput::takeCursorReports()
{
    std::vector<CursorReport> reports;
    std::erase_if(replies_, [&reports](const TerminalReply& reply) {
        if (reply.kind != ReplyKind::cursorPosition) {
            return false;
        }
        reports.push_back({reply.row, reply.column});
        return true;
    });
    return reports;
}

bool TerminalInput::takeDeviceAttributes()
{
    return std::erase_if(replies_, [](const TerminalReply& reply) {
               return reply.kind == ReplyKind::primaryAttributes;
           }) > 0;
}

std::optional<std::string> TerminalInput::takeCursorStyleReport()
{
    std::optional<std::string> style;
    std::erase_if(replies_, [&style](const TerminalReply& reply) {
        if (reply.kind != ReplyKind::statusString || reply.text.ends_with('m')) {
            return false;
        }
        style = cursorStyleOf(reply);
        return true;
    });
    return style;
}

std::vector<TerminalReply> TerminalInput::takeColorReplies()
{
    std::vector<TerminalReply> colors;
    std::erase_if(replies_, [&colors](const TerminalReply& reply) {
        const bool isColor = reply.kind == ReplyKind::capability ||
                             (reply.kind == ReplyKind::statusString && reply.text.ends_with('m'));
        if (isColor) {
            colors.push_back(reply);
        }
        return isColor;
    });
    return colors;
}

void TerminalInput::readPending()
{
    while (!pending_.empty()) {
        const Arrived arrived = pending_.front();
        pending_.pop_front();
        read(arrived);
    }
}

void TerminalInput::read(const Arrived& arrived)
{
    if (held_.empty()) {
        ground(arrived);
        return;
    }
    // Past the bound the middle of a sequence is not kept: its ends still tell what it is.
    if (held_.size() >= mostHeldBytes) {
        held_.erase(held_.begin() + 3);
    }
    held_.push_back(arrived);
    decideHeld(std::nullopt);
}

bool TerminalInput::pausedBetween(Clock::time_point before, Clock::time_point after) const
{
    return after > before && after - before >= escapeDelay_;
}

// The held bytes with the one just come, or with no byte until quietSince.
void TerminalInput::decideHeld(std::optional<Clock::time_point> quietSince)
{
    std::string bytes;
    for (const Arrived& arrived : held_) {
        bytes += static_cast<char>(arrived.byte);
    }
    const std::size_t size = bytes.size();
    const End end = endOf(bytes);
    if (end == End::whole) {
        if (const auto reply = replyOf(bytes)) {
            takeReply(*reply);
            held_.clear();
            return;
        }
    }
    if (end == End::brokenByEscape) {
        // A string reply without its terminator ends at the next ESC, which starts anew.
        if (const auto reply = replyOf(bytes.substr(0, size - 2) + "\x1b\\")) {
            takeReply(*reply);
        }
        giveBack(size - 2);
        return;
    }
    std::size_t firstPause = size;
    for (std::size_t i = 1; i < size; ++i) {
        if (pausedBetween(held_[i - 1].at, held_[i].at)) {
            firstPause = i;
            break;
        }
    }
    if (end == End::incomplete) {
        const Clock::time_point latest = quietSince.value_or(held_.back().at);
        if (latest - held_.front().at < replyHoldLimit && mayBecomeAwaitedReply(bytes, awaited_)) {
            return; // an awaited reply, whatever the pauses in it
        }
        const bool quietAfter = quietSince && pausedBetween(held_.back().at, *quietSince);
        if (firstPause == size && !quietAfter) {
            return; // the rest of the sequence may come yet
        }
    }
    if (end == End::incomplete && isString(bytes) && bytes.back() == static_cast<char>(escapeByte)) {
        // Cut off after an ESC that may start the next reply: the string ends there.
        if (const auto reply = replyOf(bytes.substr(0, size - 1) + "\x1b\\")) {
            takeReply(*reply);
        }
        giveBack(size - 1);
        return;
    }
    if (firstPause < size) {
        // Held across a pause for a reply that has not come: what came before the pause
        // was cut short by it, and what came after is read anew.
        if (firstPause == 1) {
            heldAsKeys(1, true);
            giveBack(1);
        } else if (isString(bytes)) {
            heldAsKeys(end == End::broken ? size - 1 : size, true);
            giveBack(end == End::broken ? size - 1 : size);
        } else {
            heldAsKeys(firstPause, true);
            giveBack(firstPause);
        }
        return;
    }
    if (end == End::broken) {
        heldAsKeys(size - 1, true);
        giveBack(size - 1);
        return;
    }
    heldAsKeys(size, end == End::incomplete);
    giveBack(size);
}

void TerminalInput::takeReply(const TerminalReply& reply) { replies_.push_back(reply); }

// The first keyBytes held bytes as keys: a whole sequence, or one cut short.
void TerminalInput::heldAsKeys(std::size_t keyBytes, bool cutShort)
{
    const Clock::time_point lastAt = held_[keyBytes - 1].at;
    if (groundLast_ && pausedBetween(*groundLast_, held_.front().at)) {
        groundPause(held_.front().at);
    }
    if (pasting_ && held_.front().at - pasteLast_ >= pasteEndPause) {
        endPaste();
    }
    groundLast_ = lastAt;
    if (pasting_) {
        pasteLast_ = lastAt;
    }
    cutCharacter(); // a character cut short by the sequence comes first
    afterCarriageReturn_ = false;
    std::string sequence;
    for (std::size_t i = 0; i < keyBytes; ++i) {
        sequence += static_cast<char>(held_[i].byte);
    }
    if (cutShort) {
        // Alone, the ESC was the Esc key; a sequence cut short is no key. Pasted, ESC is dropped.
        if (keyBytes == 1 && !pasting_) {
            emit(Console::namedKey(KeyName::esc));
        }
        return;
    }
    heldKey(sequence);
}

// A whole sequence that is no reply.
void TerminalInput::heldKey(const std::string& sequence)
{
    if (isString(sequence) || sequence == "\x1b\\") {
        return; // a reply the program did not ask for, or half of one
    }
    if (sequence == "\x1b[200~") {
        startPaste(held_.back().at);
        return;
    }
    if (sequence == "\x1b[201~") {
        endPaste();
        return;
    }
    if (pasting_) {
        // Pasted, the ESC is dropped and what followed it is text.
        pending_.insert(pending_.begin(), held_.begin() + 1, held_.begin() + static_cast<std::ptrdiff_t>(sequence.size()));
        return;
    }
    for (const KeyString& keyString : keyStrings_) {
        if (keyString.bytes == sequence) {
            emit(keyString.key);
            return;
        }
    }
    if (sequence.size() == 2) {
        // ESC and a character that starts no sequence: Esc, then the character.
        emit(Console::namedKey(KeyName::esc));
        pending_.push_front(held_[1]);
        return;
    }
    if (const auto key = keyOfSequence(sequence)) {
        emit(*key);
    }
}

// Held bytes from this one on are read anew, before any byte not yet read.
void TerminalInput::giveBack(std::size_t from)
{
    if (from < held_.size()) {
        pending_.insert(pending_.begin(), held_.begin() + static_cast<std::ptrdiff_t>(from), held_.end());
    }
    held_.clear();
}

void TerminalInput::ground(const Arrived& arrived)
{
    if (groundLast_ && pausedBetween(*groundLast_, arrived.at)) {
        groundPause(arrived.at);
    }
    if (pasting_ && arrived.at - pasteLast_ >= pasteEndPause) {
        endPaste();
    }
    if (arrived.byte == escapeByte) {
        // Its time counts once it is known to be no reply.
        held_.push_back(arrived);
        decideHeld(std::nullopt);
        return;
    }
    groundLast_ = arrived.at;
    if (pasting_) {
        pasteLast_ = arrived.at;
        pasted(arrived.byte);
    } else {
        typed(arrived.byte);
    }
}

// Bytes that come after a pause are keys of their own: a late LF is Enter again.
void TerminalInput::groundPause(Clock::time_point)
{
    cutCharacter();
    afterCarriageReturn_ = false;
}

void TerminalInput::typed(std::uint8_t byte)
{
    if (continuationBytesLeft_ > 0) {
        utf8(byte);
        return;
    }
    const bool lineFeedOfPair = byte == '\n' && afterCarriageReturn_;
    afterCarriageReturn_ = byte == '\r';
    if (lineFeedOfPair) {
        return;
    }
    if (byte == '\r' || byte == '\n') {
        emit(Console::namedKey(KeyName::enter));
    } else if (byte == 0x7F || byte == 0x08) {
        emit(Console::namedKey(KeyName::backspace));
    } else if (byte < 0x80) {
        emit(Console::characterKey(byte));
    } else if (byte >= 0xC2 && byte <= 0xF4) {
        // A UTF-8 lead byte; overlong and out-of-range forms are refused below.
        continuationBytesLeft_ = byte >= 0xF0 ? 3 : byte >= 0xE0 ? 2 : 1;
        codePoint_ = byte & (0x3Fu >> continuationBytesLeft_);
        smallestCodePoint_ = continuationBytesLeft_ == 1 ? 0x80 : continuationBytesLeft_ == 2 ? 0x800 : 0x10000;
    } else {
        emit(Console::namedKey(KeyName::unusable));
    }
}

void TerminalInput::utf8(std::uint8_t byte)
{
    if ((byte & 0xC0) != 0x80) {
        // A broken character: it rings the bell, and the byte that broke it counts on its own.
        cutCharacter();
        typed(byte);
        return;
    }
    codePoint_ = (codePoint_ << 6) | (byte & 0x3Fu);
    if (--continuationBytesLeft_ > 0) {
        return;
    }
    const bool valid = codePoint_ >= smallestCodePoint_ && codePoint_ <= 0x10FFFF &&
                       !(codePoint_ >= 0xD800 && codePoint_ <= 0xDFFF);
    const auto byteOf = valid ? CodePage437::fromUnicode(codePoint_) : std::nullopt;
    // Glyphs of the control range would be taken as control keys: only printable ones count.
    if (byteOf && *byteOf >= 0x80) {
        emit(Console::characterKey(*byteOf));
    } else {
        emit(Console::namedKey(KeyName::unusable));
    }
}

void TerminalInput::cutCharacter()
{
    if (continuationBytesLeft_ > 0) {
        continuationBytesLeft_ = 0;
        emit(Console::namedKey(KeyName::unusable));
    }
}

void TerminalInput::pasted(std::uint8_t byte)
{
    if (byte == ctrlC) {
        // Ctrl+C always ends the program: a paste left open must not take it.
        endPaste();
        typed(byte);
        return;
    }
    const bool lineFeedOfPair = byte == '\n' && afterCarriageReturn_;
    afterCarriageReturn_ = byte == '\r';
    if (byte == '\r' || byte == '\n') {
        if (!lineFeedOfPair) {
            pastedLineBreak();
        }
    } else if (isBlank(byte)) {
        if (pastedLineHasText_) {
            typed(byte);
        } else if (pastedBlanks_.size() < mostPastedBlanks) {
            pastedBlanks_ += static_cast<char>(byte);
        }
    } else if (byte >= 0x20 && byte != 0x7F) {
        for (const char blank : pastedBlanks_) {
            typed(static_cast<std::uint8_t>(blank));
        }
        pastedBlanks_.clear();
        typed(byte);
        pastedLineHasText_ = true;
    }
    // Other control bytes are dropped: pasted, they would act as editing keys.
}

void TerminalInput::pastedLineBreak()
{
    if (pastedLineHasText_) {
        cutCharacter();
        emit(Console::namedKey(KeyName::enter));
    }
    pastedLineHasText_ = false;
    pastedBlanks_.clear();
}

void TerminalInput::startPaste(Clock::time_point at)
{
    pasting_ = true;
    pasteLast_ = at;
    pastedLineHasText_ = false;
    pastedBlanks_.clear();
}

void TerminalInput::endPaste()
{
    if (!pasting_) {
        return;
    }
    pasting_ = false;
    for (const char blank : pastedBlanks_) {
        typed(static_cast<std::uint8_t>(blank));
    }
    pastedBlanks_.clear();
    afterCarriageReturn_ = false;
}
