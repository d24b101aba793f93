// The real program on a pseudo-terminal, typed at as a user of each terminal types:
// every editing key the terminal's entry defines, as that entry's bytes.
#include "ProgramSession.h"
#include "TerminalScreen.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

// Last: term.h defines a macro for every terminfo capability name.
#include <curses.h>
#include <term.h>

namespace {

using namespace std::chrono_literals;
using ProgramSession::endedNormally;
using ProgramSession::Session;

// The terminal is in the program's raw mode once bracketed paste is switched on.
constexpr const char* rawModeEntered = "\x1b[?2004h";

// The key strings of an entry, by capability name; a key the entry lacks is missing.
std::map<std::string, std::string> keyStringsOf(const std::string& term)
{
    static const char* const names[] = {"khome", "kend", "kcub1", "kcuf1", "kdch1", "kich1", "kbs",
                                        "kent",  "kLFT5", "kRIT5", "kEND5", "kHOM5", "kDC5"};
    std::map<std::string, std::string> strings;
    use_extended_names(TRUE);
    int error = 0;
    if (setupterm(term.c_str(), -1, &error) != OK) {
        ADD_FAILURE() << "no terminfo entry for " << term;
        return strings;
    }
    for (const char* name : names) {
        const char* value = tigetstr(name);
        if (value != nullptr && reinterpret_cast<std::intptr_t>(value) != -1 && *value != '\0') {
            strings[name] = value;
        }
    }
    del_curterm(cur_term);
    return strings;
}

// The screen as it stood when the exit notice came, the tape still on it.
std::vector<std::string> tapeScreen(const std::string& output)
{
    return terminalRowsAfter(output.substr(0, output.find("Press return again to Exit")));
}

// The calculations on the tape, from row 5 down: columns 29 to 61 of each row that
// starts with "Calculation:" (the recorded calculation and its result), with each
// run of blanks as one.
std::vector<std::string> tapeOf(const std::vector<std::string>& rows)
{
    std::vector<std::string> tape;
    for (std::size_t row = 4; row < rows.size() && rows[row].starts_with("                Calculation:"); ++row) {
        std::string text;
        for (const char character : rows[row].substr(28, 33)) {
            if (character != ' ' || (!text.empty() && text.back() != ' ')) {
                text += character;
            }
        }
        if (!text.empty() && text.back() == ' ') {
            text.pop_back();
        }
        tape.push_back(text);
    }
    return tape;
}

// One line of the script for each key: the line typed with the key, and the tape
// row it leaves. Ctrl+K (Home) and Ctrl+\ (Right) place the cursor where needed.
struct KeyLine {
    const char* capability;
    const char* before;
    const char* after;
    const char* recorded;
};

const KeyLine keyLines[] = {
    {"khome", "12", "3\r", "32+ 32.00000"},
    {"kend", "12\x0b", "3\r", "123+ 123.00000"},
    {"kcub1", "12", "3\r", "13+ 13.00000"},
    {"kcuf1", "45\x0b", "6\r", "46+ 46.00000"},
    {"kdch1", "789\x0b", "\r", "89+ 89.00000"},
    {"kich1", "12\x0b", "3\r", "312+ 312.00000"},
    {"kbs", "123", "4\r", "124+ 124.00000"},
    {"kLFT5", "12+34", "5\r", "12+ 54 = 66.00000"},
    {"kRIT5", "12+34\x0b", "5\r", "12+ 54 = 66.00000"},
    {"kEND5", "1234\x0b\x1c\x1c", "\r", "12+ 12.00000"},
    {"kDC5", "789\x0b", "\r", "89+ 89.00000"},
};

class EachTerminal : public testing::TestWithParam<const char*> {};

TEST_P(EachTerminal, EveryEditingKeyOfItsEntryEditsTheLine)
{
    const std::string term = GetParam();
    const auto strings = keyStringsOf(term);
    std::string script;
    std::vector<std::string> expected;
    for (const KeyLine& line : keyLines) {
        if (const auto found = strings.find(line.capability); found != strings.end()) {
            script += line.before + found->second + line.after;
            expected.emplace_back(line.recorded);
        }
    }
    // Ctrl+Home only rings, and the keypad's Enter takes the line.
    const auto ctrlHome = strings.find("kHOM5");
    const auto keypadEnter = strings.find("kent");
    script += "7" + (ctrlHome != strings.end() ? ctrlHome->second : "") + "8" +
              (keypadEnter != strings.end() ? keypadEnter->second : "\r");
    expected.emplace_back("78+ 78.00000");

    Session session;
    session.environment = {{"TERM", term}, {"SDL_AUDIODRIVER", "dummy"}};
    session.inputAfterOutput = rawModeEntered;
    session.input = {{0ms, script}, {300ms, "\r"}, {300ms, "\r"}};
    const auto result = ProgramSession::runOnTerminal(session);
    ASSERT_TRUE(endedNormally(result));
    const auto rows = tapeScreen(result.output);
    EXPECT_EQ(tapeOf(rows), expected) << testing::PrintToString(rows);
}

INSTANTIATE_TEST_SUITE_P(Terminals, EachTerminal,
                         testing::Values("xterm-256color", "screen-256color", "tmux-256color", "rxvt-unicode-256color",
                                         "linux", "vt220", "kitty", "alacritty", "st-256color", "putty-256color",
                                         "konsole-256color", "gnome-256color"),
                         [](const testing::TestParamInfo<const char*>& term) {
                             std::string name = term.param;
                             for (char& character : name) {
                                 character = std::isalnum(static_cast<unsigned char>(character)) ? character : '_';
                             }
                             return name;
                         });

// Lines typed while the program starts reach it through the terminal's cooked mode,
// which turns each Enter into LF.
TEST(TerminalTyping, LinesTypedAheadOfTheStartAreLines)
{
    Session session;
    session.environment = {{"SDL_AUDIODRIVER", "dummy"}};
    session.typedAhead = "12*3\r5\r";
    session.inputAfterOutput = rawModeEntered;
    session.input = {{300ms, "\r"}, {300ms, "\r"}};
    const auto result = ProgramSession::runOnTerminal(session);
    ASSERT_TRUE(endedNormally(result));
    EXPECT_EQ(tapeOf(tapeScreen(result.output)), (std::vector<std::string>{"12* 3 = 36.00000", "5+ 5.00000"}));
}

// The terminal's replies to the program's probes, however they are split and however
// late, are no keys and take none of the keys typed after them.
struct LateReply {
    const char* what;
    std::vector<ProgramSession::Typing> replies;
};

void PrintTo(const LateReply& reply, std::ostream* out) { *out << reply.what; }

class RepliesOnTheTerminal : public testing::TestWithParam<LateReply> {};

TEST_P(RepliesOnTheTerminal, NeverReachTheLine)
{
    Session session;
    session.environment = {{"SDL_AUDIODRIVER", "dummy"}, {"LC_ALL", "C.UTF-8"}};
    session.inputAfterOutput = rawModeEntered;
    session.input = GetParam().replies;
    session.input.push_back({0ms, "12*3\r"});
    session.input.push_back({300ms, "\r"});
    session.input.push_back({300ms, "\r"});
    const auto result = ProgramSession::runOnTerminal(session);
    ASSERT_TRUE(endedNormally(result));
    EXPECT_EQ(tapeOf(tapeScreen(result.output)), std::vector<std::string>{"12* 3 = 36.00000"});
}

INSTANTIATE_TEST_SUITE_P(
    SplitAndLate, RepliesOnTheTerminal,
    testing::Values(
        LateReply{"a cursor report split after its ESC", {{0ms, "\x1b"}, {50ms, "[3;2R"}}},
        LateReply{"a cursor report split before its row", {{0ms, "\x1b["}, {50ms, "3;2R"}}},
        LateReply{"a cursor report split after its row", {{0ms, "\x1b[3"}, {50ms, ";2R"}}},
        LateReply{"a cursor report split after the semicolon", {{0ms, "\x1b[3;"}, {50ms, "2R"}}},
        LateReply{"a cursor report split before its final", {{0ms, "\x1b[3;2"}, {50ms, "R"}}},
        LateReply{"xterm's device attributes in two parts", {{0ms, "\x1b[?64;1;2;6;9;15"}, {50ms, ";16;17;18;21;22;28c"}}},
        LateReply{"xterm's device attributes a second late", {{1000ms, "\x1b[?64;1;2;6;9;15;16;17;18;21;22;28c"}}},
        LateReply{"a status string without its ST, then the device attributes",
                  {{0ms, "\x1bP1$r"}, {50ms, "\x1b[?62;22c"}}}),
    [](const testing::TestParamInfo<LateReply>& reply) {
        std::string name = reply.param.what;
        for (char& character : name) {
            character = std::isalnum(static_cast<unsigned char>(character)) ? character : '_';
        }
        return name;
    });

// GNU screen and tmux hand an Esc typed during a tone over with the keys after it, in
// one write: it is Esc and those keys, as it is typed directly.
TEST(TerminalTyping, AnEscHandedOverWithTheKeysAfterItErasesTheLine)
{
    Session session;
    session.environment = {{"SDL_AUDIODRIVER", "dummy"}};
    session.inputAfterOutput = rawModeEntered;
    session.input = {{0ms, "5/0\r"}, {0ms, "88\x1b" "66\r"}, {300ms, "\r"}, {300ms, "\r"}};
    const auto result = ProgramSession::runOnTerminal(session);
    ASSERT_TRUE(endedNormally(result));
    const auto tape = tapeOf(tapeScreen(result.output));
    ASSERT_FALSE(tape.empty());
    EXPECT_EQ(tape.back(), "66+ 66.00000") << testing::PrintToString(tape);
}

// A paste whose end marker never comes ends after a pause: the keys after it are
// keys, and Ctrl+C ends the program even within the paste.
TEST(TerminalTyping, APasteWithoutItsEndGivesTheKeysBackAfterAPause)
{
    Session session;
    session.environment = {{"SDL_AUDIODRIVER", "dummy"}};
    session.inputAfterOutput = rawModeEntered;
    session.input = {{0ms, "\x1b[200~12*3\n"}, {1500ms, "45\x1b[D6\r"}, {300ms, "\r"}, {300ms, "\r"}};
    const auto result = ProgramSession::runOnTerminal(session);
    ASSERT_TRUE(endedNormally(result));
    EXPECT_EQ(tapeOf(tapeScreen(result.output)), (std::vector<std::string>{"12* 3 = 36.00000", "46+ 46.00000"}));

    session.input = {{0ms, "\x1b[200~12\n"}, {100ms, "\x03"}, {1000ms, "x"}};
    const auto broken = ProgramSession::runOnTerminal(session);
    EXPECT_TRUE(broken.exited && broken.exitStatus == 0) << broken.output;
    EXPECT_NE(broken.output.find("*Break*"), std::string::npos);
}

// While the print notice shows, the keys typed wait; Esc and the digit typed after it
// stay two keys, as they are when the calculator waits for them.
TEST(TerminalTyping, EscTypedWhileTheCalculatorPausesErasesTheLine)
{
    const ProgramSession::TemporaryDirectory home;
    Session session;
    // No print server: the page goes to the prints file, and the notice stays a second.
    session.environment = {{"CUPS_SERVER", home.path() + "/no-server"}, {"HOME", home.path()},
                           {"XDG_STATE_HOME", std::nullopt}, {"PRINTER", std::nullopt},
                           {"LPDEST", std::nullopt}, {"SDL_AUDIODRIVER", "dummy"}};
    session.inputAfterOutput = rawModeEntered;
    session.input = {{0ms, "/\r"}, {200ms, "99"}, {150ms, "\x1b"}, {150ms, "5\r"}, {1500ms, "\r"}, {300ms, "\r"}};
    const auto result = ProgramSession::runOnTerminal(session);
    ASSERT_TRUE(endedNormally(result));
    EXPECT_EQ(tapeOf(tapeScreen(result.output)), std::vector<std::string>{"5+ 5.00000"});
}

// A paste is typed, and a line holds 255 characters: no paste needs more memory than
// a short session, however long it is.
TEST(TerminalTyping, APasteOfBlanksKeepsMemoryFlat)
{
    Session session;
    session.environment = {{"SDL_AUDIODRIVER", "dummy"}};
    session.inputAfterOutput = rawModeEntered;
    session.input = {{0ms, "\r"}, {300ms, "\r"}};
    const auto plain = ProgramSession::runOnTerminal(session);
    ASSERT_TRUE(endedNormally(plain));

    // The blanks fill the line, which Enter takes as empty: the second Enter ends.
    constexpr std::size_t pasteBytes = 100'000'000;
    session.input = {{0ms, "\x1b[200~" + std::string(pasteBytes, ' ') + "\x1b[201~\r"}, {300ms, "\r"}};
    const auto pasted = ProgramSession::runOnTerminal(session);
    ASSERT_TRUE(endedNormally(pasted));
    constexpr long slackKiB = 16L * 1024;
    EXPECT_LT(pasted.peakMemoryKiB, plain.peakMemoryKiB + slackKiB)
        << "peak " << pasted.peakMemoryKiB << " KiB after the paste, " << plain.peakMemoryKiB << " KiB without";
}

} // namespace
