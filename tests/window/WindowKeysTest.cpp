/*
 * Feeds SDL key, text, mouse and window events to the test window and checks what comes of them:
 * the keys read, the lines edited, the clipboard's text or the picture drawn. A test queues its
 * events first; they take effect when typedKeys(), takeEvents() or a read through the console
 * takes them. Tests that read lines or look at the screen attach the console to the display and a
 * keyboard beforehand. Expected keys are written as key scripts, with bytes of code page 437 for
 * characters outside ASCII, while SDL's texts are UTF-8.
 */
#include "WindowFixture.h"

#include "Console.h"
#include "KeyScript.h"
#include "KeyTable.h"
#include "ScreenText.h"

#include <csignal>
#include <optional>
#include <string>
#include <vector>

using namespace std::chrono_literals;
using Console::CursorShape;
using ReferenceFrame::Look;
using ReferenceFrame::samePicture;

namespace {

// One key press and the keys it must give. A case with a text checks that press and text together
// count once, whichever of the two the key is taken from.
struct KeyCase {
    const char* name;
    SDL_Keycode code;
    // NumLock counts as a modifier (KMOD_NUM), so the same keypad code can stand for a digit in
    // one case and for a cursor key in another.
    Uint16 modifiers;
    const char* text;     // the text input that comes with the key press, if any
    const char* expected; // as a key script; empty: no key at all
};

// Every key of the line editor's table as SDL reports it on a PC keyboard.
const std::vector<KeyCase> keyCases{
    {"Enter", SDLK_RETURN, KMOD_NONE, nullptr, "{Enter}"},
    {"keypad Enter", SDLK_KP_ENTER, KMOD_NUM, nullptr, "{Enter}"},
    {"Ctrl+Enter is Ctrl+J", SDLK_RETURN, KMOD_LCTRL, nullptr, "{Ctrl+Enter}"},
    {"Ctrl with keypad Enter", SDLK_KP_ENTER, KMOD_RCTRL, nullptr, "{Ctrl+Enter}"},
    {"Backspace", SDLK_BACKSPACE, KMOD_NONE, nullptr, "{Backspace}"},
    {"Del", SDLK_DELETE, KMOD_NONE, nullptr, "{Del}"},
    {"Ins", SDLK_INSERT, KMOD_NONE, nullptr, "{Ins}"},
    {"Home", SDLK_HOME, KMOD_NONE, nullptr, "{Home}"},
    {"End", SDLK_END, KMOD_NONE, nullptr, "{End}"},
    {"Left", SDLK_LEFT, KMOD_NONE, nullptr, "{Left}"},
    {"Right", SDLK_RIGHT, KMOD_NONE, nullptr, "{Right}"},
    {"Up", SDLK_UP, KMOD_NONE, nullptr, "{Up}"},
    {"Down", SDLK_DOWN, KMOD_NONE, nullptr, "{Down}"},
    {"PgUp", SDLK_PAGEUP, KMOD_NONE, nullptr, "{PgUp}"},
    {"PgDn", SDLK_PAGEDOWN, KMOD_NONE, nullptr, "{PgDn}"},
    {"Ctrl+Left", SDLK_LEFT, KMOD_LCTRL, nullptr, "{Ctrl+Left}"},
    {"Ctrl+Right", SDLK_RIGHT, KMOD_RCTRL, nullptr, "{Ctrl+Right}"},
    {"Ctrl+End", SDLK_END, KMOD_LCTRL, nullptr, "{Ctrl+End}"},
    {"Ctrl+Home", SDLK_HOME, KMOD_LCTRL, nullptr, "{Ctrl+Home}"},
    {"Ctrl+PgUp", SDLK_PAGEUP, KMOD_LCTRL, nullptr, "{Ctrl+PgUp}"},
    {"Ctrl+PgDn", SDLK_PAGEDOWN, KMOD_LCTRL, nullptr, "{Ctrl+PgDn}"},
    {"Esc", SDLK_ESCAPE, KMOD_NONE, nullptr, "{Esc}"},
    {"Tab", SDLK_TAB, KMOD_NONE, nullptr, "{Tab}"},
    {"Shift+Tab", SDLK_TAB, KMOD_LSHIFT, nullptr, "{Shift+Tab}"},
    {"F1", SDLK_F1, KMOD_NONE, nullptr, "{F1}"},
    {"F12", SDLK_F12, KMOD_NONE, nullptr, "{F12}"},
    {"Shift+F5", SDLK_F5, KMOD_LSHIFT, nullptr, "{Shift+F5}"},
    {"Ctrl+F2", SDLK_F2, KMOD_LCTRL, nullptr, "{Ctrl+F2}"},
    {"Alt+F3", SDLK_F3, KMOD_LALT, nullptr, "{Alt+F3}"},
    {"Ctrl+Break", SDLK_PAUSE, KMOD_LCTRL, nullptr, "{Break}"},
    {"Pause alone", SDLK_PAUSE, KMOD_NONE, nullptr, ""},
    {"Ctrl+C", SDLK_c, KMOD_LCTRL, nullptr, "{Ctrl+^C}"},
    {"Ctrl+Shift+A", SDLK_a, KMOD_LCTRL | KMOD_LSHIFT, nullptr, "{Ctrl+Shift+^A}"},
    {"Ctrl+G", SDLK_g, KMOD_RCTRL, nullptr, "{Ctrl+^G}"},
    {"Ctrl+[", SDLK_LEFTBRACKET, KMOD_LCTRL, nullptr, "{Ctrl+^[}"},
    {"Ctrl+Backslash", SDLK_BACKSLASH, KMOD_LCTRL, nullptr, "{Ctrl+^\\}"},
    {"Ctrl+]", SDLK_RIGHTBRACKET, KMOD_LCTRL, nullptr, "{Ctrl+^]}"},
    {"Ctrl+^ (Ctrl+6)", SDLK_6, KMOD_LCTRL, nullptr, "{Ctrl+^^}"},
    {"Ctrl+_ (Ctrl+-)", SDLK_MINUS, KMOD_LCTRL, nullptr, "{Ctrl+^_}"},
    {"Ctrl with a digit", SDLK_1, KMOD_LCTRL, nullptr, ""},
    {"Alt with a letter, its text not typed", SDLK_x, KMOD_LALT, "x", "{Alt+x}"},
    {"Alt with a digit", SDLK_5, KMOD_LALT, "5", "{Alt+5}"},
    {"AltGr types its character", SDLK_q, KMOD_RALT, "@", "@"},
    {"a letter comes from its text", SDLK_a, KMOD_NONE, "a", "a"},
    {"Shift with a letter", SDLK_a, KMOD_LSHIFT, "A", "A"},
    {"a character of another layout", 0xE4, KMOD_NONE, "ä", "\x84"},
    {"a character outside code page 437 rings the bell", SDLK_e, KMOD_RALT, "€", "{unusable}"},
    {"keypad digit with NumLock", SDLK_KP_7, KMOD_NUM, "7", "7"},
    {"keypad digit without NumLock: Home", SDLK_KP_7, KMOD_NONE, nullptr, "{Home}"},
    {"Shift turns NumLock's digit into Home", SDLK_KP_7, KMOD_NUM | KMOD_LSHIFT, nullptr, "{Home}"},
    {"Shift turns Home into the digit", SDLK_KP_7, KMOD_LSHIFT, "7", "7"},
    {"keypad 8: Up", SDLK_KP_8, KMOD_NONE, nullptr, "{Up}"},
    {"keypad 9: PgUp", SDLK_KP_9, KMOD_NONE, nullptr, "{PgUp}"},
    {"keypad 4: Left", SDLK_KP_4, KMOD_NONE, nullptr, "{Left}"},
    {"keypad 5 alone does nothing", SDLK_KP_5, KMOD_NONE, nullptr, ""},
    {"keypad 6: Right", SDLK_KP_6, KMOD_NONE, nullptr, "{Right}"},
    {"keypad 1: End", SDLK_KP_1, KMOD_NONE, nullptr, "{End}"},
    {"Ctrl with keypad 1: Ctrl+End", SDLK_KP_1, KMOD_LCTRL, nullptr, "{Ctrl+End}"},
    {"Ctrl with keypad 4: Ctrl+Left", SDLK_KP_4, KMOD_LCTRL, nullptr, "{Ctrl+Left}"},
    {"keypad 2: Down", SDLK_KP_2, KMOD_NONE, nullptr, "{Down}"},
    {"keypad 3: PgDn", SDLK_KP_3, KMOD_NONE, nullptr, "{PgDn}"},
    {"keypad 0: Ins", SDLK_KP_0, KMOD_NONE, nullptr, "{Ins}"},
    {"keypad point: Del", SDLK_KP_PERIOD, KMOD_NONE, nullptr, "{Del}"},
    {"keypad point with NumLock", SDLK_KP_PERIOD, KMOD_NUM, ",", "."},
    {"keypad 0 with NumLock", SDLK_KP_0, KMOD_NUM, "0", "0"},
    {"keypad plus", SDLK_KP_PLUS, KMOD_NONE, "+", "+"},
    {"keypad minus", SDLK_KP_MINUS, KMOD_NUM, "-", "-"},
    {"keypad times", SDLK_KP_MULTIPLY, KMOD_NONE, "*", "*"},
    {"keypad divide", SDLK_KP_DIVIDE, KMOD_NUM, "/", "/"},
    {"Alt+Enter switches full screen, no key", SDLK_RETURN, KMOD_LALT, nullptr, ""},
    {"Alt+A switches the screen's shape, no key", SDLK_a, KMOD_LALT, "a", ""},
    {"AltGr+A types its character", SDLK_a, KMOD_RALT, "\xC3\xA6", "\x91"},
    {"a modifier alone", SDLK_LSHIFT, KMOD_LSHIFT, nullptr, ""},
};

using WindowKeysTest = WindowFixture;

using ScreenSupport::editMeanings;

// The keys a script stands for. Only a script that is exactly "{unusable}" is handled here;
// everything else goes to keysFrom as it is, so the word cannot be mixed with other keys in one
// script.
std::vector<Console::Key> expectedKeys(const std::string& script)
{
    if (script == "{unusable}") {
        return {Console::namedKey(Console::KeyName::unusable)};
    }
    return ScreenSupport::keysFrom(script);
}

TEST_F(WindowKeysTest, EveryKeyOfTheEditingTable)
{
    // All cases run in one window, so each must leave it as it found it: a key not taken or a mode
    // left switched would spill into the next case.
    for (const KeyCase& key : keyCases) {
        pushKey(key.code, key.modifiers);
        if (key.text != nullptr) {
            pushTextInput(key.text);
        }
        EXPECT_EQ(typedKeys(), expectedKeys(key.expected)) << key.name;
        // These two presses toggle a mode instead of giving a key, so pressing them once more
        // undoes them. The test is for the left Alt alone: AltGr+A comes with KMOD_RALT, has typed
        // a character and needs no undoing.
        if ((key.code == SDLK_RETURN || key.code == SDLK_a) && (key.modifiers & KMOD_LALT) != 0) {
            // Back out of full screen, or to square dots.
            pushKey(key.code, key.modifiers);
            display->takeEvents();
        }
    }
}

// A typed character can reach the program both as a key press and as a text, and must still give
// one key: four for "12*3", not eight.
TEST_F(WindowKeysTest, TypedTextIsTypedOnceAndTextAloneComesThrough)
{
    pushText("12*3");
    pushTextInput("±é"); // an input method's text comes without a key press
    // In code page 437 ± is F1 and é is 82. Each is two bytes in UTF-8, yet must arrive as a
    // single key.
    EXPECT_EQ(typedKeys(), expectedKeys("12*3\xF1\x82"));
}

// The way back uses the other Enter and the other Alt, so both of each are tried. SDL's flag for
// desktop full screen includes the SDL_WINDOW_FULLSCREEN bit, so the check holds for either kind
// of full screen.
TEST_F(WindowKeysTest, AltEnterSwitchesFullScreenBackAndForth)
{
    pushKey(SDLK_RETURN, KMOD_LALT);
    display->takeEvents();
    EXPECT_NE(testSdl().video.GetWindowFlags(display->window()) & SDL_WINDOW_FULLSCREEN, 0u);
    pushKey(SDLK_KP_ENTER, KMOD_RALT);
    display->takeEvents();
    EXPECT_EQ(testSdl().video.GetWindowFlags(display->window()) & SDL_WINDOW_FULLSCREEN, 0u);
}

// The keys reach the line editor: one line edited with the whole table's moves.
TEST_F(WindowKeysTest, EditsALineThroughTheConsole)
{
    // The whole session is queued before the first read, so each readLine() takes its events up to
    // the Enter it accepts and leaves the rest for the next one.
    Console::attach(*display, *keyboard, false);
    pushText("ab cd");
    pushKey(SDLK_LEFT, KMOD_LCTRL);     // to "cd"
    pushKey(SDLK_INSERT);               // insert mode
    pushText("X");                      // "ab Xcd"
    pushKey(SDLK_HOME);
    pushKey(SDLK_DELETE);               // "b Xcd"
    pushKey(SDLK_RIGHT, KMOD_LCTRL);    // to "Xcd"
    pushKey(SDLK_RIGHT);
    pushKey(SDLK_END, KMOD_LCTRL);      // "b X"
    pushKey(SDLK_END);
    pushKey(SDLK_BACKSPACE);            // "b "
    pushKey(SDLK_TAB);                  // blanks up to column 8: "b       "
    pushKey(SDLK_F1);                   // nothing
    pushKey(SDLK_RETURN, KMOD_LCTRL);   // nothing
    pushText("9");
    pushKey(SDLK_KP_4);                 // Left without NumLock
    pushKey(SDLK_KP_8, KMOD_NUM);       // an 8 over the 9
    pushKey(SDLK_KP_ENTER);
    // The line is "b", seven blanks and the 8 in column 9. Insert mode must be over by the time
    // the 8 is typed: still on, it would put the 8 before the 9 and give "89".
    EXPECT_EQ(Console::readLine("? "), "b       8");
    pushText("gone");
    // Esc wipes "gone" from the line; otherwise it would stand before the answer that follows.
    pushKey(SDLK_ESCAPE);
    pushText("1,5");
    pushKey(SDLK_RETURN);
    pushText("\"1,5\"");
    pushKey(SDLK_RETURN);
    // One call spans two Enters: the bare 1,5 is turned down and asked for again, and the quoted
    // one is returned without its quotes.
    EXPECT_EQ(Console::readLine("? "), "1,5") << "refused once, then taken in quotes";
}

// The x has a step of its own because it answers the "Hit any key" prompt, which comes only after
// Ctrl+Break has been handled.
TEST_F(WindowKeysTest, CtrlBreakEndsTheProgramAfterAKey)
{
    StepKeyboard steps(*display, *keyboard);
    Console::attach(*display, steps, false);
    steps.then([] {
             pushText("12");
             pushKey(SDLK_PAUSE, KMOD_RCTRL);
         })
        .then([] { pushText("x"); });
    // Stays empty if readLine() returns instead of throwing, so that case fails the comparison
    // with 0 too.
    std::optional<int> status;
    try {
        Console::readLine("? ");
    } catch (const Console::ProgramEnd& end) {
        status = end.exitStatus;
    }
    EXPECT_EQ(status, 0);
    // The closing text is read from the console's page, which outlives the window.
    const Console::Page& page = Console::screen().shown();
    EXPECT_EQ(ScreenSupport::rowText(page, 1), "? 12*Break*");
    EXPECT_EQ(ScreenSupport::rowText(page, 2), "Hit any key to return to system");
    EXPECT_EQ(display->window(), nullptr) << "the window has closed";
}

// As a hang-up ends it, even where SIGHUP is ignored (nohup): the window is gone.
TEST_F(WindowKeysTest, ClosingTheWindowEndsTheProgramAsAHangUp)
{
    // In this style the child process runs the test program anew up to the death test, instead of
    // going on from a bare fork, so it has a window and an SDL connection of its own.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (const bool hangUpIgnored : {false, true}) {
        EXPECT_EXIT(
            {
                if (hangUpIgnored) {
                    // Set in the child alone, since the statement runs there; the test process
                    // keeps its own handling of SIGHUP.
                    static_cast<void>(std::signal(SIGHUP, SIG_IGN));
                }
                SDL_Event quit{};
                quit.type = SDL_QUIT;
                testSdl().video.PushEvent(&quit);
                keyboard->nextKey();
                std::exit(3); // never reached
            },
            testing::KilledBySignal(SIGHUP), "")
            << (hangUpIgnored ? "SIGHUP ignored" : "");
    }
}

