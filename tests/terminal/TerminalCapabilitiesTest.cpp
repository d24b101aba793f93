/*
 * Checks the steps from a terminal's description to the codes sent to it. Facts built by hand test
 * chooseCapabilities apart from the machine's terminfo, while other tests set TERM for a moment
 * and read the installed entries through readTerminalFacts. The chosen capabilities also feed
 * TerminalSetup, whose codes are compared as whole strings, so their order counts too. The last
 * tests cover colours learned by asking: which terminals are asked, and how a parsed reply changes
 * the mode chosen first. TERM is shared by the whole process, so the tests that set it put it
 * back.
 */
#include "TerminalCapabilities.h"
#include "TerminalSetup.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ostream>
#include <string>

namespace {

// Facts as if a terminfo entry had been found in a UTF-8 locale. The control strings and the other
// flags keep the defaults of TerminalFacts, so a test sets just the ones it is about.
TerminalFacts factsFor(std::string term, int colors, std::string colorTerm = "", bool rgb = false)
{
    TerminalFacts facts;
    facts.term = std::move(term);
    facts.colorTerm = std::move(colorTerm);
    facts.utf8Locale = true;
    facts.terminfoFound = true;
    facts.colorCount = colors;
    facts.rgbFlag = rgb;
    return facts;
}

struct ChoiceCase {
    TerminalFacts facts;
    ColorMode colorMode;
    CursorStyle cursorStyle;
};

// GoogleTest finds this by argument-dependent lookup and uses it to describe the parameter when a
// case fails. COLORTERM and RGB are named only where set, as they are what tells rows with the
// same TERM apart.
void PrintTo(const ChoiceCase& choice, std::ostream* out)
{
    *out << "TERM " << choice.facts.term << ", " << choice.facts.colorCount << " colours";
    if (!choice.facts.colorTerm.empty()) {
        *out << ", COLORTERM " << choice.facts.colorTerm;
    }
    if (choice.facts.rgbFlag) {
        *out << ", RGB";
    }
}

class TerminalCapabilitiesChoiceTest : public testing::TestWithParam<ChoiceCase> {};

TEST_P(TerminalCapabilitiesChoiceTest, ColoursAndCursorFollowTheTerminal)
{
    const TerminalCapabilities chosen = chooseCapabilities(GetParam().facts);
    EXPECT_EQ(chosen.colorMode, GetParam().colorMode);
    EXPECT_EQ(chosen.cursorStyle, GetParam().cursorStyle);
}

// Takes and returns the facts by value, so it can wrap factsFor inside the table of cases.
TerminalFacts withShapeCapability(TerminalFacts facts)
{
    facts.cursorShapeKnown = true;
    return facts;
}

// Only the name is set. Unlike factsFor it doesn't claim a terminfo entry or a UTF-8 locale, which
// is how the tests reach the fallbacks for a terminal nothing is known about.
TerminalFacts unknownTerminal()
{
    TerminalFacts facts;
    facts.term = "strange";
    return facts;
}

// For the xterm names without COLORTERM the count decides: 8 gives eight, 16 sixteen and 256
// indexed256. A count of -1, which terminfo returns for a number the entry lacks, gives
// monochrome. The unknown terminal still gets eight colours, so having no entry is not treated
// like an entry without colours. Cursor style is chosen separately: xterm-direct and
// konsole-direct share trueColor but not the style.
INSTANTIATE_TEST_SUITE_P(
    Terminals, TerminalCapabilitiesChoiceTest,
    testing::Values(
        ChoiceCase{factsFor("xterm-256color", 256), ColorMode::indexed256, CursorStyle::decscusr},
        ChoiceCase{factsFor("xterm-256color", 256, "truecolor"), ColorMode::trueColor, CursorStyle::decscusr},
        ChoiceCase{factsFor("xterm-256color", 256, "24bit"), ColorMode::trueColor, CursorStyle::decscusr},
        ChoiceCase{factsFor("tmux-256color", 256), ColorMode::indexed256, CursorStyle::decscusr},
        ChoiceCase{factsFor("tmux-256color", 256, "", true), ColorMode::trueColor, CursorStyle::decscusr},
        // -direct entries number colours by RGB value.
        ChoiceCase{factsFor("xterm-direct", 0x1000000, "", true), ColorMode::trueColor, CursorStyle::decscusr},
        ChoiceCase{factsFor("konsole-direct", 0x1000000), ColorMode::trueColor, CursorStyle::fixed},
        // GNU screen never gets 24-bit colour, whatever COLORTERM says; it and tmux
        // take the 256 colours whatever their entries say.
        ChoiceCase{factsFor("screen", 8, "truecolor"), ColorMode::indexed256, CursorStyle::fixed},
        ChoiceCase{factsFor("screen.xterm-256color", 256, "truecolor", true), ColorMode::indexed256,
                   CursorStyle::fixed},
        ChoiceCase{factsFor("screen-256color", 256, "24bit"), ColorMode::indexed256, CursorStyle::fixed},
        ChoiceCase{factsFor("tmux", 8), ColorMode::indexed256, CursorStyle::decscusr},
        ChoiceCase{factsFor("xterm-16color", 16), ColorMode::sixteen, CursorStyle::decscusr},
        ChoiceCase{factsFor("xterm", 8), ColorMode::eight, CursorStyle::decscusr},
        ChoiceCase{factsFor("linux", 8), ColorMode::eight, CursorStyle::linuxConsole},
        ChoiceCase{factsFor("vt100", -1), ColorMode::monochrome, CursorStyle::fixed},
        ChoiceCase{withShapeCapability(factsFor("foot", 256)), ColorMode::indexed256, CursorStyle::decscusr},
        ChoiceCase{unknownTerminal(), ColorMode::eight, CursorStyle::fixed}));

// A string the entry supplies is kept exactly, even where it is longer than the usual one. An
// empty one is not always filled: normalCursor gets a default here, but the alternate screen stays
// empty for linux and gets its default only for the unknown terminal.
TEST(TerminalCapabilitiesTest, TerminfoStringsAreUsedAndDefaultsFillTheGaps)
{
    TerminalFacts linux = factsFor("linux", 8);
    linux.hideCursor = "\x1b[?25l\x1b[?1c";
    const TerminalCapabilities console = chooseCapabilities(linux);
    EXPECT_EQ(console.hideCursor, "\x1b[?25l\x1b[?1c");
    EXPECT_EQ(console.normalCursor, "\x1b[?25h");
    EXPECT_EQ(console.enterAlternateScreen, ""); // the Linux console has none

    const TerminalCapabilities unknown = chooseCapabilities(unknownTerminal());
    EXPECT_EQ(unknown.enterAlternateScreen, "\x1b[?1049h");
    EXPECT_EQ(unknown.leaveAlternateScreen, "\x1b[?1049l");
    EXPECT_FALSE(unknown.utf8);
}

// Needs the tmux-256color entry installed on the machine, since it reads the real database rather
// than facts made up here.
TEST(TerminalCapabilitiesTest, ReadsTheTerminfoEntry)
{
    const char* saved = std::getenv("TERM");
    // Copied before setenv, which may change or free the text getenv pointed to. Afterwards the
    // old pointer is only compared with null, to tell an unset TERM from an empty one.
    const std::string savedTerm = saved != nullptr ? saved : "";
    setenv("TERM", "tmux-256color", 1);
    // -1 is no open descriptor, so these facts can't depend on a terminal attached to the test
    // run.
    const TerminalFacts facts = readTerminalFacts(-1);
    setenv("TERM", "xterm-256color", 1);
    const TerminalFacts xterm = readTerminalFacts(-1);
    // TERM is put back before the first assertion, because a failing ASSERT returns from the test
    // at once and would leave the changed value to later tests.
    if (saved != nullptr) {
        setenv("TERM", savedTerm.c_str(), 1);
    } else {
        unsetenv("TERM");
    }

    ASSERT_TRUE(facts.terminfoFound);
    EXPECT_EQ(facts.colorCount, 256);
    EXPECT_EQ(facts.enterAlternateScreen, "\x1b[?1049h");
    EXPECT_EQ(facts.leaveAlternateScreen, "\x1b[?1049l");
    EXPECT_EQ(facts.hideCursor, "\x1b[?25l");
    // The two entries differ in back colour erase, so reading both shows that the flag follows
    // TERM and isn't a constant, nor kept from the first read.
    EXPECT_FALSE(facts.backColorErase);
    EXPECT_TRUE(xterm.backColorErase);
}

// The moves and erases beyond CUP that each entry promises.
struct EntryCase {
    const char* term;
    bool backColorErase;
    bool eraseCharacters;
    // One flag stands for two capabilities, as each listed entry has both or neither; an entry
    // with just one of them would need this split.
    bool columnAndRowAddress;
    bool lineFeedDown;
};

class TerminalEntryTest : public testing::TestWithParam<EntryCase> {};

// Goes through both steps, reading the entry and then choosing, so a flag lost between the facts
// and the capabilities fails here too.
TEST_P(TerminalEntryTest, TellsTheMovesAndErasesTheTerminalTakes)
{
    const EntryCase& entry = GetParam();
    const char* saved = std::getenv("TERM");
    const std::string savedTerm = saved != nullptr ? saved : "";
    setenv("TERM", entry.term, 1);
    const TerminalFacts facts = readTerminalFacts(-1);
    if (saved != nullptr) {
        setenv("TERM", savedTerm.c_str(), 1);
    } else {
        unsetenv("TERM");
    }

    ASSERT_TRUE(facts.terminfoFound) << entry.term;
    const TerminalCapabilities chosen = chooseCapabilities(facts);
    EXPECT_EQ(chosen.backColorErase, entry.backColorErase);
    EXPECT_EQ(chosen.eraseCharacters, entry.eraseCharacters);
    EXPECT_EQ(chosen.columnAddress, entry.columnAndRowAddress);
    EXPECT_EQ(chosen.rowAddress, entry.columnAndRowAddress);
    EXPECT_EQ(chosen.lineFeedDown, entry.lineFeedDown);
    EXPECT_FALSE(chosen.outputUnprocessed) << "known only once the terminal's mode is set";
}

// tmux and GNU screen entries promise no bce; vt220 has no CHA or VPA; PuTTY's entry
// moves down with IND rather than LF.
INSTANTIATE_TEST_SUITE_P(Entries, TerminalEntryTest,
                         testing::Values(EntryCase{"xterm-256color", true, true, true, true},
                                         EntryCase{"tmux-256color", false, false, true, true},
                                         EntryCase{"screen-256color", false, false, true, true},
                                         EntryCase{"linux", true, true, true, true},
                                         EntryCase{"vt220", false, true, false, true},
                                         EntryCase{"putty-256color", true, true, true, false}));

// Cursor moves are assumed, but erasing in the current background is not: a terminal without that
// ability would leave its default background in the erased cells.
TEST(TerminalCapabilitiesTest, AnUnknownTerminalMovesAsXtermButErasesNothing)
{
    const TerminalCapabilities unknown = chooseCapabilities(unknownTerminal());
    EXPECT_TRUE(unknown.columnAddress);
    EXPECT_TRUE(unknown.rowAddress);
    EXPECT_TRUE(unknown.lineFeedDown);
    EXPECT_FALSE(unknown.backColorErase);
}

TEST(TerminalSetupTest, RestoreCodesUndoEverythingTheEnterCodesDo)
{
    // The real choice supplies the cursor style, and the marker strings then replace the terminfo
    // ones. In the expected text a marker shows where each string lands, while the plain escape
    // sequences are those TerminalSetup adds itself.
    TerminalCapabilities capabilities = chooseCapabilities(factsFor("tmux-256color", 256));
    capabilities.enterAlternateScreen = "<smcup>";
    capabilities.leaveAlternateScreen = "<rmcup>";
    capabilities.hideCursor = "<civis>";
    capabilities.normalCursor = "<cnorm>";
    capabilities.resetAttributes = "<sgr0>";
    capabilities.keypadTransmit = "<smkx>";
    capabilities.keypadLocal = "<rmkx>";

    EXPECT_EQ(TerminalSetup::enterCodes(capabilities, true), "<smcup>\x1b[?2004h<civis><smkx>");
    // The screen is cleared before the alternate one is left, for terminals that
    // ignore it; the cursor style is the terminal's default where none was reported.
    EXPECT_EQ(TerminalSetup::restoreCodes(capabilities, true),
              "<rmkx><sgr0>\x1b[0 q<cnorm>\x1b[H\x1b[2J<rmcup>\x1b[?2004l");
    // The style reported by the terminal takes the place of the 0 in the cursor style sequence, so
    // the user's own cursor comes back instead of the default.
    capabilities.cursorStyleFound = "5";
    EXPECT_EQ(TerminalSetup::restoreCodes(capabilities, true),
              "<rmkx><sgr0>\x1b[5 q<cnorm>\x1b[H\x1b[2J<rmcup>\x1b[?2004l");
    // Keys from elsewhere: no bracketed paste to switch, nor a keypad to read.
    EXPECT_EQ(TerminalSetup::enterCodes(capabilities, false), "<smcup><civis>");

    // The Linux console has its own sequence for the cursor's shape, so the style code changes
    // with cursorStyle. With no string for leaving the alternate screen, the codes end at the
    // clear, which still removes the program's page.
    capabilities.cursorStyle = CursorStyle::linuxConsole;
    capabilities.leaveAlternateScreen.clear();
    EXPECT_EQ(TerminalSetup::restoreCodes(capabilities, false), "<sgr0>\x1b[?0c<cnorm>\x1b[H\x1b[2J");
}

} // namespace

