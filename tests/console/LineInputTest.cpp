/*
 * Drives Console::readLine with scripted keys and checks the returned text, the rows and colours
 * on the page, the cursor, the bells and the calls made on the devices. Each test starts from the
 * fresh console that ConsoleTest attaches, and some attach again with another keyboard, another
 * display or the redirected flag. A read that ends the program throws ProgramEnd, which
 * exitStatusOfReadLine turns into an exit status to compare. The tone tests at the end put the
 * tones on a virtual clock, so that a tone is sure to be sounding when the bell rings or the
 * console closes.
 */
#include "ConsoleFixture.h"
#include "Tone.h"
#include "ToneClock.h"
#include "ToneSink.h"

#include <deque>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

namespace {

using ScreenSupport::rowColours;
using ScreenSupport::rowText;

using ConsoleLineInputTest = ConsoleTest;

struct FieldCase {
    const char* typed = nullptr;
    // An empty string is not the same as none: it stands for a line that was accepted and gave no
    // text.
    std::optional<std::string> returned; // none: refused with "Redo from start"
};

TEST_F(ConsoleLineInputTest, FieldRulesDecideWhatALineGives)
{
    // Blanks outside quotes are dropped and blanks inside are kept. A comma refuses the line
    // unless quotes enclose it, and only blanks may follow a closing quote. A quote left open runs
    // to the end of the line, and one that does not open the field is an ordinary character.
    const FieldCase cases[]{
        {"1,5", std::nullopt},
        {"\"1,5\"", "1,5"},
        {"\"1,5\"x", std::nullopt},
        {"\"1,5\"   ", "1,5"},
        {"  12+3  ", "12+3"},
        {"", ""},
        {"     ", ""},
        {"abc", "abc"},
        {"\"a, b", "a, b"},
        {"  \" x \"", " x "},
        {"\"\"", ""},
        {",", std::nullopt},
        {"ab ,", std::nullopt},
        {"a\"b", "a\"b"},
    };
    for (const FieldCase& c : cases) {
        SCOPED_TRACE(c.typed);
        Console::clear();
        // An accepted line leaves "ok" and its Enter unread, and they must not reach the next
        // case.
        keyboard = Console::ScriptedKeyboard{};
        // The second line tells the outcomes apart: a refused line makes the same readLine call go
        // on and return "ok", while an accepted one leaves those three keys in the keyboard.
        keyboard.type(c.typed).type("\r").type("ok\r");

        const std::string line = Console::readLine("");

        if (c.returned) {
            EXPECT_EQ(line, *c.returned);
            EXPECT_EQ(keyboard.keysLeft(), 3U);
            // A line typed on row 1 would be refused on row 3, so a blank row 3 shows that no
            // message was written.
            EXPECT_EQ(rowText(page(), 3), "");
        } else {
            EXPECT_EQ(line, "ok");
            EXPECT_EQ(rowText(page(), 3), "Redo from start");
        }
    }
}

// Hands the keys that the line editor types as characters over in runs, as a
// keyboard with keys read ahead does.
class RunKeyboard final : public Console::Keyboard {
public:
    explicit RunKeyboard(std::string_view script)
    {
        const std::vector<Console::Key> keys = ScreenSupport::keysFrom(script);
        keys_.assign(keys.begin(), keys.end());
    }

    Console::Key nextKey() override
    {
        // The queue is not checked for being empty, so a script has to end its line itself, as
        // those below do with {Enter}.
        const Console::Key key = keys_.front();
        keys_.pop_front();
        return key;
    }
    void discardTypeAhead() override { keys_.clear(); }
    // Appends to the line up to `most` characters and stops before the first key with another
    // meaning, which stays queued for nextKey. From "1234{Left}" it takes 1234, returns 4 and
    // leaves {Left}.
    std::size_t takeTypedCharacters(std::string& line, std::size_t most) override
    {
        std::size_t taken = 0;
        while (taken < most && !keys_.empty() &&
               Console::meaningOf(keys_.front()).action == Console::EditAction::typeCharacter) {
            line.push_back(static_cast<char>(Console::meaningOf(keys_.front()).character));
            keys_.pop_front();
            ++taken;
        }
        // Calls that took nothing are not counted, so the test can tell whether a line really came
        // in runs.
        runs += taken > 0 ? 1 : 0;
        return taken;
    }

