// Every key form the stream front end decodes, used in the line editor at the
// prompt: each line of the script leaves its own tape row.
#include "ProgramRun.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using ProgramRun::endedNormally;
using ProgramRun::mainScreen;
using ProgramRun::run;

#define ESC "\x1b"
#define CSI ESC "["
#define SS3 ESC "O"

const std::string keyScript =
    // Ctrl+K Home, Ctrl+R Ins: 312
    "12\x0b\x12" "3\r"
    // Ctrl+] Left, Ctrl+\ Right, Ctrl+N End: 496
    "45\x1d\x1d\x1c" "9\x0b\x0e" "6\n"
    // Ctrl+B and Ctrl+F word moves, Ctrl+E delete to the end: 12+5
    "12+34\x02\x02\x06" "5\x05\r\n"
    // Ctrl+U Esc: 8*2
    "99\x15" "8*2\r"
    // CSI Home, Ins, End: 7120
    "12" CSI "H" CSI "2~" "7" CSI "F" "0\n"
    // CSI Left, Right, Del; both Backspace bytes: 18
    "123" CSI "D" CSI "D" CSI "3~" CSI "C" "\x7f" "5\x08" "8\r\n"
    // SS3 Home and End, CSI 1~ Home, 4~ End: 29610
    "56" SS3 "H" "9" SS3 "F" "1" CSI "1~" CSI "2~" "2" CSI "4~" "0\n"
    // rxvt 7~ Home and 8~ End, SS3 Left and Right: 845
    "34" CSI "7~" "8" CSI "8~" "2" SS3 "D" SS3 "D" SS3 "C" "5\r"
    // Ctrl+Left, Ctrl+Right, Ctrl+End in xterm's modifier form: 12-6
    "12-34" CSI "1;5D" CSI "1;5D" CSI "1;5C" "6" CSI "1;5F" "\r\n"
    // ESC before ESC is Esc; ESC before a digit is Esc and the digit, as a multiplexer hands them over: 95
    "77" ESC ESC "9" "5\n"
    // Keys that only ring or do nothing: 2*3
    "2" CSI "A" CSI "B" CSI "5~" CSI "6~" SS3 "P" CSI "15~" CSI "24~" CSI "[A" CSI "[E" CSI "Z"
    CSI "1;5H" CSI "15;5~" "\x07\x0c" "*3\r"
    // Tab fills with blanks to column 8 of the line: 1, seven blanks, 2
    "1\t2\r\n";

TEST(Redirected, EveryDecodedKeyEditsTheLine)
{
    const auto result = run({}, keyScript);
    ASSERT_TRUE(endedNormally(result));
    // The script's last CR LF is one Enter: a second, empty line would show the exit notice.
    EXPECT_EQ(result.output, mainScreen({
        // Ruler:  1         2         3         4         5         6         7         8
        //12345678901234567890123456789012345678901234567890123456789012345678901234567890
        {5, "                Calculation:           312+         312.00000      ─────────────"},
        {6, "                Calculation:           496+         496.00000            0.000"},
        {7, "                Calculation:          12+ 5 =        17.00000"},
        {8, "                Calculation:           8* 2 =        16.00000"},
        {9, "                Calculation:          7120+        7120.00000"},
        {10, "                Calculation:            18+          18.00000"},
        {11, "                Calculation:         29610+       29610.00000"},
        {12, "                Calculation:           845+         845.00000"},
        {13, "                Calculation:          12- 6 =         6.00000"},
        {14, "                Calculation:            95+          95.00000"},
        {15, "                Calculation:           2* 3 =         6.00000"},
        {16, "                Calculation:     1       2+          12.00000"},
        {18, "           Next Calculation:                    ────────────────"},
        {19, "                                                  38553.00000"},
    }));
}

} // namespace
