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

void feed(TerminalInput& input, std::string_view bytes)
{
    for (const char byte : bytes) {
        input.feed(static_cast<std::uint8_t>(byte));
    }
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
                    KeyCase{"\x1b[Z", namedKey(KeyName::tab, shift)}, KeyCase{"\x1b" "a", characterKey('a', alt)},
                    KeyCase{"\x1b" "7", characterKey('7', alt)}, KeyCase{"\x7f", namedKey(KeyName::backspace)},
                    KeyCase{"\x08", namedKey(KeyName::backspace)}, KeyCase{"\r", namedKey(KeyName::enter)},
                    KeyCase{"\r\n", namedKey(KeyName::enter)}, KeyCase{"\n", namedKey(KeyName::enter)},
                    KeyCase{"\x03", characterKey(0x03)}, KeyCase{"\x13", characterKey(0x13)},
                    KeyCase{"\x11", characterKey(0x11)}, KeyCase{"\x1a", characterKey(0x1a)},
                    KeyCase{"\x16", characterKey(0x16)}, KeyCase{"\t", characterKey('\t')},
                    KeyCase{"\xC3\xA9", characterKey(0x82)}, KeyCase{"\xE2\x82\xAC", namedKey(KeyName::unusable)},
                    // The keypad in application mode, tmux's keypad Enter, the extended reports of Ctrl+Enter.
                    KeyCase{"\x1bOM", namedKey(KeyName::enter)}, KeyCase{"\x1bOk", characterKey('+')},
                    KeyCase{"\x1bOq", characterKey('1')}, KeyCase{"\x1b[13;5u", namedKey(KeyName::enter, ctrl)},
                    KeyCase{"\x1b[27;5;13~", namedKey(KeyName::enter, ctrl)},
                    // rxvt: Ctrl+Left and Ctrl+Right, Ctrl+End, Shift+Del.
                    KeyCase{"\x1bOd", namedKey(KeyName::left, ctrl)}, KeyCase{"\x1bOc", namedKey(KeyName::right, ctrl)},
                    KeyCase{"\x1b[8^", namedKey(KeyName::end, ctrl)}, KeyCase{"\x1b[3$", namedKey(KeyName::del, shift)}));

TEST(TerminalInputTest, LoneEscIsTheEscKeyOnceTheInputPauses)
{
    TerminalInput input;
    feed(input, "\x1b");
    EXPECT_TRUE(input.waitingForMore());
    EXPECT_TRUE(keysOf(input).empty());

    input.inputPaused();
    EXPECT_EQ(keysOf(input), std::vector<Key>{namedKey(KeyName::esc)});
    EXPECT_FALSE(input.waitingForMore());

    // Two ESCs: the first is Esc at once, the second waits for what follows.
    feed(input, "\x1b\x1b");
    EXPECT_EQ(keysOf(input), std::vector<Key>{namedKey(KeyName::esc)});
    feed(input, "[A");
    EXPECT_EQ(keysOf(input), std::vector<Key>{namedKey(KeyName::up)});
}

TEST(TerminalInputTest, SequenceCutShortIsDropped)
{
    TerminalInput input;
    feed(input, "1\x1b[1;");
    input.inputPaused();
    feed(input, "2");
    EXPECT_EQ(keysOf(input), typed("12"));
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
    EXPECT_EQ(keysFrom("\x1b[200~1\x1b[A2\x03\x7f\x1b" "b3\x1b\x1b\r\x1b[201~"), typed("1[A2b3\r"));
    // After the paste the keys are keys again.
    EXPECT_EQ(keysFrom("\x1b[200~1\x1b[201~\x1b[D\x03"),
              (std::vector<Key>{characterKey('1'), namedKey(KeyName::left), characterKey(0x03)}));
}

TEST(TerminalInputTest, PastedTextOutsideAsciiIsCodePage437)
{
    EXPECT_EQ(keysFrom("\x1b[200~\xC2\xB1\xE2\x82\xAC\x1b[201~"),
              (std::vector<Key>{characterKey(0xF1), namedKey(KeyName::unusable)}));
}

TEST(TerminalInputTest, PauseKeepsTheBytesBeforeItApartFromThoseAfter)
{
    TerminalInput input;
    // Together, ESC and a digit are Alt with it, CR LF one Enter; apart, each is its own key.
    feed(input, "\x1b" "5\r\n");
    EXPECT_EQ(keysOf(input), (std::vector<Key>{characterKey('5', alt), namedKey(KeyName::enter)}));
    feed(input, "\x1b");
    input.inputPaused();
    feed(input, "5\r");
    input.inputPaused();
    feed(input, "\n");
    EXPECT_EQ(keysOf(input), (std::vector<Key>{namedKey(KeyName::esc), characterKey('5'), namedKey(KeyName::enter),
                                               namedKey(KeyName::enter)}));
}

TEST(TerminalInputTest, TheTerminalsOwnKeyStringsGoBeforeTheBuiltInForms)
{
    // As some terminfo entries spell End, Home and Ctrl+Left.
    TerminalInput input({{"\x1b[146q", namedKey(KeyName::end)},
                         {"\x1bH", namedKey(KeyName::home)},
                         {"\x1b[5D", namedKey(KeyName::left, ctrl)}});
    feed(input, "1\x1b[146q\x1bH\x1b[5D\x1b[D\x1bh");
    EXPECT_EQ(keysOf(input), (std::vector<Key>{characterKey('1'), namedKey(KeyName::end), namedKey(KeyName::home),
                                               namedKey(KeyName::left, ctrl), namedKey(KeyName::left),
                                               characterKey('h', alt)}));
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

} // namespace
