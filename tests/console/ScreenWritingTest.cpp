/*
 * Writing, scrolling, colours, clearing and argument checks are tested against the page in memory.
 * The main test is driven by a table: each row is marked with a letter, one write is performed,
 * and then the landed text, the cursor and the markers tell whether the window scrolled. The last
 * test runs a second table of calls through the error trap and compares the whole console state
 * before and after.
 */
#include "ConsoleFixture.h"

#include <functional>
#include <string>
#include <vector>

namespace {

using ScreenSupport::CellColour;
using ScreenSupport::colourAt;
using ScreenSupport::rowColours;
using ScreenSupport::textAt;

constexpr int markerColumn = 60;

// Row 1 gives A and row 25 gives Y.
char markerOf(int row) { return static_cast<char>('A' + row - 1); }

// Each row carries its own letter in column 60, so that a scroll shows as letters
// that moved up.
void markRows()
{
    for (int row = 1; row <= Console::rowCount; ++row) {
        Console::moveTo(row, markerColumn);
        Console::writeCharacters(std::string(1, markerOf(row)));
    }
}

// write moves a text that does not fit whole to the next row, writeLine adds a line end to that,
// and writeCharacters just wraps at column 80.
enum class Operation { write, writeLine, writeCharacters };

struct Segment {
    int row;
    int column;
    std::string text;
};

struct WriteCase {
    const char* name;
    int row;
    int column;
    std::string before; // written first by the character rule alone
    Operation operation;
    std::string text;
    // Pieces expected on the page after any scroll, one row each; a piece of blanks proves that
    // nothing was written there.
    std::vector<Segment> lands;
    int cursorRow;
    int cursorColumn;
    // How many rows the window moved up; row 25 is outside it.
    int scrolls;
};

// These two strings must stay above writeCases, which copies them while the globals are
// initialised in the order of their definition.
const std::string tenCharacters = "0123456789";
const std::string eightyFive = std::string(80, 'w') + "xyzuv";

// Ten characters from column 71 end exactly in column 80, and the cursor then rests at 81, the
// pending column: the move to the next row waits for more text. From column 75 they would need
// column 84, so write starts them on the next row. A line end on row 24 scrolls rows 1 to 24 by
// one, and so does one on row 25, which itself stays in place; both leave the cursor on row 24.
const std::vector<WriteCase> writeCases{
    {"ten characters from column 75 start on the next row", 5, 75, "", Operation::write, tenCharacters,
     {{5, 75, "      "}, {6, 1, tenCharacters}}, 6, 11, 0},
    {"ten characters from column 71 fit and leave the pending column", 5, 71, "", Operation::write, tenCharacters,
     {{5, 71, tenCharacters}}, 5, 81, 0},
    {"a text from the pending column starts on the next row", 5, 71, tenCharacters, Operation::write, "x",
     {{6, 1, "x"}}, 6, 2, 0},
    {"an empty write from the pending column does nothing", 5, 71, tenCharacters, Operation::write, "", {}, 5, 81, 0},
    {"writeLine ending in column 80 leaves no empty row", 5, 71, "", Operation::writeLine, tenCharacters,
     {{5, 71, tenCharacters}}, 6, 1, 0},
    {"writeLine of an empty text is a line end", 5, 10, "", Operation::writeLine, "", {}, 6, 1, 0},
    {"a text wider than the row written from column 1 is not moved", 5, 1, "", Operation::write, eightyFive,
     {{5, 1, std::string(80, 'w')}, {6, 1, "xyzuv"}}, 6, 6, 0},
    {"the character rule alone wraps at column 80", 5, 75, "", Operation::writeCharacters, tenCharacters,
     {{5, 75, "012345"}, {6, 1, "6789"}}, 6, 5, 0},
    {"writeLine on row 23 does not scroll", 23, 1, "", Operation::writeLine, "abc", {{23, 1, "abc"}}, 24, 1, 0},
    {"writeLine on row 24 scrolls the window", 24, 1, "", Operation::writeLine, "abc", {{23, 1, "abc"}}, 24, 1, 1},
    {"writeLine on row 25 keeps its text there", 25, 1, "", Operation::writeLine, "abc", {{25, 1, "abc"}}, 24, 1, 1},
    {"a text wrapping from row 25 goes on at row 24", 25, 75, "", Operation::writeCharacters, tenCharacters,
     {{25, 75, "012345"}, {24, 1, "6789"}}, 24, 5, 1},
    {"a text that does not fit on row 24 scrolls first", 24, 75, "", Operation::write, tenCharacters,
     {{24, 1, tenCharacters}, {23, 75, "      "}}, 24, 11, 1},
};

void perform(Operation operation, const std::string& text)
{
    switch (operation) {
    case Operation::write: Console::write(text); break;
    case Operation::writeLine: Console::writeLine(text); break;
    case Operation::writeCharacters: Console::writeCharacters(text); break;
    }
}

bool coversMarker(const std::vector<Segment>& segments, int row)
{
    for (const Segment& segment : segments) {
        // The last column is inclusive: 80 characters from column 1 end at 80 and cover the
        // marker, ten end at 10 and do not. For an empty text it falls before the first column, so
        // nothing is covered.
        const int last = segment.column + static_cast<int>(segment.text.size()) - 1;
        if (segment.row == row && segment.column <= markerColumn && markerColumn <= last) {
            return true;
        }
    }
    return false;
}

using ConsoleWritingTest = ConsoleTest;

TEST_F(ConsoleWritingTest, TextLandsByTheFitTestAndTheLineEndRule)
{
    for (const WriteCase& c : writeCases) {
        SCOPED_TRACE(c.name);
        Console::reset();
        // Must come before the cursor is placed, since marking moves it.
        markRows();
        Console::moveTo(c.row, c.column);
        // Brings the cursor to the pending column where a case needs it, without relying on the
        // fit test that is being checked.
        Console::writeCharacters(c.before);

        perform(c.operation, c.text);

        for (const Segment& segment : c.lands) {
            EXPECT_EQ(textAt(page(), segment.row, segment.column, static_cast<int>(segment.text.size())),
                      segment.text)
                << "row " << segment.row << ", column " << segment.column;
        }
        EXPECT_EQ(page().cursorRow, c.cursorRow);
        EXPECT_EQ(page().cursorColumn, c.cursorColumn);
        for (int row = 1; row <= Console::lastWindowRow; ++row) {
            // Text written over column 60 has replaced the marker, so such a row says nothing
            // about scrolling.
            if (coversMarker(c.lands, row)) {
                continue;
            }
            // After one scroll row 5 shows the letter of row 6, F. Row 24 would take its letter
            // from row 25, which does not move, so a blank is expected there.
            const int source = row + c.scrolls;
            const char expected = source <= Console::lastWindowRow ? markerOf(source) : ' ';
            EXPECT_EQ(textAt(page(), row, markerColumn, 1), std::string(1, expected)) << "marker on row " << row;
        }
        EXPECT_EQ(textAt(page(), 25, markerColumn, 1), "Y") << "row 25 never moves";
    }
}

TEST_F(ConsoleWritingTest, ScrolledInRowTakesTheCurrentColoursAndRow25KeepsItsOwn)
{
    Console::setColor(14, 4);
    Console::moveTo(25, 1);
    Console::write("keep");
    Console::setColor(2, 1);
    Console::moveTo(24, 1);
    // The line end scrolls the x up to row 23, where its single cell keeps 2/1. The new row 24 is
    // filled with the colours in force, not with 7/0.
    Console::writeLine("x");

    EXPECT_EQ(rowColours(page(), 23), "1-1 2/1, 2-80 7/0");
    EXPECT_EQ(rowColours(page(), 24), "1-80 2/1");
    EXPECT_EQ(rowColours(page(), 25), "1-4 14/4, 5-80 7/0");
    EXPECT_EQ(ScreenSupport::rowText(page(), 25), "keep");
}

struct ColourCase {
    int foreground = 0;
    int background = 0;
    CellColour shows;
};

TEST_F(ConsoleWritingTest, ColourNumbersGiveTheirAttribute)
{
    // Foregrounds from 16 up blink in the colour 16 lower, so 21 gives blinking 5. Backgrounds
    // from 8 up lose 8, so 12 gives 4.
    const ColourCase cases[]{
        {21, 0, {5, 0, true}},    // blinking magenta on black
        {15, 12, {15, 4, false}}, // a light background shows as its dark one
        {31, 15, {15, 7, true}},
        {0, 8, {0, 0, false}},
        {7, 0, {7, 0, false}},
    };
    for (const ColourCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.foreground << " on " << c.background);
        Console::setColor(c.foreground, c.background);
        Console::moveTo(1, 1);
        Console::write("x");
        EXPECT_EQ(colourAt(page(), 1, 1), c.shows);
        // The console remembers the numbers as they were given, 21 or 12, and not the reduced ones
        // that the cell shows.
        EXPECT_EQ(Console::screen().foreground, c.foreground);
        EXPECT_EQ(Console::screen().background, c.background);
    }
}