    int runs = 0;

private:
    std::deque<Console::Key> keys_;
};

// Typed ahead, a line's characters are taken in runs: the line, the page and the
// bells must be the same as for the same keys one by one.
TEST_F(ConsoleLineInputTest, CharactersTakenInRunsGiveTheLineTheKeysGiveOneByOne)
{
    // 45 characters more than a line holds, so the surplus has to be handled alike in both ways of
    // reading.
    const std::string longLine(300, '7');
    // The column is where the read starts on row 7. From column 70, the 20 characters put 11 on
    // that row, up to column 80, and 9 on the next.
    const struct {
        const char* name;
        std::string script;
        int column;
    } cases[]{
        {"a calculation", "12345+678{Enter}", 29},
        {"edits between runs", "1234{Left}{Left}{Ins}99{Home}8{End}56{Backspace}7{Enter}", 29},
        {"over the row's end", "1234567890abcdefghij{Enter}", 70},
        {"past the longest line", longLine + "{Enter}", 1},
        {"an empty line", "{Enter}", 29},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto readWith = [&](Console::Keyboard& keys) {
            Console::reset();
            Console::attach(display, keys, false);
            // Replaced after attaching, so that both reads start with a bell count of 0 whatever
            // came before.
            display = Console::HeadlessDisplay{};
            Console::setColor(14, 0);
            Console::moveTo(7, c.column);
            const std::string line = Console::readLine("");
            // make_tuple copies the screen. The second read resets the console, so a reference
            // would compare that screen with itself.
            return std::make_tuple(line, Console::screen(), display.bellCount);
        };
        RunKeyboard inRuns(c.script);
        const auto taken = readWith(inRuns);
        Console::ScriptedKeyboard oneByOne;
        for (const Console::Key& key : ScreenSupport::keysFrom(c.script)) {
            oneByOne.press(key);
        }
        EXPECT_EQ(taken, readWith(oneByOne));
        // Without this check the comparison would also pass if the editor never asked for a run.
        // Only the script with Enter alone has no characters to take.
        EXPECT_EQ(inRuns.runs > 0, c.script != "{Enter}");
    }
}

TEST_F(ConsoleLineInputTest, RefusedLineIsAnsweredTwoRowsDownAndReadAgainBelow)
{
    Console::setColor(14, 0);
    Console::moveTo(10, 29);
    typeKeys("1,5{Enter}7{Enter}");

    EXPECT_EQ(Console::readLine("P> "), "7");

    EXPECT_EQ(rowText(page(), 10), std::string(28, ' ') + "P> 1,5");
    EXPECT_EQ(rowText(page(), 11), "");
    EXPECT_EQ(rowText(page(), 12), "Redo from start");
    EXPECT_EQ(rowColours(page(), 12), "1-15 14/0, 16-80 7/0");
    // The prompt is written again, but in column 1 and not in column 29 where the first read
    // began.
    EXPECT_EQ(rowText(page(), 13), "P> 7");
    EXPECT_EQ(page().cursorRow, 14);
    EXPECT_EQ(page().cursorColumn, 1);
    EXPECT_EQ(display.bellCount, 0);
}

struct LengthCase {
    const char* name;
    std::string keys;
    std::string returned;
    int bells;
};

TEST_F(ConsoleLineInputTest, LineHoldsAtMost255Characters)
{
    const std::string full(255, 'x');
    // In the Tab case 250 characters leave room for 5 blanks. One bell comes from the Tab, the
    // other from the insertion, which is refused because those blanks filled the line. The blanks
    // are then dropped from the end of the returned text.
    const LengthCase cases[]{
        {"the 256th character rings and is dropped", full + "x{Enter}", full, 1},
        {"overwriting in a full line is fine", full + "{Home}y{Enter}", "y" + full.substr(1), 0},
        {"inserting in a full line rings", full + "{Home}{Ins}y{Enter}", full, 1},
        {"Right at the end of a full line rings", full + "{Right}{Enter}", full, 1},
        {"Tab takes the blanks that fit", std::string(250, 'x') + "{Tab}{Home}{Ins}y{Enter}", std::string(250, 'x'), 2},
    };
    for (const LengthCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The display serves all the cases, so its count has to start again for each.
        display.bellCount = 0;
        Console::moveTo(1, 1);
        typeKeys(c.keys);

        EXPECT_EQ(Console::readLine(""), c.returned);

        EXPECT_EQ(display.bellCount, c.bells);
    }
}

TEST_F(ConsoleLineInputTest, BreakShowsTheMessageWaitsForOneKeyAndEndsTheProgram)
{
    Console::moveTo(10, 29);
    typeKeys("12{^C}zz");
    keyboard.later();
    typeKeys("qr");

    EXPECT_EQ(exitStatusOfReadLine(), 0);

    EXPECT_EQ(rowText(page(), 10), std::string(28, ' ') + "12*Break*");
    EXPECT_EQ(rowText(page(), 11), "Hit any key to return to system");
    EXPECT_EQ(rowText(page(), 12), "");
    EXPECT_EQ(page().cursorRow, 12);
    EXPECT_EQ(page().cursorColumn, 1);
    // The "zz" typed ahead is thrown away and does not count as the key waited for. Of "qr", which
    // comes later, one key answers the message and one is left.
    EXPECT_EQ(keyboard.discards, 2);
    EXPECT_EQ(keyboard.keysLeft(), 1U) << "one key taken after the message";
    ASSERT_EQ(display.pausesMs.size(), 1U);
    EXPECT_GT(display.pausesMs[0], 0);
    EXPECT_EQ(display.cursorShape, Console::CursorShape::hidden);
    EXPECT_EQ(display.restoreCount, 1);
}

TEST_F(ConsoleLineInputTest, BreakKeyAndCtrlCEndTheSameWayBehindTheTypedText)
{
    // Both scripts move the cursor back into the text before the break. The mark must still follow
    // the last character and not overwrite from the cursor.
    for (const char* keys : {"1234{Home}{^C}", "1234{Left}{Break}"}) {
        SCOPED_TRACE(keys);
        // The round before ended the program, so the console and both devices are made new before
        // the next break.
        Console::reset();
        display = Console::HeadlessDisplay{};
        keyboard = Console::ScriptedKeyboard{};
        Console::attach(display, keyboard, false);
        typeKeys(keys);

        EXPECT_EQ(exitStatusOfReadLine(), 0);

        EXPECT_EQ(rowText(page(), 1), "1234*Break*");
        EXPECT_EQ(rowText(page(), 2), "Hit any key to return to system");
        EXPECT_EQ(display.restoreCount, 1);
    }
}

// "*Break*" takes the fit test like any written text: behind 50 characters typed
// from column 29 it no longer fits and moves whole to the next row.
TEST_F(ConsoleLineInputTest, BreakMarkThatDoesNotFitMovesWholeToTheNextRow)
{
    // 50 characters from column 29 end in column 78. That leaves two columns for a mark of seven
    // characters.
    const std::string typed(50, '1');
    Console::moveTo(10, 29);
    typeKeys(typed + "{^C}z");

    EXPECT_EQ(exitStatusOfReadLine(), 0);

    EXPECT_EQ(rowText(page(), 10), std::string(28, ' ') + typed);
    EXPECT_EQ(rowText(page(), 11), "*Break*");
    EXPECT_EQ(rowText(page(), 12), "Hit any key to return to system");
    EXPECT_EQ(page().cursorRow, 13);
    EXPECT_EQ(page().cursorColumn, 1);
}

TEST_F(ConsoleLineInputTest, RedirectedBreakEndsAfterTheMarkAlone)
{
    // The last argument marks the console as redirected: the break then writes no message, does
    // not pause and waits for no key, so the later "q" stays unread.
    Console::attach(display, keyboard, true);
    Console::moveTo(10, 29);
    typeKeys("12{^C}zz");
    keyboard.later();
    typeKeys("q");

    EXPECT_EQ(exitStatusOfReadLine(), 0);

    EXPECT_EQ(rowText(page(), 10), std::string(28, ' ') + "12*Break*");
    EXPECT_EQ(rowText(page(), 11), "");
    EXPECT_TRUE(display.pausesMs.empty());
    EXPECT_EQ(keyboard.discards, 1);
    EXPECT_EQ(keyboard.keysLeft(), 1U);
    EXPECT_EQ(display.restoreCount, 1);
}

TEST_F(ConsoleLineInputTest, BreakTypedAheadTakesEffectAtTheNextRead)
{
    // The first read stops at Enter and leaves the break queued. The second read meets it at once,
    // so the mark stands alone at the start of row 2.
    typeKeys("5{Enter}{^C}");
    EXPECT_EQ(Console::readLine(""), "5");
    EXPECT_EQ(display.restoreCount, 0);
    EXPECT_EQ(exitStatusOfReadLine(), 0);
    EXPECT_EQ(rowText(page(), 2), "*Break*");
}

// A keyboard that has ended answers the end for ever: the part line is taken as a
// line, and the next read ends the program.
TEST_F(ConsoleLineInputTest, EndOfInputTakesThePartLineThenEndsTheProgramNormally)
{
    typeKeys("ab");
    keyboard.press(Console::namedKey(Console::KeyName::endOfInput));
    keyboard.press(Console::namedKey(Console::KeyName::endOfInput));
    typeKeys("cd{Enter}");

    EXPECT_EQ(Console::readLine(""), "ab");
    EXPECT_EQ(page().cursorRow, 2);
    EXPECT_EQ(page().cursorColumn, 1);
    EXPECT_EQ(display.restoreCount, 0);
    EXPECT_EQ(exitStatusOfReadLine(), 0);

    EXPECT_EQ(rowText(page(), 1), "ab");
    // Unlike a break, the end of the input writes no mark and no message.
    EXPECT_EQ(rowText(page(), 2), "");
    EXPECT_EQ(display.restoreCount, 1);
    // Each read used up one end key, so "cd" and its Enter were never reached.
    EXPECT_EQ(keyboard.keysLeft(), 3U);
}

TEST_F(ConsoleLineInputTest, CloseShowsTheLastStateAndRestoresOnce)
{
    Console::setPages(0);
    Console::write("farewell");
    // Forgets whatever was shown so far, so that the single page counted below comes from closing.
    display.shownPages.clear();

    Console::close();
    // A second close must neither show the page nor restore the display again.
    Console::close();

    EXPECT_EQ(display.restoreCount, 1);
    ASSERT_EQ(display.shownPages.size(), 1U);
    EXPECT_EQ(rowText(*display.lastShown, 1), "farewell");
}

TEST_F(ConsoleLineInputTest, PauseShowsTheScreenFirst)
{
    Console::write("shown");
    Console::pause(250);
    ASSERT_TRUE(display.lastShown.has_value());
    EXPECT_EQ(rowText(*display.lastShown, 1), "shown");
    EXPECT_EQ(display.pausesMs, std::vector{250});
}

// Records whether a tone still sounded when the bell rang.
class BellWitness final : public Console::Display {
public:
    int pageCount() const override { return 2; }
    void enterTextMode() override {}
    void refresh(const Console::Screen&) override {}
    void showCursor(Console::CursorShape) override {}
    void ringBell() override { toneSoundedAtBell = Tone::busy(); }
    void pause(int) override {}
    bool pauseUntilReadable(int /*fd*/, int /*durationMs*/) override { return false; }
    void restore() override {}

