// The terminal's input on arbitrary bytes mixed with what a terminal really sends
// between keys: the longest replies real terminals give, split and late by up to
// seconds, bracketed pastes, and pauses of every length. Every reply is taken as one
// wherever it falls; a reply that comes between keys changes no key before or after
// it (a second input, fed the same without the replies, gives the same keys); no byte
// gives more than one key (so no paste can take more memory than its keys); and
// whatever came before, the keys come through.
#include "FuzzCheck.h"
#include "TerminalInput.h"

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace {

using Console::KeyName;
using Clock = TerminalInput::Clock;
using std::chrono::milliseconds;

// Each step is one byte and what follows it: a pause, a reply, a paste's start or
// end, the calculator taking the keys, or up to 31 bytes as they are.
enum class Step : std::uint8_t { pause, reply, cursorReport, pasteStart, pasteEnd, takeKeys };
constexpr std::uint8_t stepKinds = 8; // the two beyond those named are bytes as they are

struct Reply {
    std::string_view bytes;
    ReplyKind kind;
};

// The longest answers real terminals give, and the short forms of the same.
constexpr Reply replies[] = {
    {"\x1b[?64;1;2;6;9;15;16;17;18;21;22;28c", ReplyKind::primaryAttributes},
    {"\x1b[?62;22c", ReplyKind::primaryAttributes},
    {"\x1b[?6c", ReplyKind::primaryAttributes},
    {"\x1b[>41;379;0c", ReplyKind::secondaryAttributes},
    {"\x1b[>65;7600;1c", ReplyKind::secondaryAttributes},
    {"\x1bP1$r2 q\x1b\\", ReplyKind::statusString},
    {"\x1bP0$r\x1b\\", ReplyKind::statusString},
    {"\x1bP1$r0;38:2::255:255:0;48:2::170:85:0m\x1b\\", ReplyKind::statusString},
    {"\x1bP1+r436F=323536\x1b\\", ReplyKind::capability},
    {"\x1bP1+r524742=382F382F38\x1b\\", ReplyKind::capability},
    {"\x1bP0+r5463\x1b\\", ReplyKind::capability},
};
constexpr std::size_t replyCount = sizeof replies / sizeof replies[0];

// Pauses shorter and longer than the Esc delay, the paste's end pause and the bound
// on a held reply. Inside a reply two of the longest still fit within the bound.
constexpr milliseconds pauses[] = {milliseconds(0),   milliseconds(5),    milliseconds(30),
                                   milliseconds(300), milliseconds(1400), milliseconds(4000)};
constexpr std::size_t pausesInReply = 5;

bool awaits(const AwaitedReplies& awaited, ReplyKind kind)
{
    switch (kind) {
    case ReplyKind::primaryAttributes: return awaited.primaryAttributes;
    case ReplyKind::secondaryAttributes: return awaited.secondaryAttributes;
    case ReplyKind::cursorPosition: return awaited.cursorPosition;
    case ReplyKind::statusString: return awaited.statusString;
    case ReplyKind::capability: return awaited.capability;
    }
    return false;
}

class Inputs {
public:
    explicit Inputs(const AwaitedReplies& awaited)
    {
        for (TerminalInput* input : {&input_, &withoutReplies_}) {
            input->awaitReplies(awaited);
        }
    }

    // Bytes the terminal sends besides its replies: to both inputs.
    void feed(std::string_view bytes)
    {
        input_.feed(bytes, now_);
        withoutReplies_.feed(bytes, now_);
        bytes_ += bytes.size();
    }
    // The clock goes on, each input woken whenever it has something due, as the keyboard does.
    void wait(milliseconds pause)
    {
        now_ += pause;
        for (TerminalInput* input : {&input_, &withoutReplies_}) {
            while (const auto due = input->decisionDue()) {
                if (*due > now_) {
                    break;
                }
                input->timePassed(*due);
            }
            input->timePassed(now_);
        }
    }
    // A reply in pieces, to the first input only; true when it came between keys.
    bool reply(const std::vector<std::string_view>& pieces, const std::vector<milliseconds>& pausesBefore)
    {
        const bool betweenKeys = !input_.waitingForMore();
        input_.takeReplies(); // any the bytes before spelled themselves
        for (std::size_t i = 0; i < pieces.size(); ++i) {
            if (i > 0) {
                wait(pausesBefore[i]);
            }
            input_.feed(pieces[i], now_);
            bytes_ += pieces[i].size();
        }
        return betweenKeys;
    }
    void takeKeys()
    {
        while (const auto key = input_.nextKey()) {
            keys_.push_back(*key);
        }
        while (const auto key = withoutReplies_.nextKey()) {
            keysWithoutReplies_.push_back(*key);
        }
        FUZZ_CHECK(keys_.size() <= bytes_);
    }

    TerminalInput& input() { return input_; }
    bool sameKeys() const { return keys_ == keysWithoutReplies_; }

private:
    TerminalInput input_{keyStrings()};
    TerminalInput withoutReplies_{keyStrings()};
    Clock::time_point now_ = Clock::time_point{} + std::chrono::hours(1);
    std::size_t bytes_ = 0;
    std::vector<Console::Key> keys_;
    std::vector<Console::Key> keysWithoutReplies_;

    // Key strings as some terminfo entries spell them, one the same as a built-in form.
    static std::vector<KeyString> keyStrings()
    {
        return {{"\x1b[146q", Console::namedKey(KeyName::end)},
                {"\x1bH", Console::namedKey(KeyName::home)},
                {"\x1bOd", Console::namedKey(KeyName::left, Console::Modifiers{false, true, false})}};
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::size_t at = 0;
    const auto nextByte = [&]() -> std::uint8_t { return at < size ? data[at++] : 0; };
    // The first byte says which replies the program awaits.
    const std::uint8_t awaitedBits = nextByte();
    AwaitedReplies awaited;
    awaited.primaryAttributes = (awaitedBits & 1) != 0;
    awaited.secondaryAttributes = (awaitedBits & 2) != 0;
    awaited.cursorPosition = (awaitedBits & 4) != 0;
    awaited.statusString = (awaitedBits & 8) != 0;
    awaited.capability = (awaitedBits & 16) != 0;
    Inputs inputs(awaited);
    bool repliesBetweenKeys = true;

    while (at < size) {
        const std::uint8_t step = nextByte();
        switch (static_cast<Step>(step % stepKinds)) {
        case Step::pause: inputs.wait(pauses[(step >> 3) % std::size(pauses)]); break;
        case Step::reply:
        case Step::cursorReport: {
            std::string bytes;
            TerminalReply expected;
            if (static_cast<Step>(step % stepKinds) == Step::reply) {
                const Reply& reply = replies[(step >> 3) % replyCount];
                bytes = reply.bytes;
                expected = *replyOf(reply.bytes);
            } else {
                expected.kind = ReplyKind::cursorPosition;
                expected.row = 2 + nextByte() % 40;
                expected.column = 1 + nextByte();
                bytes = "\x1b[" + std::to_string(expected.row) + ";" + std::to_string(expected.column) + "R";
            }
            // Awaited, a reply may come in up to three pieces with pauses between them.
            std::vector<std::string_view> pieces{bytes};
            std::vector<milliseconds> pausesBefore{milliseconds(0)};
            const std::uint8_t splits = nextByte();
            if (awaits(awaited, expected.kind)) {
                for (int piece = 0; piece < 2 && (splits >> (4 * piece) & 15) != 0; ++piece) {
                    const std::string_view last = pieces.back();
                    const std::size_t cut = (splits >> (4 * piece) & 15) % last.size();
                    if (cut == 0) {
                        break;
                    }
                    pieces.back() = last.substr(0, cut);
                    pieces.push_back(last.substr(cut));
                    pausesBefore.push_back(pauses[nextByte() % pausesInReply]);
                }
            }
            repliesBetweenKeys = inputs.reply(pieces, pausesBefore) && repliesBetweenKeys;
            const auto taken = inputs.input().takeReplies();
            FUZZ_CHECK(!taken.empty() && taken.back() == expected);
            break;
        }
        case Step::pasteStart: inputs.feed("\x1b[200~"); break;
        case Step::pasteEnd: inputs.feed("\x1b[201~"); break;
        case Step::takeKeys: inputs.takeKeys(); break;
        default: {
            const std::size_t length = std::min<std::size_t>(step >> 3, size - at);
            inputs.feed(std::string_view(reinterpret_cast<const char*>(data + at), length));
            at += length;
            break;
        }
        }
    }
    // However long and late, a reply between keys took none of them.
    inputs.wait(milliseconds(10000));
    inputs.takeKeys();
    FUZZ_CHECK(!repliesBetweenKeys || inputs.sameKeys());

    // After the paste's end and a pause, a plain letter is a letter again.
    TerminalInput& input = inputs.input();
    input.takeReplies();
    inputs.feed("\x1b[201~");
    inputs.wait(milliseconds(10000));
    inputs.takeKeys();
    inputs.feed("q");
    const auto last = input.nextKey();
    FUZZ_CHECK(last && *last == Console::characterKey('q') && !input.nextKey());
    return 0;
}