TEST_F(ConsoleWritingTest, AnOmittedColourKeepsItsValue)
{
    Console::setColor(14, 4);
    Console::setColor(std::nullopt, 2);
    EXPECT_EQ(Console::screen().foreground, 14);
    EXPECT_EQ(Console::screen().background, 2);
    Console::setColor(3, std::nullopt);
    EXPECT_EQ(Console::screen().foreground, 3);
    EXPECT_EQ(Console::screen().background, 2);
    EXPECT_EQ(Console::screen().attribute, Console::attributeFor(3, 2));
}

TEST_F(ConsoleWritingTest, ClearBlanksEveryRowInTheCurrentColours)
{
    Console::setColor(12, 1);
    Console::moveTo(25, 70);
    Console::write("row 25 text");
    Console::moveTo(3, 3);
    Console::write("text");
    // Changed after the writing, so that the colours of the cleared rows can come from this call
    // alone. Row 25 is cleared too, although scrolling leaves it alone.
    Console::setColor(6, 0);

    Console::clear();

    EXPECT_TRUE(ScreenSupport::pageShows(page(), {}));
    for (int row = 1; row <= Console::rowCount; ++row) {
        EXPECT_EQ(rowColours(page(), row), "1-80 6/0") << "row " << row;
    }
    EXPECT_EQ(page().cursorRow, 1);
    EXPECT_EQ(page().cursorColumn, 1);
    EXPECT_EQ(Console::screen().foreground, 6);
}