// Leading blanks are kept, CR LF counts as one Enter, and lines that are empty or all blanks give
// nothing. The escape character is dropped, so "[A" stays plain text and does not become the Up
// key. The tab is a Tab key, and no Enter follows the last line, as the text has no line end
// there.
TEST_F(WindowKeysTest, ShiftInsPastesTheClipboardByThePasteRules)
{
    testSdl().video.SetClipboardText("  12*3\r\n\r\n\x1b[A7/8\n   \n\t5");
    pushKey(SDLK_INSERT, KMOD_LSHIFT);
    EXPECT_EQ(editMeanings(typedKeys()), editMeanings(expectedKeys("  12*3{Enter}[A7/8{Enter}{Tab}5")));
}

TEST_F(WindowKeysTest, MiddleButtonPastesThePrimarySelection)
{
    // The clipboard holds something else, so a paste from the wrong source would show.
    testSdl().video.SetClipboardText("not this");
    testSdl().video.SetPrimarySelectionText("9-1\n");
    pushMouse(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_MIDDLE, 100, 100);
    pushMouse(SDL_MOUSEBUTTONUP, SDL_BUTTON_MIDDLE, 100, 100);
    EXPECT_EQ(typedKeys(), expectedKeys("9-1{Enter}"));
}

// One paste answers two reads: the keys left over after the first Enter must wait for the second
// call. The empty line between them must not come back as an empty answer.
TEST_F(WindowKeysTest, PastedLinesAreReadAsTyped)
{
    Console::attach(*display, *keyboard, false);
    testSdl().video.SetClipboardText("12*3\n\n7/8\n");
    pushKey(SDLK_INSERT, KMOD_LSHIFT);
    EXPECT_EQ(Console::readLine("? "), "12*3");
    EXPECT_EQ(Console::readLine("? "), "7/8");
}

