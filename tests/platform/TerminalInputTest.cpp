#include "TerminalInput.h"

#include <gtest/gtest.h>

#include <ostream>

#include <string>
#include <vector>

namespace {

using Console::characterKey;
using Console::functionKey;
using Console::Key;
using Console::KeyName;
using Console::Modifiers;
using Console::namedKey;

constexpr Modifiers shift{true, false, false};
constexpr Modifiers ctrl{false, true, false};
constexpr Modifiers alt{false, false, true};

using Clock = TerminalInput::Clock;
using std::chrono::milliseconds;

// The test clock: a moment well past the clock's start.
const Clock::time_point start = Clock::time_point{} + std::chrono::hours(1);
Clock::time_point at(milliseconds ms) { return start + ms; }

void feed(TerminalInput& input, std::string_view bytes, Clock::time_point arrival = start)
{
    input.feed(bytes, arrival);
}

// The clock goes on to `now`, waking the input whenever it has something due, as the
// keyboard does.
void advance(TerminalInput& input, Clock::time_point now)
{
    while (const auto due = input.decisionDue()) {
        if (*due > now) {
            break;
        }
        input.timePassed(*due);
    }
    input.timePassed(now);
}

std::vector<Key> keysOf(TerminalInput& input)
{
    std::vector<Key> keys;
    while (const auto key = input.nextKey()) {
        keys.push_back(*key);
    }
    return keys;
}

std::vector<Key> keysFrom(std::string_view bytes)
{
    TerminalInput input;
    feed(input, bytes);
    return keysOf(input);
}

std::vector<Key> typed(std::string_view text)
{
    std::vector<Key> keys;
    for (const char character : text) {
        keys.push_back(character == '\r' ? namedKey(KeyName::enter) : characterKey(static_cast<std::uint8_t>(character)));
    }
    return keys;
}

struct KeyCase {
    const char* bytes;
    Key key;
};

// Names the case by its bytes, escapes spelled out.
void PrintTo(const KeyCase& keyCase, std::ostream* out)
{
    for (const char byte : std::string_view(keyCase.bytes)) {
        const auto code = static_cast<unsigned char>(byte);
        if (code == 0x1B) {
            *out << "ESC";
        } else if (code < 0x20 || code >= 0x7F) {
            *out << "<" << static_cast<int>(code) << ">";
        } else {
            *out << byte;
        }
    }
}

class TerminalInputKeyTest : public testing::TestWithParam<KeyCase> {};

TEST_P(TerminalInputKeyTest, ReachesTheEditorAsItsKey)
{
    EXPECT_EQ(keysFrom(GetParam().bytes), std::vector<Key>{GetParam().key});
}

// xterm, tmux and the Linux console, each in every form they send.
INSTANTIATE_TEST_SUITE_P(
    Terminals, TerminalInputKeyTest,
    testing::Values(KeyCase{"\x1b[D", namedKey(KeyName::left)}, KeyCase{"\x1bOC", namedKey(KeyName::right)},
                    KeyCase{"\x1b[A", namedKey(KeyName::up)}, KeyCase{"\x1b[B", namedKey(KeyName::down)},
                    KeyCase{"\x1b[H", namedKey(KeyName::home)}, KeyCase{"\x1bOH", namedKey(KeyName::home)},
                    KeyCase{"\x1b[1~", namedKey(KeyName::home)}, KeyCase{"\x1b[7~", namedKey(KeyName::home)},
                    KeyCase{"\x1b[F", namedKey(KeyName::end)}, KeyCase{"\x1bOF", namedKey(KeyName::end)},
                    KeyCase{"\x1b[4~", namedKey(KeyName::end)}, KeyCase{"\x1b[8~", namedKey(KeyName::end)},
                    KeyCase{"\x1b[2~", namedKey(KeyName::ins)}, KeyCase{"\x1b[3~", namedKey(KeyName::del)},
                    KeyCase{"\x1b[5~", namedKey(KeyName::pageUp)}, KeyCase{"\x1b[6~", namedKey(KeyName::pageDown)},
                    KeyCase{"\x1bOP", functionKey(1)}, KeyCase{"\x1b[[A", functionKey(1)},
                    KeyCase{"\x1b[[E", functionKey(5)}, KeyCase{"\x1b[24~", functionKey(12)},
                    KeyCase{"\x1b[1;2P", functionKey(1, shift)}, KeyCase{"\x1b[1;2R", functionKey(3, shift)},
                    KeyCase{"\x1b[15;5~", functionKey(5, ctrl)}, KeyCase{"\x1b[24;3~", functionKey(12, alt)},
                    KeyCase{"\x1b[1;5D", namedKey(KeyName::left, ctrl)},
                    KeyCase{"\x1b[1;5C", namedKey(KeyName::right, ctrl)},
                    KeyCase{"\x1b[1;5H", namedKey(KeyName::home, ctrl)},
                    KeyCase{"\x1b[1;5F", namedKey(KeyName::end, ctrl)},
                    KeyCase{"\x1b[5;5~", namedKey(KeyName::pageUp, ctrl)},
                    KeyCase{"\x1b[6;5~", namedKey(KeyName::pageDown, ctrl)},
                    KeyCase{"\x1b[Z", namedKey(KeyName::tab, shift)}, KeyCase{"\x1b[3;3~", namedKey(KeyName::del, alt)},
                    KeyCase{"\x7f", namedKey(KeyName::backspace)},
                    KeyCase{"\x08", namedKey(KeyName::backspace)}, KeyCase{"\r", namedKey(KeyName::enter)},
                    KeyCase{"\r\n", namedKey(KeyName::enter)}, KeyCase{"\n", namedKey(KeyName::enter)},
                    KeyCase{"\x03", characterKey(0x03)}, KeyCase{"\x13", characterKey(0x13)},
                    KeyCase{"\x11", characterKey(0x11)}, KeyCase{"\x1a", characterKey(0x1a)},
                    KeyCase{"\x16", characterKey(0x16)}, KeyCase{"\t", characterKey('\t')},
                    KeyCase{"\xC3\xA9", characterKey(0x82)}, KeyCase{"\xE2\x82\xAC", namedKey(KeyName::unusable)},
                    // The keypad in application mode, tmux's keypad Enter, the extended reports of Ctrl+Enter.
                    KeyCase{"\x1bOM", namedKey(KeyName::enter)}, KeyCase{"\x1bOk", characterKey('+')},
                    KeyCase{"\x1bOn", namedKey(KeyName::del)}, KeyCase{"\x1b[13;5u", namedKey(KeyName::enter, ctrl)},
                    KeyCase{"\x1b[27;5;13~", namedKey(KeyName::enter, ctrl)},
                    // rxvt: Ctrl+Left and Ctrl+Right, Ctrl+End, Shift+Del.
                    KeyCase{"\x1bOd", namedKey(KeyName::left, ctrl)}, KeyCase{"\x1bOc", namedKey(KeyName::right, ctrl)},
                    KeyCase{"\x1b[8^", namedKey(KeyName::end, ctrl)}, KeyCase{"\x1b[3$", namedKey(KeyName::del, shift)},
                    // st with the keypad in normal mode: Delete, Insert, Ctrl+End.
                    KeyCase{"\x1b[P", namedKey(KeyName::del)}, KeyCase{"\x1b[4h", namedKey(KeyName::ins)},
                    KeyCase{"\x1b[J", namedKey(KeyName::end, ctrl)}));

const Key esc = namedKey(KeyName::esc);

// What each emulator sends for the editing keys and the keypad's (NumLock off), with
// the keypad in normal mode and in transmit mode, as captured under an X server.
// Empty: the emulator sends nothing for that key.
constexpr std::size_t capturedKeyCount = 16;
const Key capturedKeys[capturedKeyCount] = {
    namedKey(KeyName::del),         namedKey(KeyName::ins),          namedKey(KeyName::end, ctrl),
    namedKey(KeyName::home),        namedKey(KeyName::end),          namedKey(KeyName::left),
    namedKey(KeyName::left, ctrl),  namedKey(KeyName::right, ctrl),  namedKey(KeyName::del, ctrl),
    namedKey(KeyName::del, shift),  namedKey(KeyName::del),          namedKey(KeyName::ins), // the keypad's from here
    namedKey(KeyName::home),        namedKey(KeyName::end),          namedKey(KeyName::left),
    namedKey(KeyName::enter),
};

struct CapturedKeys {
    const char* emulator;
    const char* keypadMode;
    std::string_view bytes[capturedKeyCount];
};

const CapturedKeys capturedEmulators[] = {
    {"st", "normal", {"\x1b[P", "\x1b[4h", "\x1b[J", "\x1b[H", "\x1b[4~", "\x1b[D", "\x1b[1;5D", "\x1b[1;5C", "\x1b[M", "\x1b[2K", "\x1b[P", "\x1b[4h", "\x1b[H", "\x1b[4~", "\x1b[D", "\r"}},
    {"st", "transmit", {"\x1b[3~", "\x1b[2~", "\x1b[1;5F", "\x1b[1~", "\x1b[4~", "\x1bOD", "\x1b[1;5D", "\x1b[1;5C", "\x1b[3;5~", "\x1b[3;2~", "\x1b[3~", "\x1b[2~", "\x1b[1~", "\x1b[4~", "\x1bOt", "\r"}},
    {"mlterm", "normal", {"\x1b[3~", "\x1b[2~", "\x1b[1;5F", "\x1b[H", "\x1b[F", "\x1b[D", "\x1b[1;5D", "\x1b[1;5C", "\x1b[3;5~", "\x1b[3;2~", "", "\x1b[2~", "\x1b[H", "\x1b[F", "\x1b[D", "\r"}},
    {"mlterm", "transmit", {"\x1b[3~", "\x1b[2~", "\x1b[1;5F", "\x1bOH", "\x1bOF", "\x1bOD", "\x1b[1;5D", "\x1b[1;5C", "\x1b[3;5~", "\x1b[3;2~", "\x1bOn", "\x1bOp", "\x1bOw", "\x1bOq", "\x1bOt", "\r"}},
    {"xterm", "normal", {"\x1b[3~", "\x1b[2~", "\x1b[1;5F", "\x1b[H", "\x1b[F", "\x1b[D", "\x1b[1;5D", "\x1b[1;5C", "\x1b[3;5~", "\x1b[3;2~", "\x1b[3~", "\x1b[2~", "\x1b[H", "\x1b[F", "\x1b[D", "\r"}},
    {"xterm", "transmit", {"\x1b[3~", "\x1b[2~", "\x1b[1;5F", "\x1bOH", "\x1bOF", "\x1bOD", "\x1b[1;5D", "\x1b[1;5C", "\x1b[3;5~", "\x1b[3;2~", "\x1b[3~", "\x1b[2~", "\x1bOH", "\x1bOF", "\x1bOD", "\x1bOM"}},
    {"urxvt", "normal", {"\x1b[3~", "\x1b[2~", "\x1b[8^", "\x1b[7~", "\x1b[8~", "\x1b[D", "\x1bOd", "\x1bOc", "\x1b[3^", "\x1b[3$", "\x1b[3~", "\x1b[2~", "\x1b[7~", "\x1b[8~", "\x1b[D", "\r"}},
    {"urxvt", "transmit", {"\x1b[3~", "\x1b[2~", "\x1b[8^", "\x1b[7~", "\x1b[8~", "\x1bOD", "\x1bOd", "\x1bOc", "\x1b[3^", "\x1b[3$", "\x1bOn", "\x1bOp", "\x1bOw", "\x1bOq", "\x1bOt", "\x1bOM"}},
};

TEST(TerminalInputTest, EveryEmulatorsEditingKeysInBothModesOfTheKeypad)
{
    for (const CapturedKeys& emulator : capturedEmulators) {
        for (std::size_t key = 0; key < capturedKeyCount; ++key) {
            if (!emulator.bytes[key].empty()) {
                EXPECT_EQ(keysFrom(emulator.bytes[key]), std::vector<Key>{capturedKeys[key]})
                    << emulator.emulator << " " << emulator.keypadMode << ": " << testing::PrintToString(capturedKeys[key]);
            }
        }
    }
}

TEST(TerminalInputTest, LoneEscIsTheEscKeyOnceTheInputPauses)
{
    TerminalInput input;
    feed(input, "\x1b");
    EXPECT_TRUE(keysOf(input).empty());
    EXPECT_EQ(input.decisionDue(), at(TerminalInput::defaultEscapeDelay));

    advance(input, at(milliseconds(19)));
    EXPECT_TRUE(keysOf(input).empty());
    advance(input, at(milliseconds(20)));
    EXPECT_EQ(keysOf(input), std::vector<Key>{esc});
    EXPECT_EQ(input.decisionDue(), std::nullopt);

    // Two ESCs: the first is Esc at once, the second waits for what follows.
    feed(input, "\x1b\x1b", at(milliseconds(100)));
    EXPECT_EQ(keysOf(input), std::vector<Key>{esc});
    feed(input, "[A", at(milliseconds(100)));
    EXPECT_EQ(keysOf(input), std::vector<Key>{namedKey(KeyName::up)});
}

TEST(TerminalInputTest, SequenceCutShortIsDropped)
{
    TerminalInput input;
    feed(input, "1\x1b[1;");
    feed(input, "2", at(milliseconds(30)));
    EXPECT_EQ(keysOf(input), typed("12"));
}

TEST(TerminalInputTest, EscAndACharacterThatStartsNoSequenceAreTwoKeys)
{
    // GNU screen and tmux hand an Esc typed during a tone over with the keys after it.
    EXPECT_EQ(keysFrom("88\x1b" "66\r"),
              (std::vector<Key>{characterKey('8'), characterKey('8'), esc, characterKey('6'), characterKey('6'),
                                namedKey(KeyName::enter)}));
    EXPECT_EQ(keysFrom("\x1b" "a\x1b,\x1b\r"),
              (std::vector<Key>{esc, characterKey('a'), esc, characterKey(','), esc, namedKey(KeyName::enter)}));
}

TEST(TerminalInputTest, RepliesToTheProbesNeverBecomeKeys)
{
    TerminalInput input;
    feed(input, "1\x1b[2;3R2\x1b[3;2R\x1b[?62;22c3");

    EXPECT_EQ(keysOf(input), typed("123"));
    const std::vector<TerminalInput::CursorReport> expected{{2, 3}, {3, 2}};
    EXPECT_EQ(input.takeCursorReports(), expected);
    EXPECT_TRUE(input.takeCursorReports().empty());
    EXPECT_TRUE(input.takeDeviceAttributes());
    EXPECT_FALSE(input.takeDeviceAttributes());
}

TEST(TerminalInputTest, AReplyInsideABrokenSequenceLeavesTheKeysAfterItAlone)
{
    TerminalInput input;
    feed(input, "\x1b[1\x1b[2;3RA\x1bO\x1b[3;2RB");
    EXPECT_EQ(keysOf(input), typed("AB"));
    EXPECT_EQ(input.takeCursorReports().size(), 2u);
}

// The longest answers real terminals give to the queries a program sends.
struct ReplyCase {
    const char* what;
    std::string_view bytes;
    TerminalReply reply;
};

void PrintTo(const ReplyCase& replyCase, std::ostream* out) { *out << replyCase.what; }

const ReplyCase longestReplies[] = {
    {"xterm's DA1", "\x1b[?64;1;2;6;9;15;16;17;18;21;22;28c",
     {ReplyKind::primaryAttributes, "64;1;2;6;9;15;16;17;18;21;22;28"}},
    {"xterm's DA2", "\x1b[>41;379;0c", {ReplyKind::secondaryAttributes, "41;379;0"}},
    {"VTE's DA2", "\x1b[>65;7600;1c", {ReplyKind::secondaryAttributes, "65;7600;1"}},
    {"a cursor position", "\x1b[25;132R", {ReplyKind::cursorPosition, "", true, 25, 132}},
    {"a DECRQSS of the cursor style", "\x1bP1$r2 q\x1b\\", {ReplyKind::statusString, "2 q"}},
    {"a DECRQSS of the colours", "\x1bP1$r0;38:2::255:255:0;48:2::170:85:0m\x1b\\",
     {ReplyKind::statusString, "0;38:2::255:255:0;48:2::170:85:0m"}},
    {"a refused DECRQSS", "\x1bP0$r\x1b\\", {ReplyKind::statusString, "", false}},
    {"XTGETTCAP of the colours", "\x1bP1+r436F=323536\x1b\\", {ReplyKind::capability, "436F=323536"}},
    {"XTGETTCAP of RGB", "\x1bP1+r524742=382F382F38\x1b\\", {ReplyKind::capability, "524742=382F382F38"}},
    {"a refused XTGETTCAP", "\x1bP0+r5463\x1b\\", {ReplyKind::capability, "5463", false}},
};

AwaitedReplies everyReply()
{
    AwaitedReplies awaited;
    awaited.primaryAttributes = awaited.secondaryAttributes = awaited.cursorPosition = awaited.statusString =
        awaited.capability = true;
    return awaited;
}

class LongestReplyTest : public testing::TestWithParam<ReplyCase> {};

// Split at every byte, the rest late by up to two seconds, between keys typed before
// and after it: the reply is taken, and every key comes as typed.
TEST_P(LongestReplyTest, SplitAnywhereAndLateIsStillTheReplyAndNoKey)
{
    const ReplyCase& reply = GetParam();
    for (const milliseconds delay : {milliseconds(0), milliseconds(5), milliseconds(50), milliseconds(2000)}) {
        for (std::size_t split = 1; split < reply.bytes.size(); ++split) {
            TerminalInput input;
            input.awaitReplies(everyReply());
            feed(input, "12");
            feed(input, reply.bytes.substr(0, split), at(milliseconds(100)));
            advance(input, at(milliseconds(100) + delay));
            feed(input, reply.bytes.substr(split), at(milliseconds(100) + delay));
            feed(input, "*3\r", at(milliseconds(100) + delay));
            const std::string where = std::to_string(split) + " bytes, then " + std::to_string(delay.count()) + " ms";
            EXPECT_EQ(keysOf(input), typed("12*3\r")) << where;
            EXPECT_EQ(input.takeReplies(), std::vector<TerminalReply>{reply.reply}) << where;
        }
    }
}

TEST_P(LongestReplyTest, ByteByByteWithAPauseAfterEachIsStillTheReply)
{
    const ReplyCase& reply = GetParam();
    TerminalInput input;
    input.awaitReplies(everyReply());
    Clock::time_point now = start;
    for (const char byte : reply.bytes) {
        feed(input, std::string_view(&byte, 1), now);
        now += milliseconds(60);
        advance(input, now);
    }
    feed(input, "7", now);
    EXPECT_EQ(keysOf(input), typed("7"));
    EXPECT_EQ(input.takeReplies(), std::vector<TerminalReply>{reply.reply});
}

TEST_P(LongestReplyTest, WholeItIsTheReplyEvenWhenNotAwaited)
{
    const ReplyCase& reply = GetParam();
    TerminalInput input;
    feed(input, "5" + std::string(reply.bytes) + "6");
    EXPECT_EQ(keysOf(input), typed("56"));
    EXPECT_EQ(input.takeReplies(), std::vector<TerminalReply>{reply.reply});
}

INSTANTIATE_TEST_SUITE_P(Terminals, LongestReplyTest, testing::ValuesIn(longestReplies));

TEST(TerminalInputTest, AStringReplyWithoutItsTerminatorEndsAtTheNextEscKeepingIt)
{
    TerminalInput input;
    input.awaitReplies(everyReply());
    feed(input, "1\x1bP1$r2 q");
    feed(input, "\x1b[?62;22c2*3\r", at(milliseconds(50)));
    EXPECT_EQ(keysOf(input), typed("12*3\r"));
    EXPECT_EQ(input.takeReplies(), (std::vector<TerminalReply>{{ReplyKind::statusString, "2 q"},
                                                                {ReplyKind::primaryAttributes, "62;22"}}));
    // Unterminated with nothing after it: the next key typed is a key.
    feed(input, "\x1bP1$r", at(milliseconds(100)));
    feed(input, "\x1b[A", at(milliseconds(200)));
    EXPECT_EQ(keysOf(input), std::vector<Key>{namedKey(KeyName::up)});
}

TEST(TerminalInputTest, HeldForAnAwaitedReplyAnEscStillComesAsEscInItsPlace)
{
    TerminalInput input;
    input.awaitReplies(everyReply());
    // Esc alone could be the start of a reply: it waits, but no longer than the bound.
    feed(input, "5\x1b");
    advance(input, at(milliseconds(500)));
    EXPECT_EQ(keysOf(input), typed("5"));
    advance(input, at(TerminalInput::replyHoldLimit));
    EXPECT_EQ(keysOf(input), (std::vector<Key>{esc}));

    // A key after it tells at once, as do the bytes of a key that is no reply.
    feed(input, "\x1b", at(milliseconds(4000)));
    feed(input, "6\x1b[D\x1b[1;2R", at(milliseconds(4500)));
    EXPECT_EQ(keysOf(input), (std::vector<Key>{esc, characterKey('6'), namedKey(KeyName::left),
                                               functionKey(3, shift)}));
    // Cut by a pause, a sequence that turned out no reply is no key.
    feed(input, "\x1b[", at(milliseconds(5000)));
    feed(input, "A7", at(milliseconds(5500)));
    EXPECT_EQ(keysOf(input), typed("A7"));
    EXPECT_TRUE(input.takeReplies().empty());
}

TEST(TerminalInputTest, PastedColumnOfNumbersIsOneLinePerNumber)
{
    // tmux pastes with CR, xterm and others with LF or CR LF.
    EXPECT_EQ(keysFrom("\x1b[200~10\r20\n30\r\n40\x1b[201~"), typed("10\r20\r30\r40"));
    EXPECT_EQ(keysFrom("\x1b[200~10\n20\n\x1b[201~"), typed("10\r20\r"));
}

TEST(TerminalInputTest, EmptyAndBlankPastedLinesAreDropped)
{
    EXPECT_EQ(keysFrom("\x1b[200~\n\n5\n\r\n   \n\t\n6\n\n\x1b[201~"), typed("5\r6\r"));
    // Blanks before text are typed with it; blanks after it stay typed.
    EXPECT_EQ(keysFrom("\x1b[200~  7 \n\x1b[201~"), typed("  7 \r"));
    // A paste of blanks alone leaves them typed, with no Enter.
    EXPECT_EQ(keysFrom("\x1b[200~  \x1b[201~"), typed("  "));
}

TEST(TerminalInputTest, PastedTextCannotActAsKeys)
{
    // Escape bytes and control bytes are dropped; what follows an ESC is text.
    EXPECT_EQ(keysFrom("\x1b[200~1\x1b[A2\x7f\x1b" "b3\x1b\x1b\r\x1b[201~"), typed("1[A2b3\r"));
    // After the paste the keys are keys again.
    EXPECT_EQ(keysFrom("\x1b[200~1\x1b[201~\x1b[D\x03"),
              (std::vector<Key>{characterKey('1'), namedKey(KeyName::left), characterKey(0x03)}));
}

TEST(TerminalInputTest, CtrlCEndsAPaste)
{
    EXPECT_EQ(keysFrom("\x1b[200~12\x03\x1b[A"),
              (std::vector<Key>{characterKey('1'), characterKey('2'), characterKey(0x03), namedKey(KeyName::up)}));
}

TEST(TerminalInputTest, APasteWithoutItsEndMarkerEndsAfterAPause)
{
    TerminalInput input;
    feed(input, "\x1b[200~12\r");
    feed(input, "\x1b[A5\r", at(milliseconds(900)));
    EXPECT_EQ(keysOf(input), typed("12\r[A5\r")) << "still pasted within the pause";
    advance(input, at(milliseconds(900) + TerminalInput::pasteEndPause));
    feed(input, "\x1b[A\x1b", at(milliseconds(2000)));
    advance(input, at(milliseconds(2100)));
    EXPECT_EQ(keysOf(input), (std::vector<Key>{namedKey(KeyName::up), esc}));
}

TEST(TerminalInputTest, APasteLeftUnreadHasNoPauseInIt)
{
    // While the keys read ahead are full the terminal's bytes wait unread: the time
    // they wait is no pause in the paste.
    TerminalInput input;
    feed(input, "\x1b[200~12\n");
    input.unreadUntil(at(milliseconds(5000)));
    feed(input, "\x1b[A\n", at(milliseconds(5000)));
    EXPECT_EQ(keysOf(input), typed("12\r[A\r"));
}

TEST(TerminalInputTest, PastedTextOutsideAsciiIsCodePage437)
{
    EXPECT_EQ(keysFrom("\x1b[200~\xC2\xB1\xE2\x82\xAC\x1b[201~"),
              (std::vector<Key>{characterKey(0xF1), namedKey(KeyName::unusable)}));
}

TEST(TerminalInputTest, PauseKeepsTheBytesBeforeItApartFromThoseAfter)
{
    TerminalInput input;
    // Together, ESC [ A is Up, CR LF one Enter; apart, each is its own key.
    feed(input, "\x1b[A\r\n");
    EXPECT_EQ(keysOf(input), (std::vector<Key>{namedKey(KeyName::up), namedKey(KeyName::enter)}));
    feed(input, "\x1b", at(milliseconds(100)));
    feed(input, "[A\r", at(milliseconds(200)));
    feed(input, "\n", at(milliseconds(300)));
    EXPECT_EQ(keysOf(input), (std::vector<Key>{esc, characterKey('['), characterKey('A'), namedKey(KeyName::enter),
                                               namedKey(KeyName::enter)}));
    // A character cut by a pause rings.
    feed(input, "\xC3", at(milliseconds(400)));
    advance(input, at(milliseconds(500)));
    EXPECT_EQ(keysOf(input), (std::vector<Key>{namedKey(KeyName::unusable)}));
}

TEST(TerminalInputTest, TheTerminalsOwnKeyStringsGoBeforeTheBuiltInForms)
{
    // As some terminfo entries spell End, Home and Ctrl+Left.
    TerminalInput input({{"\x1b[146q", namedKey(KeyName::end)},
                         {"\x1bH", namedKey(KeyName::home)},
                         {"\x1b[5D", namedKey(KeyName::left, ctrl)}});
    feed(input, "1\x1b[146q\x1bH\x1b[5D\x1b[D\x1bh");
    input.finish();
    EXPECT_EQ(keysOf(input), (std::vector<Key>{characterKey('1'), namedKey(KeyName::end), namedKey(KeyName::home),
                                               namedKey(KeyName::left, ctrl), namedKey(KeyName::left), esc,
                                               characterKey('h')}));
    // A character cut short by one of them still counts first.
    feed(input, "\xC3\x1bH");
    EXPECT_EQ(keysOf(input), (std::vector<Key>{namedKey(KeyName::unusable), namedKey(KeyName::home)}));
    // Pasted, they are text like any other sequence.
    feed(input, "\x1b[200~2\x1bH\x1b[201~");
    EXPECT_EQ(keysOf(input), typed("2H"));
}

TEST(TerminalInputTest, PastedBlanksAreHeldInBoundedSpace)
{
    // Far more blanks than a line holds: a full line of them and one more, which rings.
    const std::string blanks(1'000'000, ' ');
    EXPECT_EQ(keysFrom("\x1b[200~" + blanks + "\x1b[201~"), typed(std::string(256, ' ')));
    EXPECT_EQ(keysFrom("\x1b[200~" + blanks + "7\n\x1b[201~"), typed(std::string(256, ' ') + "7\r"));
    // Blanks after a line's text are typed as they come.
    EXPECT_EQ(keysFrom("\x1b[200~7" + std::string(300, ' ') + "\x1b[201~"), typed("7" + std::string(300, ' ')));
}

TEST(TerminalInputTest, ASequenceLongerThanAnyReplyIsStillNoKey)
{
    std::string longAttributes = "\x1b[?1";
    for (int i = 0; i < 500; ++i) {
        longAttributes += ";1";
    }
    EXPECT_EQ(keysFrom("5" + longAttributes + "c6\x1bP" + std::string(1000, 'x') + "\x1b\\7"), typed("567"));
}

} // namespace