TEST_F(ConsoleWritingTest, CodePage437BytesAreStoredAsWritten)
{
    // The page keeps the code page 437 bytes, and rowText turns them into Unicode for the
    // comparison. The blank behind \xF1 also ends the escape, which would otherwise take in any
    // hex digits that followed.
    Console::write("\xF1 Tallyrex \xF1 \xAF\xC4");
    EXPECT_EQ(page().cell(1, 1).character, 0xF1);
    EXPECT_EQ(ScreenSupport::rowText(page(), 1), "\u00B1 Tallyrex \u00B1 \u00BB\u2500");
}

TEST_F(ConsoleWritingTest, MovingTheRowAloneKeepsThePendingColumn)
{
    Console::moveTo(5, 71);
    Console::write(tenCharacters);
    // Column 81 can be kept this way but not asked for: moveTo refuses it as an argument. The next
    // write then starts on row 8, not on row 7.
    Console::moveTo(7, std::nullopt);
    EXPECT_EQ(page().cursorRow, 7);
    EXPECT_EQ(page().cursorColumn, 81);
    Console::write("x");
    EXPECT_EQ(textAt(page(), 8, 1, 1), "x");
}

// Kept outside the tests because the handler takes no arguments and has no other way to report.
int faultsHandled = 0;

void countFault()
{
    ++faultsHandled;
    ErrorTrap::resumeNext();
}

struct RangeCase {
    const char* name;
    std::function<void()> call;
    bool faults;
};

// The cases sit on both sides of each limit. Those with one good and one bad argument show that
// nothing is stored before both are checked. Leaving out both arguments is fine for moveTo but a
// fault for setColor.
const std::vector<RangeCase> rangeCases{
    {"moveTo 25, 1", [] { Console::moveTo(25, 1); }, false},
    {"moveTo 1, 80", [] { Console::moveTo(1, 80); }, false},
    {"moveTo both omitted", [] { Console::moveTo(std::nullopt, std::nullopt); }, false},
    {"moveTo row 26", [] { Console::moveTo(26, 1); }, true},
    {"moveTo row 0", [] { Console::moveTo(0, 1); }, true},
    {"moveTo column 0", [] { Console::moveTo(1, 0); }, true},
    {"moveTo column 81", [] { Console::moveTo(1, 81); }, true},
    {"moveTo column 81 alone", [] { Console::moveTo(std::nullopt, 81); }, true},
    {"moveTo row 300 alone", [] { Console::moveTo(300, std::nullopt); }, true},
    {"moveTo good row, bad column", [] { Console::moveTo(3, -1); }, true},
    {"setColor 31 on 15", [] { Console::setColor(31, 15); }, false},
    {"setColor foreground 32", [] { Console::setColor(32, 0); }, true},
    {"setColor background 16", [] { Console::setColor(0, 16); }, true},
    {"setColor foreground -1", [] { Console::setColor(-1, 0); }, true},
    {"setColor good foreground, bad background", [] { Console::setColor(14, 300); }, true},
    {"setColor with no argument", [] { Console::setColor(std::nullopt, std::nullopt); }, true},
    {"setColor background 16 alone", [] { Console::setColor(std::nullopt, 16); }, true},
    {"setPages 2", [] { Console::setPages(2); }, true},
    {"setPages -1", [] { Console::setPages(-1); }, true},
    {"setPages 256", [] { Console::setPages(256); }, true},
};

TEST_F(ConsoleWritingTest, OutOfRangeArgumentsFaultAndChangeNothing)
{
    for (const RangeCase& c : rangeCases) {
        SCOPED_TRACE(c.name);
        ErrorTrap::reset();
        ErrorTrap::install(countFault);
        faultsHandled = 0;
        // Comes first because the first selection blanks the pages and resets the colours; the
        // lines below then build a state in which any change would show.
        Console::setPages(0);
        Console::setColor(14, 4);
        Console::moveTo(5, 71);
        Console::write(tenCharacters);
        // A copy of the whole console, so both pages, colours and cursors take part in the
        // comparison.
        const Console::Screen before = Console::screen();

        const bool completed = ErrorTrap::step(c.call);

        EXPECT_EQ(completed, !c.faults);
        EXPECT_EQ(faultsHandled, c.faults ? 1 : 0);
        if (c.faults) {
            EXPECT_TRUE(Console::screen() == before) << "a refused call changed the console";
            try {
                // Called outside a step, so the fault reaches the test as an exception and its
                // kind can be read; within step it goes to the handler, which is not told the
                // kind.
                c.call();
            } catch (const ErrorTrap::Fault& fault) {
                EXPECT_EQ(fault.kind, FaultKind::illegalFunctionCall);
            }
        }
    }
}

} // namespace