// The middle of a cell of the screen at scale 1.
int cellX(int column) { return (column - 1) * 9 + 4; }
// Cells are 9 by 16 pixels and count from 1: row 3, column 22 has its middle at x = 21 * 9 + 4 =
// 193 and y = 2 * 16 + 8 = 40.
int cellY(int row) { return (row - 1) * 16 + 8; }

// Starts each test with known text from column 3 of rows 2 and 3, and with row 1 left empty.
class WindowCopyTest : public WindowFixture {
protected:
    void SetUp() override
    {
        WindowFixture::SetUp();
        Console::attach(*display, *keyboard, false);
        Console::setPages(0);
        Console::setColor(3, 1); // swapped, the colours stay within the attribute's ranges
        Console::moveTo(2, 3);
        Console::write("12* 3 =  36.00000");
        Console::moveTo(3, 3);
        Console::write("7/ 8 \xF1 0.875 \xC4"); // code page 437: ± and ─
        // Takes the cursor away from the text; the pause then has the window draw the page before
        // a test drags over it.
        Console::moveTo(4, 1);
        Console::pause(0);
        // A known text to start from, so a test can tell that nothing was copied.
        testSdl().video.SetClipboardText("before");
    }

    // Presses at one cell, moves to the other and releases there, then has the window take all
    // three events. Equal cells make a plain click.
    void drag(int fromRow, int fromColumn, int toRow, int toColumn)
    {
        pushMouse(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, cellX(fromColumn), cellY(fromRow));
        pushMouse(SDL_MOUSEMOTION, 0, cellX(toColumn), cellY(toRow));
        pushMouse(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT, cellX(toColumn), cellY(toRow));
        display->takeEvents();
    }

