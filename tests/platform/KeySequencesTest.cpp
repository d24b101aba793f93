/*
 * Checks how TerminalInput turns the bytes a terminal sends into Console keys. The rows of two
 * tables are decoded both in one piece and byte by byte, so a result that depends on how the input
 * is split shows up. Well-formed rows must give exactly the listed keys, while rows of broken
 * UTF-8 must give at least one unusable key and then the listed ones. Both ways of decoding end
 * with finish(), so the tests at the end, which never call it, cover what the decoder gives or
 * holds back while more input may come.
 */
#include "TerminalInput.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace Console {

// Readable keys in failure messages: "'a'", "Ctrl+right", "F5", "Alt+'x'".
void PrintTo(const Key& key, std::ostream* out)
{
    // GoogleTest finds PrintTo through the namespace of its argument, so this function has to stay
    // in Console beside Key. In the unnamed namespace below it would not be found, and failures
    // would show keys in a less readable form.
    const Modifiers held = key.modifiers;
    *out << (held.shift ? "Shift+" : "") << (held.ctrl ? "Ctrl+" : "") << (held.alt ? "Alt+" : "");
    // There is no default label, so a compiler that checks switches over enumerations can point
    // out a KeyName without a case. Such a key would print its modifiers and nothing else.
    switch (key.name) {
    case KeyName::character:
        // Only 0x20 to 0x7E print as themselves. Control bytes and the upper half of code page 437
        // print as numbers, so 0xF1 appears as "byte 241" and cannot garble the message.
        if (key.character >= 0x20 && key.character < 0x7F) {
            *out << '\'' << static_cast<char>(key.character) << '\'';
        } else {
            *out << "byte " << static_cast<int>(key.character);
        }
        return;
    case KeyName::function: *out << 'F' << key.functionNumber; return;
    case KeyName::enter: *out << "enter"; return;
    case KeyName::backspace: *out << "backspace"; return;
    case KeyName::del: *out << "del"; return;
    case KeyName::left: *out << "left"; return;
    case KeyName::right: *out << "right"; return;
    case KeyName::up: *out << "up"; return;
    case KeyName::down: *out << "down"; return;
    case KeyName::home: *out << "home"; return;
    case KeyName::end: *out << "end"; return;
    case KeyName::pageUp: *out << "pageUp"; return;
    case KeyName::pageDown: *out << "pageDown"; return;
    case KeyName::ins: *out << "ins"; return;
    case KeyName::esc: *out << "esc"; return;
    case KeyName::tab: *out << "tab"; return;
    case KeyName::breakKey: *out << "break"; return;
    case KeyName::endOfInput: *out << "endOfInput"; return;
    case KeyName::unusable: *out << "unusable"; return;
    }
}

} // namespace Console

