/*
 * Checks the stream keyboard, the stream display, the page's text form and the tape's time stamp
 * inside the test process, without starting the program. Pipes stand in for the standard streams:
 * a test writes raw bytes for a StreamKeyboard to decode, or fills a Screen, refreshes a
 * StreamDisplay with it and reads back what restore() wrote. The order matters, because a pipe
 * reports its end only once its write end is closed: the tests close it before they read keys or
 * collect output, or the read would block. Pages are filled one byte a cell, while the expected
 * output is UTF-8.
 */
#include "KeyTable.h"
#include "PageText.h"
#include "StreamDevices.h"
#include "TapeFile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <ctime>
#include <fcntl.h>
#include <string>
#include <string_view>
#include <unistd.h>

namespace {

using Console::KeyName;

// Places one byte in each cell from the given row and column, both counted from 1, and changes
// nothing but the character. It does not wrap, so the text must fit in the rest of the row.
void put(Console::Page& page, int row, int column, std::string_view bytes)
{
    for (const char byte : bytes) {
        // The cast keeps a byte such as 0xF1 at 241 where char is signed.
        page.cell(row, column++).character = static_cast<std::uint8_t>(byte);
    }
}

// Ends each row with a line feed, the last one too, as pageText does.
std::string lines(std::initializer_list<std::string_view> rows)
{
    std::string text;
    for (const std::string_view row : rows) {
        text += row;
        text += '\n';
    }
    return text;
}

TEST(PageText, IsTwentyFiveUtf8LinesWithoutTrailingBlanks)
{
    Console::Page page;
    // The page holds code page 437 bytes: 0xF1 is the plus-minus sign, 0xAF the closing guillemet
    // and 0xC4 the horizontal rule. Column 14 puts 13 blanks in front, and the two blanks at the
    // end must go.
    put(page, 1, 14, "\xf1 Tallyrex \xf1  VER. 1.23  ");
    put(page, 3, 40, "MeM: \xaf           ");
    // Thirteen cells from column 68 end exactly at column 80, so this line has nothing to trim.
    put(page, 5, 68, std::string(13, '\xc4'));
    // The length is given because a string_view made from the literal alone would stop at the
    // first NUL. The inner NUL becomes a blank and the last one is trimmed, which leaves "a b".
    put(page, 7, 1, std::string_view("a\0b\0", 4)); // NUL cells show as blanks
    // The last cell of the page: the 79 blanks before it are not trailing and must stay.
    put(page, 25, 80, "z");
    const std::string rule = "\xe2\x94\x80";
    std::string rules;
    for (int i = 0; i < 13; ++i) {
        rules += rule;
    }
    EXPECT_EQ(pageText(page), lines({"             \xc2\xb1 Tallyrex \xc2\xb1  VER. 1.23",
                                     "",
                                     "                                       MeM: \xc2\xbb",
                                     "",
                                     std::string(67, ' ') + rules,
                                     "",
                                     "a b",
                                     "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "",
                                     std::string(79, ' ') + "z"}));
}

// Owns both ends of a pipe and closes whatever is still open when it goes. Copying is deleted
// because two owners would close the same descriptors.
class Pipe {
public:
    Pipe() { EXPECT_EQ(pipe(ends_), 0); }
    ~Pipe()
    {
        closeReadEnd();
        closeWriteEnd();
    }
    Pipe(const Pipe&) = delete;
    Pipe& operator=(const Pipe&) = delete;

    int readEnd() const { return ends_[0]; }
    int writeEnd() const { return ends_[1]; }
    void closeReadEnd() { closeEnd(ends_[0]); }
    void closeWriteEnd() { closeEnd(ends_[1]); }