    // SDL hands out an allocated string that must go back through its own free, so the text is
    // copied first.
    static std::string clipboard()
    {
        char* text = testSdl().video.GetClipboardText();
        std::string copy = text;
        testSdl().video.free(text);
        return copy;
    }
};

TEST_F(WindowCopyTest, DraggingCopiesTheRectangleAsUtf8WithoutTrailingBlanks)
{
    // The rectangle is rows 1 to 3, columns 3 to 22, whichever corner the drag starts from. Row 1
    // is empty, hence the leading line end; row 2's text fills columns 3 to 19, and the three
    // blanks after it are dropped. No line end follows the last row.
    drag(3, 22, 1, 3); // from the lower right corner up to the upper left
    const std::string expected = "\n12* 3 =  36.00000\n7/ 8 \xC2\xB1 0.875 \xE2\x94\x80";
    EXPECT_EQ(clipboard(), expected);
    // The same text goes to the primary selection, from which the middle button pastes.
    char* primary = testSdl().video.GetPrimarySelectionText();
    EXPECT_EQ(std::string(primary), expected);
    testSdl().video.free(primary);
}

TEST_F(WindowCopyTest, AClickAloneCopiesNothing)
{
    drag(2, 5, 2, 5);
    EXPECT_EQ(clipboard(), "before");
}