    // Empty until a bell rings, so comparing it with false also fails when no bell rang at all.
    std::optional<bool> toneSoundedAtBell;
};

// Tones on a clock that only the waits move, so nothing depends on real time.
class ConsoleToneTest : public ConsoleTest {
protected:
    void SetUp() override
    {
        ConsoleTest::SetUp();
        Tone::useVirtualClock(Tone::silentSink());
    }
    void TearDown() override
    {
        // The clock belongs to Tone and not to the fixture, so it is put back here for the tests
        // that follow.
        Tone::useRealClock(Tone::silentSink());
        ConsoleTest::TearDown();
    }
};

TEST_F(ConsoleToneTest, BellWaitsForTheSoundingTone)
{
    BellWitness witness;
    Console::attach(witness, keyboard, false);
    Tone::play(800, 3);
    // Makes sure that a tone is sounding before the read; otherwise the bell would have nothing to
    // wait for.
    ASSERT_TRUE(Tone::busy());
    typeKeys("{^G}{Enter}");

    Console::readLine("");

    EXPECT_EQ(witness.toneSoundedAtBell, false);
}

TEST_F(ConsoleToneTest, CloseCutsTheToneOff)
{
    Tone::play(800, 3);
    // The virtual clock moves only in waits, so the tone cannot run out by itself before the
    // close.
    ASSERT_TRUE(Tone::busy());

    Console::close();

    EXPECT_FALSE(Tone::busy());
}

} // namespace