    // Expects one write to take all the bytes. Nothing reads at that moment, so the text must fit
    // in the pipe's buffer or the call would block. ASSERT_EQ needs a function that returns void.
    void writeAll(std::string_view bytes) const
    {
        ASSERT_EQ(write(writeEnd(), bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    }

    // Reads until the end of the pipe, so closeWriteEnd() must come first; with the write end
    // open, the last read would wait for ever.
    std::string readAll() const
    {
        std::string text;
        char buffer[4096];
        ssize_t count = 0;
        while ((count = read(readEnd(), buffer, sizeof buffer)) > 0) {
            text.append(buffer, static_cast<std::size_t>(count));
        }
        return text;
    }

private:
    static void closeEnd(int& end)
    {
        // The -1 makes a second close do nothing. The destructor repeats closes that tests have
        // already made, and by then the number could belong to another descriptor.
        if (end >= 0) {
            close(end);
            end = -1;
        }
    }

    int ends_[2] = {-1, -1};
};

TEST(StreamKeyboard, DecodesTheInputThenReportsItsEndForEver)
{
    Pipe input;
    // CR LF must come out as one Enter and ESC [ D as Left. The final ESC has nothing after it,
    // and the closed pipe settles that it is the Esc key and not the start of a sequence.
    input.writeAll("1\r\n\x1b[D\x1b");
    input.closeWriteEnd();
    StreamKeyboard keyboard(input.readEnd());
    EXPECT_EQ(keyboard.nextKey(), Console::characterKey('1'));
    EXPECT_EQ(keyboard.nextKey(), Console::namedKey(KeyName::enter));
    EXPECT_EQ(keyboard.nextKey(), Console::namedKey(KeyName::left));
    EXPECT_EQ(keyboard.nextKey(), Console::namedKey(KeyName::esc));
    EXPECT_EQ(keyboard.nextKey(), Console::namedKey(KeyName::endOfInput));
    // Asked again after the end, the keyboard must give the same answer and not block or fail.
    EXPECT_EQ(keyboard.nextKey(), Console::namedKey(KeyName::endOfInput));
}

// What a line editor makes of the input: the characters it types, and the other keys
// by name. Taken greedily in runs where the keyboard offers them, or key by key.
std::string readAsTyped(std::string_view bytes, bool inRuns)
{
    Pipe input;
    input.writeAll(bytes);
    input.closeWriteEnd();
    StreamKeyboard keyboard(input.readEnd());
    std::string typed;
    for (;;) {
        if (inRuns) {
            std::string run;
            // Takes up to 255 characters and puts them in brackets, which shows where a run was
            // taken. A count of 0 means that the next key is not a typed character, and nextKey()
            // below then moves the loop on.
            if (keyboard.takeTypedCharacters(run, 255) > 0) {
                typed += "[" + run + "]";
                continue;
            }
        }
        const Console::Key key = keyboard.nextKey();
        const Console::KeyMeaning meaning = Console::meaningOf(key);
        if (key.name == KeyName::endOfInput) {
            return typed;
        }
        // Keys that type nothing appear as their number in angle brackets, so the two ways of
        // reading can be compared as plain strings.
        typed += meaning.action == Console::EditAction::typeCharacter ? std::string(1, static_cast<char>(meaning.character))
                                                                      : "<" + std::to_string(static_cast<int>(key.name)) + ">";
    }
}

// Removes typed brackets along with the marks, so the inputs below may hold brackets only inside
// escape sequences.
std::string withoutRunMarks(std::string text)
{
    std::erase(text, '[');
    std::erase(text, ']');
    return text;
}

// A line's characters are taken straight from what was read, and must be exactly the
// keys the parser would have made of them: CR LF pairs, sequences and UTF-8 around them
// included, and keys the parser has already queued.
TEST(StreamKeyboard, TypedCharactersTakenInOnePieceAreTheKeysReadOneByOne)
{
    const std::string_view inputs[]{
        "12345+678\r\n9\r",
        "1\r2\n3\r\n\n",
        "ab\x1b[Dcd\x1bOPef",
        "x\x1bxy\x01z",
        "caf\xc3\xa9 ok\xe2\x94\x80-",
        "\x1b[200~pasted 1\n2\x1b[201~after",
        "\t  spaced  \x7f\x08end",
    };
    for (const std::string_view bytes : inputs) {
        SCOPED_TRACE(testing::PrintToString(std::string(bytes)));
        const std::string inRuns = readAsTyped(bytes, true);
        EXPECT_EQ(withoutRunMarks(inRuns), readAsTyped(bytes, false));
        // If the keyboard never offered a run, both readings would go key by key and agree without
        // testing anything.
        EXPECT_NE(inRuns.find('['), std::string::npos) << "no run was taken";
    }
    // A run stops at its limit; the rest follows.
    Pipe input;
    // Reading x as a key leaves 123456 behind it. With a limit of 4, the first call takes 1234 and
    // the second 56, added to the end of the same string.
    input.writeAll("x123456");
    input.closeWriteEnd();
    StreamKeyboard keyboard(input.readEnd());
    EXPECT_EQ(keyboard.nextKey(), Console::characterKey('x'));
    std::string run;
    EXPECT_EQ(keyboard.takeTypedCharacters(run, 4), 4U);
    EXPECT_EQ(keyboard.takeTypedCharacters(run, 4), 2U);
    EXPECT_EQ(run, "123456");
}

TEST(StreamDisplay, WritesThePageShownAtTheLastRefreshOnce)
{
    Pipe output;
    {
        // The inner scope destroys the display before the pipe's write end is closed, so anything
        // written on its way out would be caught as well.
        StreamDisplay display(output.writeEnd());
        Console::Screen screen;
        put(screen.pages[0], 1, 1, "page 0");
        put(screen.pages[1], 1, 1, "page 1");
        display.refresh(screen);
        screen.shownPage = 1;
        display.refresh(screen);
        // Changed after the last refresh, so this row must stay out of the output: the display
        // writes the page as it was when refreshed.
        put(screen.pages[1], 2, 1, "not refreshed");
        display.restore();
        // The second restore must add nothing; the expected text is one page of 25 line ends.
        display.restore();
    }
    output.closeWriteEnd();
    EXPECT_EQ(output.readAll(), "page 1\n" + std::string(24, '\n'));
}

// The farewell and the print notice are shown only while the program pauses: a run
// that ends on one leaves the page before it.
TEST(StreamDisplay, APageShownOnlyInAPauseGivesWayToThePageBefore)
{
    // Returns the first five bytes written, which are the four letters in row 1 and their line
    // end.
    const auto written = [](bool endsInPause) {
        Pipe output;
        {
            StreamDisplay display(output.writeEnd());
            Console::Screen screen;
            put(screen.pages[0], 1, 1, "tape");
            display.refresh(screen);
            put(screen.pages[0], 1, 1, "note");
            display.refresh(screen);
            display.pause(300);
            // Refreshing an unchanged page after the pause must not count as showing a new one, or
            // "note" would be written in place of "tape".
            display.refresh(screen); // the same page, refreshed again at the end
            if (!endsInPause) {
                put(screen.pages[0], 1, 1, "back");
                display.refresh(screen);
            }
            display.restore();
        }
        output.closeWriteEnd();
        return output.readAll().substr(0, 5);
    };
    EXPECT_EQ(written(true), "tape\n");
    EXPECT_EQ(written(false), "back\n");
}

// Keys from a stream come too fast to copy the page for each: the keyboard keeps the
// page as a line ends, and a run that ends in a pause leaves that page; a key typed
// into a line keeps nothing.
TEST(StreamDisplay, KeptByItsKeyboardAPausedPageGivesWayToThePageAsTheLastLineEnded)
{
    // The input is one Enter and one typed character, so exactly one line ends, and it ends while
    // "tape" is in view.
    const auto written = [](bool endsInPause) {
        Pipe input;
        input.writeAll("\rx");
        input.closeWriteEnd();
        Pipe output;
        {
            // The display is declared before the keyboard, which holds a pointer to it, and so is
            // destroyed after it.
            StreamDisplay display(output.writeEnd(), {}, StreamDisplay::Keeping::byKeyboard);
            StreamKeyboard keyboard(input.readEnd(), &display);
            Console::Screen screen;
            put(screen.pages[0], 1, 1, "tape");
            display.refresh(screen);
            EXPECT_EQ(keyboard.nextKey(), Console::namedKey(KeyName::enter));
            // This page tells the two ways of keeping apart: it comes directly before the paused
            // one, but no line ends while it shows, so it must not be the page written.
            put(screen.pages[0], 1, 1, "type");
            display.refresh(screen);
            EXPECT_EQ(keyboard.nextKey(), Console::characterKey('x'));
            put(screen.pages[0], 1, 1, "note");
            display.refresh(screen);
            display.pause(300);
            display.refresh(screen);
            if (!endsInPause) {
                put(screen.pages[0], 1, 1, "back");
                display.refresh(screen);
            }
            display.restore();
        }
        output.closeWriteEnd();
        return output.readAll().substr(0, 5);
    };
    EXPECT_EQ(written(true), "tape\n");
    EXPECT_EQ(written(false), "back\n");
}

TEST(StreamDisplay, WritesThroughItsPageWriterAndKeepsAFailedWrite)
{
    Pipe output;
    // A writer of the caller's own replaces the usual page text: the output is its three bytes,
    // not 25 lines.
    StreamDisplay display(output.writeEnd(), [](const Console::Page& page) {
        return std::string(1, static_cast<char>(page.cell(1, 1).character)) + "!\n";
    });
    Console::Screen screen;
    put(screen.pages[0], 1, 1, "x");
    display.refresh(screen);
    display.restore();
    output.closeWriteEnd();
    EXPECT_EQ(output.readAll(), "x!\n");
    EXPECT_EQ(display.writeError(), 0);

    // A reader that has gone is no failure; a full disk is.
    Pipe gone;
    // A write to a pipe without a reader gives EPIPE, and writeError() must still be 0.
    gone.closeReadEnd();
    StreamDisplay toGone(gone.writeEnd());
    toGone.refresh(screen);
    toGone.restore();
    EXPECT_EQ(toGone.writeError(), 0);
    const int full = open("/dev/full", O_WRONLY | O_CLOEXEC);
    ASSERT_GE(full, 0);
    StreamDisplay toFull(full);
    toFull.refresh(screen);
    toFull.restore();
    close(full);
    // Asked after the descriptor is closed, so the error must have been stored when the write
    // failed.
    EXPECT_EQ(toFull.writeError(), ENOSPC);
}

TEST(TapeFile, TheRunsStartIsTheLocalTimeInIso8601)
{
    std::tm local{};
    // tm_year counts from 1900 and tm_mon from 0, so 11 is December.
    local.tm_year = 2026 - 1900;
    local.tm_mon = 11;
    local.tm_mday = 22;
    local.tm_hour = 9;
    local.tm_min = 3;
    local.tm_sec = 7;
    // Seconds east of UTC: 3600 + 1800 = 5400, written as +01:30.
    local.tm_gmtoff = 3600 + 30 * 60;
    EXPECT_EQ(isoLocalTime(local), "2026-12-22T09:03:07+01:30");
    local.tm_gmtoff = -5L * 3600;
    EXPECT_EQ(isoLocalTime(local), "2026-12-22T09:03:07-05:00");
    // Zero is written as +00:00 and not as Z, the form the tests of the kept tape match under
    // TZ=UTC.
    local.tm_gmtoff = 0;
    EXPECT_EQ(isoLocalTime(local), "2026-12-22T09:03:07+00:00");
}

// Without a refresh there is no page, so restore() must write nothing at all, not 25 empty lines.
TEST(StreamDisplay, WritesNothingWhenNothingWasShown)
{
    Pipe output;
    {
        StreamDisplay display(output.writeEnd());
        display.restore();
    }
    output.closeWriteEnd();
    EXPECT_EQ(output.readAll(), "");
}

} // namespace