TEST_F(WindowCopyTest, TheSelectionShowsInSwappedColoursUntilTyping)
{
    pushMouse(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, cellX(4), cellY(2));
    pushMouse(SDL_MOUSEMOTION, 0, cellX(9), cellY(3));
    display->takeEvents();
    // A copy of the page to build the expected picture from: the selection changes only what the
    // window draws, not the console's page.
    Console::Page selected = Console::screen().shown();
    for (int row = 2; row <= 3; ++row) {
        for (int column = 4; column <= 9; ++column) {
            std::uint8_t& attribute = selected.cell(row, column).attribute;
            // Swaps foreground and background: 3 on 1 is 0x13 and becomes 0x31. Only three
            // foreground bits fit into the background's place, so a bright colour would lose its
            // brightness here.
            attribute = static_cast<std::uint8_t>((attribute & 0x07) << 4 | (attribute >> 4));
        }
    }
    EXPECT_TRUE(samePicture(picture(), expectedFrame(selected, Look{})));
    pushMouse(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT, cellX(9), cellY(3));
    display->takeEvents();
    EXPECT_TRUE(samePicture(picture(), expectedFrame(selected, Look{}))) << "it stays once copied";
    pushText("1");
    display->takeEvents();
    EXPECT_TRUE(samePicture(picture(), expectedFrame(Console::screen().shown(), Look{})));
}