namespace {

// Terminals whose entry says 8 colours are asked for more, unless COLORTERM has spoken
// or the terminal would show the question.
TEST(TerminalColorProbeTest, OnlyTerminalsWithFewColoursAndNoColorTermAreAsked)
{
    EXPECT_TRUE(chooseCapabilities(factsFor("xterm", 8)).askColors);
    EXPECT_TRUE(chooseCapabilities(factsFor("mlterm", 8)).askColors);
    EXPECT_FALSE(chooseCapabilities(factsFor("xterm", 8, "truecolor")).askColors);
    // COLORTERM needn't name a colour depth to stop the question: "yes" is neither of the two
    // values that give trueColor above, yet the terminal isn't asked.
    EXPECT_FALSE(chooseCapabilities(factsFor("xterm", 8, "yes")).askColors);
    EXPECT_FALSE(chooseCapabilities(factsFor("xterm-256color", 256)).askColors);
    EXPECT_FALSE(chooseCapabilities(factsFor("screen", 8)).askColors);
    EXPECT_FALSE(chooseCapabilities(factsFor("linux", 8)).askColors);
    EXPECT_FALSE(chooseCapabilities(factsFor("vt220", 0)).askColors);
}

struct ColorReplyCase {
    const char* what;
    std::string_view reply;
    ColorMode before;
    ColorMode after;
};

// Each reply is a complete device control string, from ESC P to ESC \. Those with $r report the
// current attributes, those with +r a capability whose name and value are written in hex digits. A
// reply can raise the mode but not lower it, so a refusal, or a count no better than the present
// mode, leaves it as it was.
TEST(TerminalColorProbeTest, TheTerminalsAnswerConfirmsItsColours)
{
    const ColorReplyCase cases[] = {
        {"xterm reports the 24-bit colour back", "\x1bP1$r0;38:2::1:2:3m\x1b\\", ColorMode::eight, ColorMode::trueColor},
        {"so in the old form", "\x1bP1$r0;38;2;1;2;3m\x1b\\", ColorMode::sixteen, ColorMode::trueColor},
        {"mlterm reports the palette entry it took", "\x1bP1$r0;38;5;16m\x1b\\", ColorMode::eight, ColorMode::eight},
        {"mlterm counts 256 colours", "\x1bP1+r636F6C6F7273=323536\x1b\\", ColorMode::eight, ColorMode::indexed256},
        {"termcap's name for the count", "\x1bP1+r436F=3838\x1b\\", ColorMode::eight, ColorMode::sixteen},
        {"an RGB flag", "\x1bP1+r524742=382F382F38\x1b\\", ColorMode::eight, ColorMode::trueColor},
        {"a refusal", "\x1bP0+r\x1b\\", ColorMode::eight, ColorMode::eight},
        {"eight counted", "\x1bP1+r636F6C6F7273=38\x1b\\", ColorMode::eight, ColorMode::eight},
        {"never fewer than before", "\x1bP1+r636F6C6F7273=323536\x1b\\", ColorMode::trueColor, ColorMode::trueColor},
    };
    for (const ColorReplyCase& reply : cases) {
        const auto parsed = replyOf(reply.reply);
        // Must come before the dereference below. It ends the whole test at the first reply that
        // can't be parsed, while a wrong mode lets the remaining replies run.
        ASSERT_TRUE(parsed) << reply.what;
        EXPECT_EQ(confirmedColorMode(reply.before, *parsed), reply.after) << reply.what;
    }
}

} // namespace
