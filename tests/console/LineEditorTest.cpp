/*
 * Drives the console's line input with scripted keys and checks the returned text, the echo on the
 * page, the cursor and the bell. The keys must be queued before the read, because the read takes
 * them until Enter or the end of the script and only then returns. Tables cover the single keys
 * and insert mode; the separate tests cover prompts, wrapping, scrolling and where the cursor
 * stands. Only the key table rebuilds the console for each case, so the other loops clear whatever
 * would carry over.
 */
#include "ConsoleFixture.h"

#include <optional>
#include <string>
#include <vector>

namespace {

using Console::CursorShape;
using ScreenSupport::rowColours;
using ScreenSupport::rowText;
using ScreenSupport::textAt;

// Bells are compared in every case, so leaving the count out demands silence. The screen is
// compared only where row1 is given.
struct EditCase {
    const char* name;
    const char* keys;
    std::string returned;
    int bells = 0;
    std::optional<std::string> row1 = std::nullopt; // the line as left on screen
};

// Positions count from 0 at the start of the line. In "ab{Tab}c" the tab stands at 2 and adds six
// blanks to reach 8; in "abcdefgh{Tab}x" it already stands at 8 and adds eight to reach 16. In the
// last case the 17 keys between "ab" and "c" ring once each.
const std::vector<EditCase> editCases{
    {"typed characters", "abc{Enter}", "abc", 0, "abc"},
    {"letters keep their case", "AbC{Enter}", "AbC"},
    {"Enter accepts the whole line wherever the cursor is", "abc{Home}{Enter}", "abc"},
    {"overwrite replaces at the cursor", "abc{Home}x{Enter}", "xbc", 0, "xbc"},
    {"insert puts the character before the cursor", "abc{Home}{Ins}x{Enter}", "xabc", 0, "xabc"},
    {"Ins again goes back to overwrite", "abc{Home}{Ins}{Ins}x{Enter}", "xbc"},
    {"Backspace deletes before the cursor", "abc{Left}{Backspace}{Enter}", "ac", 0, "ac"},
    {"Backspace at the start deletes the character at the cursor", "abc{Home}{Backspace}{Enter}", "bc", 0, "bc"},
    {"Backspace on an empty line does nothing", "{Backspace}a{Enter}", "a"},
    {"Del deletes at the cursor and blanks the freed cells", "abcdef{Home}{Del}{Del}{Enter}", "cdef", 0, "cdef"},
    {"Del at the end does nothing", "abc{Del}{Enter}", "abc"},
    {"Left stops at the start", "ab{Left}{Left}{Left}x{Enter}", "xb"},
    {"Right moves within the line", "abc{Home}{Right}x{Enter}", "axc"},
    {"Right at the end adds a blank", "ab{Right}{Right}c{Enter}", "ab  c", 0, "ab  c"},
    {"Home and End", "abc{Home}x{End}y{Enter}", "xbcy"},
    {"Ctrl+Left goes to the start of the word", "ab cd{Ctrl+Left}x{Enter}", "ab xd"},
    {"Ctrl+Left passes the blanks before a word", "ab  cd{Ctrl+Left}{Ctrl+Left}x{Enter}", "xb  cd"},
    {"Ctrl+Left from inside a word", "abcd{Left}{Left}{Ctrl+Left}x{Enter}", "xbcd"},
    {"Ctrl+Right goes to the start of the next word", "ab cd{Home}{Ctrl+Right}x{Enter}", "ab xd"},
    {"words are runs of letters and digits", "1+23{Home}{Ctrl+Right}x{Enter}", "1+x3"},
    {"Ctrl+Right after the last word goes to the end", "ab{Home}{Ctrl+Right}x{Enter}", "abx"},
    {"Ctrl+End deletes to the end of the line", "abcd{Home}{Right}{Ctrl+End}{Enter}", "a", 0, "a"},
    {"Esc erases the line", "abc{Esc}d{Enter}", "d", 0, "d"},
    {"Tab fills with blanks to the next multiple of 8", "ab{Tab}c{Enter}", "ab      c"},
    {"Tab on a multiple of 8 gives eight blanks", "abcdefgh{Tab}x{Enter}", "abcdefgh        x"},
    {"Tab in insert mode inserts its blanks", "xy{Home}{Right}{Ins}{Tab}{Enter}", "x       y"},
    {"Ctrl+J does nothing", "ab{^J}c{Enter}", "abc"},
    {"Ctrl+Enter does nothing", "ab{Ctrl+Enter}c{Enter}", "abc"},
    {"function keys are ignored without a sound", "a{F1}{F10}{F12}b{Enter}", "ab"},
    {"Ctrl+T is ignored", "a{^T}b{Enter}", "ab"},
    {"Ctrl+M is Enter", "ab{^M}", "ab"},
    {"Ctrl+H is Backspace", "abc{^H}{Enter}", "ab"},
    {"Ctrl+] is Left and Ctrl+Backslash is Right", "abc{^]}{^]}{^\\}x{Enter}", "abx"},
    {"Ctrl+K is Home and Ctrl+N is End", "abc{^K}x{^N}y{Enter}", "xbcy"},
    {"Ctrl+B and Ctrl+F are the word moves", "ab cd{^B}x{^K}{^F}y{Enter}", "ab yd"},
    {"Ctrl+E is Ctrl+End", "abcd{^K}{^\\}{^E}{Enter}", "a"},
    {"Ctrl+U and the ESC byte are Esc", "abc{^U}de{^[}f{Enter}", "f"},
    {"Ctrl+R is Ins", "abc{^K}{^R}x{Enter}", "xabc"},
    {"Ctrl+I is Tab", "ab{^I}c{Enter}", "ab      c"},
    {"a letter with Ctrl held is its control byte", "abc{Ctrl+h}{Enter}", "ab"},
    {"Ctrl with A, D, O, P, Q, S, V, W, X, Y, Z types those codes",
     "{^A}{^D}{^O}{^P}{^Q}{^S}{^V}{^W}{^X}{^Y}{^Z}{Enter}", "\x01\x04\x0F\x10\x11\x13\x16\x17\x18\x19\x1A"},
    {"bell keys ring and change nothing",
     "ab{Up}{Down}{PgUp}{PgDn}{Ctrl+Home}{Ctrl+PgUp}{Ctrl+PgDn}{Shift+Tab}{^G}{^L}{Alt+X}{Alt+5}"
     "{Shift+F1}{Ctrl+F2}{Alt+F3}{^^}{^_}c{Enter}",
     "abc", 17, "abc"},
};

using ConsoleLineEditorTest = ConsoleTest;

TEST_F(ConsoleLineEditorTest, KeysEditTheLine)
{
    for (const EditCase& c : editCases) {
        SCOPED_TRACE(c.name);
        // A fresh console puts the echo on row 1, where row1 expects it, and fresh devices start
        // with no bells counted and no keys left from a failed case.
        Console::reset();
        display = Console::HeadlessDisplay{};
        keyboard = Console::ScriptedKeyboard{};
        Console::attach(display, keyboard, false);
        typeKeys(c.keys);

        EXPECT_EQ(Console::readLine(""), c.returned);

        EXPECT_EQ(display.bellCount, c.bells);
        if (c.row1) {
            EXPECT_EQ(rowText(page(), 1), *c.row1);
        }
        // Keys left over would mean the read ended too early, for example by taking {^J} as Enter.
        EXPECT_EQ(keyboard.keysLeft(), 0U);
    }
}

struct InsertModeCase {
    const char* key;
    bool endsInsertMode;
};

// The mode is read from the cursor shape: block while inserting, underline while overwriting.
// Ctrl+J is listed as ending insert mode although it leaves the text alone.
TEST_F(ConsoleLineEditorTest, MovesAndErasingEndInsertModeAndOtherKeysKeepIt)
{
    const InsertModeCase cases[]{
        {"{Left}", true},      {"{Right}", true},    {"{Home}", true},      {"{End}", true},
        {"{Ctrl+Left}", true}, {"{Ctrl+Right}", true}, {"{Ctrl+End}", true}, {"{Esc}", true},
        {"{^J}", true},        {"{Del}", false},     {"{Backspace}", false}, {"x", false},
        {"{Tab}", false},      {"{Up}", false},      {"{F1}", false},
    };
    for (const InsertModeCase& c : cases) {
        SCOPED_TRACE(c.key);
        // The console is not reset between cases, so shapes recorded by the previous read have to
        // go first.
        display.cursorShapes.clear();
        typeKeys(std::string("ab{Left}{Ins}") + c.key + "{Enter}");

        Console::readLine("");

        // Underline comes from the start of the read and block from {Ins}. Enter adds no underline
        // of its own, only the hidden cursor at the end, so an underline between them comes from
        // the key under test.
        std::vector<CursorShape> expected{CursorShape::underline, CursorShape::block};
        if (c.endsInsertMode) {
            expected.push_back(CursorShape::underline);
        }
        expected.push_back(CursorShape::hidden);
        EXPECT_EQ(display.cursorShapes, expected);
    }
}

TEST_F(ConsoleLineEditorTest, EveryReadStartsInOverwriteMode)
{
    // The first read ends with insert mode still on. Had it carried over, z would push x aside and
    // the second line would be "zxy" instead of "zy".
    typeKeys("{Ins}a{Enter}xy{Home}z{Enter}");
    EXPECT_EQ(Console::readLine(""), "a");
    EXPECT_EQ(Console::readLine(""), "zy");
}

TEST_F(ConsoleLineEditorTest, EchoStartsWhereThePromptLeftTheCursorInTheCurrentColours)
{
    Console::setColor(6, 0);
    Console::moveTo(6, 12);
    Console::write("Next Calculation: ");
    Console::setColor(14, 0);
    // The prompt has 18 characters and covers columns 12 to 29. Going back to 29 lets the echo
    // replace its closing blank, so colour 6/0 ends in column 28.
    Console::moveTo(6, 29);
    typeKeys("12*3{Enter}");

    EXPECT_EQ(Console::readLine(""), "12*3");

    EXPECT_EQ(rowText(page(), 6), "           Next Calculation:12*3");
    EXPECT_EQ(rowColours(page(), 6), "1-11 7/0, 12-28 6/0, 29-32 14/0, 33-80 7/0");
    EXPECT_EQ(page().cursorRow, 7);
    EXPECT_EQ(page().cursorColumn, 1);
    EXPECT_EQ(display.cursorShapes, (std::vector{CursorShape::underline, CursorShape::hidden}));
}

TEST_F(ConsoleLineEditorTest, PromptIsWrittenWithoutTheFitTest)
{
    // Six cells remain from column 75, so the 12-character prompt is split after "Press " and does
    // not move whole to row 6. The echo follows it there.
    Console::moveTo(5, 75);
    typeKeys("ok{Enter}");

    EXPECT_EQ(Console::readLine("Press <rtn> "), "ok");

    EXPECT_EQ(textAt(page(), 5, 75, 6), "Press ");
    EXPECT_EQ(rowText(page(), 6), "<rtn> ok");
    EXPECT_EQ(page().cursorRow, 7);
    EXPECT_EQ(page().cursorColumn, 1);
}

TEST_F(ConsoleLineEditorTest, EchoWrapsAtColumn80AndScrollsAtTheBottom)
{
    // These two rows count the scrolls: after one, "second" would stand on row 1; after two, both
    // texts are gone.
    Console::moveTo(1, 1);
    Console::write("top");
    Console::moveTo(2, 1);
    Console::write("second");
    Console::moveTo(24, 70);
    typeKeys("abcdefghijklmno{Enter}");

    EXPECT_EQ(Console::readLine(""), "abcdefghijklmno");

    // One scroll when the echo wrapped, one for the line end after Enter.
    EXPECT_EQ(rowText(page(), 1), "");
    // Columns 70 to 80 hold the first 11 characters. They were typed on row 24 and are found on
    // row 22 after the two scrolls.
    EXPECT_EQ(textAt(page(), 22, 70, 11), "abcdefghijk");
    EXPECT_EQ(rowText(page(), 23), "lmno");
    EXPECT_EQ(rowText(page(), 24), "");
    EXPECT_EQ(page().cursorRow, 24);
    EXPECT_EQ(page().cursorColumn, 1);
}

TEST_F(ConsoleLineEditorTest, EditingAWrappedLineRedrawsBothRows)
{
    // The 82 characters fill row 5 and put two on row 6. Deleting the first has to pull one
    // character back across the row boundary, leaving 80 and one, with the freed cell on row 6
    // blanked.
    std::string typed;
    for (int i = 0; i < 82; ++i) {
        typed += static_cast<char>('a' + i % 26);
    }
    Console::moveTo(5, 1);
    typeKeys(typed + "{Home}{Del}{Enter}");

    EXPECT_EQ(Console::readLine(""), typed.substr(1));

    EXPECT_EQ(rowText(page(), 5), typed.substr(1, 80));
    EXPECT_EQ(rowText(page(), 6), typed.substr(81));
    EXPECT_EQ(page().cursorRow, 7);
    EXPECT_EQ(page().cursorColumn, 1);
}

TEST_F(ConsoleLineEditorTest, InsertingShiftsTheRestOfTheLineOnScreen)
{
    // Before the insertion "abc" fills columns 78 to 80 and "d" stands on row 6. Two inserted
    // characters push "b" and "c" over the edge.
    Console::moveTo(5, 78);
    typeKeys("abcd{Home}{Ins}xy{Enter}");

    EXPECT_EQ(Console::readLine(""), "xyabcd");

    EXPECT_EQ(textAt(page(), 5, 78, 3), "xya");
    EXPECT_EQ(rowText(page(), 6), "bcd");
}

TEST_F(ConsoleLineEditorTest, EnterInsideAWrappedLineEndsTheLineBehindTheText)
{
    // The text covers rows 5 and 6, and {Home} puts the cursor back on row 5. Enter must go on
    // from the end of the text to row 7; counted from the cursor, the next row would be 6 and
    // later output would overwrite "gh".
    Console::moveTo(5, 75);
    typeKeys("abcdefgh{Home}{Enter}");

    EXPECT_EQ(Console::readLine(""), "abcdefgh");

    EXPECT_EQ(textAt(page(), 5, 75, 6), "abcdef");
    EXPECT_EQ(rowText(page(), 6), "gh");
    EXPECT_EQ(page().cursorRow, 7);
    EXPECT_EQ(page().cursorColumn, 1);
}

// The keys leave out the closing Enter. A case with a prompt deletes what it typed, so an empty
// prompt also tells the test to expect the full text back.
struct LineEndCase {
    const char* name;
    int row;
    std::string prompt;
    std::string keys;
};

// A line that ends in column 80 leaves the cursor in the pending column however it
// came to end there, so Enter moves down one row, never two.
TEST_F(ConsoleLineEditorTest, LineEndingInColumn80EndsOneRowDownAfterAnyEdit)
{
    // From column 29 to column 80 there are exactly 52 cells.
    const std::string full(52, 'x');
    const LineEndCase cases[]{
        {"typed so", 5, "", full},
        {"after Backspace", 5, "", full + "y{Backspace}"},
        {"after Del", 5, "", full + "yy{Left}{Left}{Del}{Del}"},
        {"after Ctrl+End", 5, "", full + "yyy{Left}{Left}{Left}{Ctrl+End}"},
        {"after Esc and typing it again", 5, "", full + "yyy{Esc}" + full},
        {"emptied behind a prompt that ends in column 80", 5, full, "ab{Backspace}{Backspace}"},
        {"after Backspace on the last window row", 24, "", full + "y{Backspace}"},
    };
    for (const LineEndCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Removes the previous case's rows, which would otherwise fail the check for a blank row
        // below the line.
        Console::clear();
        Console::moveTo(c.row, 29);
        typeKeys(c.keys + "{Enter}");

        EXPECT_EQ(Console::readLine(c.prompt), c.prompt.empty() ? full : "");

        // On the last window row the wrapping echo scrolled the line up by one.
        const int lineRow = c.row == 24 ? 23 : c.row;
        // In the prompt case these 52 characters are the prompt itself, so the same expectation
        // holds although the returned line is empty.
        EXPECT_EQ(rowText(page(), lineRow), std::string(28, ' ') + full);
        // Also shows that extra characters which had wrapped onto this row were blanked when they
        // were deleted.
        EXPECT_EQ(rowText(page(), lineRow + 1), "");
        EXPECT_EQ(page().cursorRow, lineRow + 1);
        EXPECT_EQ(page().cursorColumn, 1);
    }
}

TEST_F(ConsoleLineEditorTest, CursorStandsAtTheEditIndexWhileAKeyIsAwaited)
{
    Console::moveTo(3, 10);
    // There is no Enter, so the last key waited for is the one after the second {Left}. The edit
    // index is then 1, and a line starting in column 10 has its cursor in column 11.
    typeKeys("abc{Left}{Left}");

    EXPECT_EQ(Console::readLine(""), "abc"); // the script ends: the end of input takes the line

    // The check uses the screen last shown to the display, not the page as it stands after the
    // read. The assertion stops the test before an empty value is dereferenced.
    ASSERT_TRUE(display.lastShown.has_value());
    EXPECT_EQ(display.lastShown->cursorRow, 3);
    EXPECT_EQ(display.lastShown->cursorColumn, 11);
}

} // namespace