// The cursor blinks only while the window has the focus, and a key shows it at once.
TEST_F(WindowKeysTest, CursorStandsStillOutOfFocusAndShowsAtEachKey)
{
    Console::attach(*display, *keyboard, false);
    display->showCursor(CursorShape::underline);
    Console::pause(0);
    const Console::Page& page = Console::screen().shown();
    const ReferenceFrame::Picture on = expectedFrame(page, Look{CursorShape::underline, true, true});
    const ReferenceFrame::Picture off = expectedFrame(page, Look{CursorShape::underline, false, true});
    // A cursor phase lasts 8 frames of 70 Hz, about 114 ms, so 130 ms after a key falls in the off
    // phase.
    EXPECT_TRUE(samePicture(pictureAt(130ms), off));
    // The next key comes at a moment when the cursor is off, so seeing it on afterwards shows that
    // the key restarted the blink.
    keyTime += 130ms;
    phaseTime = keyTime;
    pushText("1");
    // Called only to have the key taken; the result does not matter here.
    typedKeys();
    EXPECT_TRUE(samePicture(picture(), on)) << "the key restarts the blink";
    EXPECT_TRUE(samePicture(pictureAt(130ms), off));
    pushWindowEvent(SDL_WINDOWEVENT_FOCUS_LOST);
    display->takeEvents();
    // The same moment showed the cursor off while the window had the focus.
    EXPECT_TRUE(samePicture(pictureAt(130ms), on));
}

} // namespace
