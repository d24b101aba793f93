/*
 * Sets command lines and checks the tail the console derives from them: where it starts and ends,
 * and which characters change.
 */
#include "ConsoleFixture.h"

#include <string>

namespace {

struct TailCase {
    const char* name;
    std::string commandLine;
    std::string tail;
};

using ConsoleCommandTailTest = ConsoleTest;

TEST_F(ConsoleCommandTailTest, LeadingBlanksGoAndLettersAreUpperCased)
{
    // The zero byte case passes its length of 6, as a plain literal would end at the zero. The
    // limit of 127 counts the leading blank, which leaves 126 nines.
    const TailCase cases[]{
        {"a blank before a calculation", " 12*3", "12*3"},
        {"the trailing blank stays", " ab c ", "AB C "},
        {"nothing", "", ""},
        {"blanks alone", "   ", ""},
        {"ends before a carriage return", " ab\rcd", "AB"},
        {"ends before a zero byte", std::string(" ab\0cd", 6), "AB"},
        {"only a to z change", " x\xE9z{}", "X\xE9Z{}"},
        {"a tab is not a blank", "\t1", "\t1"},
        {"at most 127 characters", " " + std::string(200, '9'), std::string(126, '9')},
    };
    for (const TailCase& c : cases) {
        SCOPED_TRACE(c.name);
        Console::setCommandLine(c.commandLine);
        EXPECT_EQ(Console::commandTail(), c.tail);
    }
}

} // namespace