namespace {

using Console::Key;
using Console::KeyName;
using Console::Modifiers;

// The members are given by position: shift, ctrl, alt. The tables rely on the same order where
// they combine them, as in Modifiers{true, true, false} for Ctrl and Shift together.
constexpr Modifiers shift{true, false, false};
constexpr Modifiers ctrl{false, true, false};
constexpr Modifiers alt{false, false, true};

Key ch(std::uint8_t character) { return Console::characterKey(character); }
Key altWith(char character) { return Console::characterKey(static_cast<std::uint8_t>(character), alt); }
Key named(KeyName name, Modifiers modifiers = {}) { return Console::namedKey(name, modifiers); }
Key fn(int number, Modifiers modifiers = {}) { return Console::functionKey(number, modifiers); }

// These three keys must stay above the tables that copy them. Namespace-scope objects of one
// source file that need run-time initialisation get it in the order they are defined, so a table
// placed higher could copy keys not yet built.
const Key enter = named(KeyName::enter);
const Key esc = named(KeyName::esc);
const Key unusable = named(KeyName::unusable);

std::vector<Key> drain(TerminalInput& decoder)
{
    std::vector<Key> keys;
    // The loop ends on an empty optional, not on a key's value, so the NUL byte, expected as
    // ch(0), counts as a key like the others. Only finished keys are taken; a sequence begun but
    // not complete stays in the decoder for the next feed.
    while (const auto key = decoder.nextKey()) {
        keys.push_back(*key);
    }
    return keys;
}

std::vector<Key> decodeAtOnce(std::string_view bytes)
{
    TerminalInput decoder;
    // No key is taken before finish(), so the decoder has to queue the keys of the whole text in
    // order. The view carries its own length, which lets a NUL byte inside the text through.
    decoder.feed(bytes, {});
    decoder.finish();
    return drain(decoder);
}

// The keys taken after every byte, as a program reading a slow terminal takes them.
std::vector<Key> decodeByteByByte(std::string_view bytes)
{
    TerminalInput decoder;
    std::vector<Key> keys;
    for (const char byte : bytes) {
        decoder.feed(static_cast<std::uint8_t>(byte), {});
        // Draining after each byte shows that taking keys does not disturb a sequence in progress.
        // For ESC [ A the first two passes add nothing and the third adds the up key.
        for (const Key& key : drain(decoder)) {
            keys.push_back(key);
        }
    }
    // The end of the input settles what was still open. A lone ESC becomes the Esc key only here,
    // while a CSI or SS3 sequence cut short gives no key.
    decoder.finish();
    for (const Key& key : drain(decoder)) {
        keys.push_back(key);
    }
    return keys;
}

struct DecodeCase {
    const char* name;
    // A std::string and not a C string, because a row may contain a NUL byte; such a row must pass
    // its length, as the control bytes do with 13.
    std::string bytes;
    // The complete result in order. An empty list means that the bytes are swallowed without even
    // an unusable key, as for the gaps in the function key numbers.
    std::vector<Key> keys;
};

// GoogleTest shows a parameter in its messages through this function, so a failing row is known by
// its name. Without it the raw bytes of the struct would be printed.
void PrintTo(const DecodeCase& decodeCase, std::ostream* out) { *out << decodeCase.name; }

// An xterm modifier parameter is one more than a sum of 1 for Shift, 2 for Alt and 4 for Ctrl: 5
// is 1 + 4, so Ctrl, and 8 is 1 + 7, so all three. The rxvt rows carry the modifier in the final
// byte instead: ^ for Ctrl, $ for Shift, @ for both. Some literals are split, as in "\x1b" "5",
// because a hex escape takes in every hex digit that follows it, and "\x1b5" would be read as one
// escape.
const std::vector<DecodeCase> decodeCases{
    // Plain bytes
    {"printable characters", "a1 ~Z", {ch('a'), ch('1'), ch(' '), ch('~'), ch('Z')}},
    {"CR is Enter", "\r", {enter}},
    {"LF is Enter", "\n", {enter}},
    {"CR LF is one Enter", "1\r\n2", {ch('1'), enter, ch('2')}},
    {"CR CR LF is two", "\r\r\n", {enter, enter}},
    {"LF CR is two", "\n\r", {enter, enter}},
    {"LF LF is two", "\n\n", {enter, enter}},
    {"CR LF LF is two", "\r\n\n", {enter, enter}},
    {"DEL and BS are Backspace", "\x7f\x08", {named(KeyName::backspace), named(KeyName::backspace)}},
    {"control bytes are character keys for the editor's table",
     std::string("\x01\x02\x03\x05\x06\x09\x0b\x0e\x12\x15\x1c\x1d\x00", 13),
     {ch(1), ch(2), ch(3), ch(5), ch(6), ch(9), ch(11), ch(14), ch(18), ch(21), ch(28), ch(29), ch(0)}},

    // ESC without a sequence
    {"a lone ESC at the end is Esc", "\x1b", {esc}},
    {"ESC ESC is two Esc", "\x1b\x1b", {esc, esc}},
    // A multiplexer hands Esc and the key typed after it over in one write.
    {"ESC with a letter or digit is Esc and the character", "\x1bx\x1bX\x1b" "5",
     {esc, ch('x'), esc, ch('X'), esc, ch('5')}},
    {"ESC with a blank is Esc and the blank", "\x1b ", {esc, ch(' ')}},
    {"ESC with punctuation is Esc and the character", "\x1b,", {esc, ch(',')}},
    {"ESC before Enter", "\x1b\r\n", {esc, enter}},
    {"ESC before Backspace", "\x1b\x7f", {esc, named(KeyName::backspace)}},
    {"ESC before a control byte", "\x1b\x03", {esc, ch(3)}},
    {"ESC before UTF-8", "\x1b\xc2\xb1", {esc, ch(0xF1)}},
    {"ESC ESC letter is Esc, Esc and the letter", "\x1b\x1b" "a", {esc, esc, ch('a')}},
    {"ESC ESC sequence is Esc then the key", "\x1b\x1b[A", {esc, named(KeyName::up)}},

    // CSI letters with xterm modifier parameters
    {"arrows", "\x1b[A\x1b[B\x1b[C\x1b[D",
     {named(KeyName::up), named(KeyName::down), named(KeyName::right), named(KeyName::left)}},
    {"Home and End", "\x1b[H\x1b[F", {named(KeyName::home), named(KeyName::end)}},
    {"Ctrl+Right and Ctrl+Left", "\x1b[1;5C\x1b[1;5D", {named(KeyName::right, ctrl), named(KeyName::left, ctrl)}},
    {"Ctrl+Home and Ctrl+End", "\x1b[1;5H\x1b[1;5F", {named(KeyName::home, ctrl), named(KeyName::end, ctrl)}},
    {"Shift, Alt and all three", "\x1b[1;2A\x1b[1;3B\x1b[1;8C",
     {named(KeyName::up, shift), named(KeyName::down, alt), named(KeyName::right, Modifiers{true, true, true})}},
    {"modifier 1 is none", "\x1b[1;1C", {named(KeyName::right)}},
    {"Shift+Tab", "\x1b[Z", {named(KeyName::tab, shift)}},
    {"Ctrl+F1 in CSI form", "\x1b[1;5P", {fn(1, ctrl)}},

    // CSI number ~
    {"editing keys", "\x1b[1~\x1b[2~\x1b[3~\x1b[4~\x1b[5~\x1b[6~",
     {named(KeyName::home), named(KeyName::ins), named(KeyName::del), named(KeyName::end), named(KeyName::pageUp),
      named(KeyName::pageDown)}},
    {"rxvt Home and End", "\x1b[7~\x1b[8~", {named(KeyName::home), named(KeyName::end)}},
    {"editing keys with modifiers", "\x1b[3;5~\x1b[5;5~\x1b[6;2~",
     {named(KeyName::del, ctrl), named(KeyName::pageUp, ctrl), named(KeyName::pageDown, shift)}},
    {"F1 to F4 in the old form", "\x1b[11~\x1b[12~\x1b[13~\x1b[14~", {fn(1), fn(2), fn(3), fn(4)}},
    {"F5 to F12", "\x1b[15~\x1b[17~\x1b[18~\x1b[19~\x1b[20~\x1b[21~\x1b[23~\x1b[24~",
     {fn(5), fn(6), fn(7), fn(8), fn(9), fn(10), fn(11), fn(12)}},
    {"function keys with modifiers", "\x1b[15;2~\x1b[24;5~\x1b[17;3~", {fn(5, shift), fn(12, ctrl), fn(6, alt)}},
    {"the gaps in the numbers are no keys", "\x1b[16~\x1b[22~\x1b[9~\x1b[25~", {}},

    // SS3 and the Linux console
    {"SS3 F1 to F4", "\x1bOP\x1bOQ\x1bOR\x1bOS", {fn(1), fn(2), fn(3), fn(4)}},
    {"SS3 arrows, Home and End", "\x1bOA\x1bOB\x1bOC\x1bOD\x1bOH\x1bOF",
     {named(KeyName::up), named(KeyName::down), named(KeyName::right), named(KeyName::left), named(KeyName::home),
      named(KeyName::end)}},
    {"Linux console F1 to F5", "\x1b[[A\x1b[[B\x1b[[C\x1b[[D\x1b[[E", {fn(1), fn(2), fn(3), fn(4), fn(5)}},

    // The keypad in application mode
    {"keypad Enter", "\x1bOM", {enter}},
    {"keypad operators and comma", "\x1bOj\x1bOk\x1bOl\x1bOm\x1bOo\x1bOX",
     {ch('*'), ch('+'), ch(','), ch('-'), ch('/'), ch('=')}},
    // st, rxvt and mlterm with NumLock off; with it on they send the digits and the point.
    {"keypad digits' places with NumLock off", "\x1bOp\x1bOq\x1bOr\x1bOs\x1bOt\x1bOu\x1bOv\x1bOw\x1bOx\x1bOy\x1bOn",
     {named(KeyName::ins), named(KeyName::end), named(KeyName::down), named(KeyName::pageDown), named(KeyName::left),
      named(KeyName::right), named(KeyName::home), named(KeyName::up), named(KeyName::pageUp), named(KeyName::del)}},

    // st with the keypad not in transmit mode
    {"st Delete, Ctrl+Delete, Shift+Delete", "\x1b[P\x1b[M\x1b[2K",
     {named(KeyName::del), named(KeyName::del, ctrl), named(KeyName::del, shift)}},
    {"st Insert, Shift+Insert, Ctrl+Insert", "\x1b[4h\x1b[4l\x1b[L",
     {named(KeyName::ins), named(KeyName::ins, shift), named(KeyName::ins, ctrl)}},
    {"st Ctrl+End, Shift+End, Shift+Home", "\x1b[J\x1b[K\x1b[2J",
     {named(KeyName::end, ctrl), named(KeyName::end, shift), named(KeyName::home, shift)}},

    // rxvt's own forms
    {"rxvt Ctrl with the arrows", "\x1bOa\x1bOb\x1bOc\x1bOd",
     {named(KeyName::up, ctrl), named(KeyName::down, ctrl), named(KeyName::right, ctrl), named(KeyName::left, ctrl)}},
    {"rxvt Shift with the arrows", "\x1b[a\x1b[b\x1b[c\x1b[d",
     {named(KeyName::up, shift), named(KeyName::down, shift), named(KeyName::right, shift),
      named(KeyName::left, shift)}},
    {"rxvt Ctrl with the editing keys", "\x1b[7^\x1b[8^\x1b[3^\x1b[2^\x1b[5^",
     {named(KeyName::home, ctrl), named(KeyName::end, ctrl), named(KeyName::del, ctrl), named(KeyName::ins, ctrl),
      named(KeyName::pageUp, ctrl)}},
    {"rxvt Shift with the editing keys", "\x1b[7$\x1b[8$\x1b[3$",
     {named(KeyName::home, shift), named(KeyName::end, shift), named(KeyName::del, shift)}},
    {"rxvt Ctrl and Shift", "\x1b[8@", {named(KeyName::end, Modifiers{true, true, false})}},
    {"rxvt Ctrl and Shift with function keys", "\x1b[11^\x1b[24$", {fn(1, ctrl), fn(12, shift)}},
    {"a dollar sign after a private marker is no key's end", "\x1b[?2026;2$ya", {ch('a')}},

    // Extended keyboard reports
    {"Ctrl+Enter as CSI u and as modifyOtherKeys", "\x1b[13;5u\x1b[27;5;13~",
     {named(KeyName::enter, ctrl), named(KeyName::enter, ctrl)}},
    {"Enter, Tab, Esc and Backspace as CSI u", "\x1b[13u\x1b[9;2u\x1b[27u\x1b[127;5u",
     {enter, named(KeyName::tab, shift), esc, named(KeyName::backspace, ctrl)}},
    {"Ctrl and Alt with characters", "\x1b[99;5u\x1b[27;3;49~\x1b[97;2u",
     {Console::characterKey('c', ctrl), altWith('1'), Console::characterKey('A', shift)}},
    {"characters past ASCII as code page 437", "\x1b[233u\x1b[8364u", {ch(0x82), unusable}},
    {"modifyOtherKeys with another final is no key", "\x1b[27;5;13Ca", {ch('a')}},

    // Sequences that are no key: dropped, and what follows them is kept
    {"an unknown final is dropped", "\x1b[Xa\x1b[1;5Ub", {ch('a'), ch('b')}},
    {"an unknown SS3 final is dropped", "\x1bOza", {ch('a')}},
    {"reports with private markers are no keys", "\x1b[?1;2c\x1b[<0;10;20Ma", {ch('a')}},
    {"a number too long is no key", "\x1b[99999999999~\x1b[1;99999999999Ca", {ch('a')}},
    {"three parameters are no key", "\x1b[1;5;2Ca", {ch('a')}},
    {"intermediate bytes are no key", "\x1b[1 ~a", {ch('a')}},
    {"a control byte breaks a CSI sequence and counts", "\x1b[1;5\r", {enter}},
    {"ESC restarts a broken CSI sequence", "\x1b[1\x1b[A", {named(KeyName::up)}},
    {"ESC restarts a broken SS3 sequence", "\x1bO\x1bOP", {fn(1)}},
    {"ESC restarts a broken Linux sequence", "\x1b[[\x1b[B", {named(KeyName::down)}},
    {"a digit after SS3 is typed", "\x1bO1", {ch('1')}},
    {"a string is no key and ends at ST", "\x1bPxyz\x1b\\a\x1b]0;title\x07" "b", {ch('a'), ch('b')}},
    {"a string without its ST ends at the next ESC", "\x1bPxyz\x1b[A", {named(KeyName::up)}},
    {"UTF-8 breaks a CSI sequence and counts", "\x1b[2\xc2\xb1", {ch(0xF1)}},
    {"DEL breaks a CSI sequence and counts", "\x1b[\x7f", {named(KeyName::backspace)}},

    // Cut short by the end of the input
    {"CSI cut short", "a\x1b[", {ch('a')}},
    {"CSI parameters cut short", "a\x1b[1;5", {ch('a')}},
    {"SS3 cut short", "a\x1bO", {ch('a')}},
    {"Linux sequence cut short", "a\x1b[[", {ch('a')}},

    // UTF-8 as code page 437
    {"two-byte characters", "\xc2\xb1\xc2\xbb\xc3\xa9\xc3\x84", {ch(0xF1), ch(0xAF), ch(0x82), ch(0x8E)}},
    {"three-byte box characters", "\xe2\x94\x80\xe2\x95\x94\xe2\x96\x88", {ch(0xC4), ch(0xC9), ch(0xDB)}},
    {"no-break space", "\xc2\xa0", {ch(0xFF)}},
    {"a character outside code page 437 is unusable", "\xe2\x82\xac" "1", {unusable, ch('1')}},
    {"a four-byte character is unusable", "\xf0\x9f\x98\x80" "1", {unusable, ch('1')}},
    // Taken as typed, they would be the editor's control keys (U+263A is Ctrl+A's glyph, U+266A Enter's).
    {"glyphs of the control range are unusable", "\xe2\x98\xba\xe2\x99\xaa", {unusable, unusable}},
    {"a C1 control is unusable", "\xc2\x85", {unusable}},
};

class DecodeTest : public testing::TestWithParam<DecodeCase> {};

TEST_P(DecodeTest, GivesTheKeys)
{
    // Whole lists are compared, so an extra, missing or misplaced key fails the row, as does a
    // dropped sequence that leaks one of its bytes as a character.
    EXPECT_EQ(decodeAtOnce(GetParam().bytes), GetParam().keys);
}

TEST_P(DecodeTest, GivesTheSameKeysFedByteByByte)
{
    // This repeats the table with each sequence split at every possible place. A decoder that
    // looked ahead only within the piece it was fed would pass the test above and fail here.
    EXPECT_EQ(decodeByteByByte(GetParam().bytes), GetParam().keys);
}

// The prefix is the same as for the malformed rows and matches the suite name of the plain tests
// below, so the filter KeySequences* runs all of them.
INSTANTIATE_TEST_SUITE_P(KeySequences, DecodeTest, testing::ValuesIn(decodeCases));

// Broken UTF-8 rings the bell: one or more unusable keys (how many is no matter),
// and the bytes after the broken part come through as they are.
struct MalformedCase {
    const char* name;
    std::string bytes;
    // The keys expected once the leading unusable ones are skipped; empty where the broken
    // character is the last thing in the input. The list must not begin with an unusable key
    // itself, since unusableThen would have counted that key as a bell and the row could never
    // match.
    std::vector<Key> after;
};

void PrintTo(const MalformedCase& malformedCase, std::ostream* out) { *out << malformedCase.name; }

// The overlong rows encode values that fit in fewer bytes: C1 81 would be 0x41, the letter A, and
// E0 9F BF would be U+07FF, the last character that fits in two. F4 90 80 80 would be U+110000,
// one past the end of Unicode. In the rows with a lead byte before something else, the byte that
// breaks the character must still be read afresh, as Enter, as the start of a sequence or as a new
// lead byte.
const std::vector<MalformedCase> malformedCases{
    {"overlong two-byte", "\xc0\xaf" "x", {ch('x')}},
    {"overlong two-byte of a letter", "\xc1\x81" "x", {ch('x')}},
    {"overlong three-byte", "\xe0\x80\xaf" "x", {ch('x')}},
    {"overlong three-byte at the edge", "\xe0\x9f\xbf" "x", {ch('x')}},
    {"overlong four-byte", "\xf0\x8f\xbf\xbf" "x", {ch('x')}},
    {"high surrogate", "\xed\xa0\x80" "x", {ch('x')}},
    {"low surrogate", "\xed\xbf\xbf" "x", {ch('x')}},
    {"beyond U+10FFFF", "\xf4\x90\x80\x80" "x", {ch('x')}},
    {"lead byte F5", "\xf5\x80\x80\x80" "x", {ch('x')}},
    {"bytes FE and FF", "\xfe\xff" "x", {ch('x')}},
    {"stray continuation bytes", "\x80\xbf" "x", {ch('x')}},
    {"lead byte before an ASCII byte", "\xc3" "x", {ch('x')}},
    {"three-byte character broken after two", "\xe2\x94" "x", {ch('x')}},
    {"lead byte before a lead byte", "\xc3\xc2\xb1", {ch(0xF1)}},
    {"lead byte before Enter", "\xe2\r\n", {enter}},
    {"lead byte before a sequence", "\xc3\x1b[A", {named(KeyName::up)}},
    {"two-byte cut short by the end", "\xc3", {}},
    {"three-byte cut short by the end", "\xe2\x82", {}},
    {"four-byte cut short by the end", "\xf0\x9f\x98", {}},
};

// Splits the keys at the first one that is not unusable and compares the remainder with the
// expected keys. At least one unusable key is required, so broken input that vanishes silently
// fails as well. If all keys are unusable the remainder is empty, which is right for characters
// cut short by the end. The failure message lists all the keys through the PrintTo for Key.
testing::AssertionResult unusableThen(const std::vector<Key>& keys, const std::vector<Key>& after)
{
    std::size_t bells = 0;
    while (bells < keys.size() && keys[bells] == unusable) {
        ++bells;
    }
    const std::vector<Key> rest(keys.begin() + static_cast<std::ptrdiff_t>(bells), keys.end());
    if (bells == 0 || rest != after) {
        return testing::AssertionFailure() << "keys: " << testing::PrintToString(keys);
    }
    return testing::AssertionSuccess();
}

class MalformedTest : public testing::TestWithParam<MalformedCase> {};

TEST_P(MalformedTest, RingsTheBellAndKeepsWhatFollows)
{
    // The two ways of feeding are judged separately and not against each other, because they may
    // differ in how many unusable keys they give. EXPECT lets the second run even when the first
    // has failed.
    EXPECT_TRUE(unusableThen(decodeAtOnce(GetParam().bytes), GetParam().after));
    EXPECT_TRUE(unusableThen(decodeByteByByte(GetParam().bytes), GetParam().after));
}

INSTANTIATE_TEST_SUITE_P(KeySequences, MalformedTest, testing::ValuesIn(malformedCases));

// A terminal user waits on these: the key must come before the next byte does.
TEST(KeySequences, GiveEnterAtOnceAndDropTheLineFeedThatFollows)
{
    TerminalInput decoder;
    decoder.feed('\r', {});
    EXPECT_EQ(decoder.nextKey(), enter);
    // The line feed arrives after Enter has been taken, so the decoder must remember the carriage
    // return itself and cannot look for an Enter still in the queue.
    decoder.feed('\n', {});
    EXPECT_EQ(decoder.nextKey(), std::nullopt);
}

TEST(KeySequences, HoldEscUntilTheNextByteTells)
{
    TerminalInput decoder;
    decoder.feed(0x1B, {});
    // An ESC may be the Esc key or the start of a sequence, so no key may be ready yet. If Esc
    // were given too early, it would also come out below in place of the right arrow.
    EXPECT_EQ(decoder.keyCount(), 0u);
    decoder.feed('[', {});
    decoder.feed('C', {});
    EXPECT_EQ(decoder.nextKey(), named(KeyName::right));
}

TEST(KeySequences, ClearDropsTheKeysNotYetTaken)
{
    TerminalInput decoder;
    decoder.feed("12", {});
    // No key has been taken before the clear, so both 1 and 2 are waiting. Since nextKey gives the
    // oldest key, getting 3 afterwards shows that they are gone and that the decoder still reads
    // new input.
    decoder.clearKeys();
    EXPECT_EQ(decoder.keyCount(), 0u);
    decoder.feed('3', {});
    EXPECT_EQ(decoder.nextKey(), ch('3'));
}

} // namespace
