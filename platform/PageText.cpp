/*
 * Reads a screen page cell by cell into plain text, leaving out attributes and cursor.
 */
#include "PageText.h"

#include "CodePage437.h"

std::string pageText(const Console::Page& page)
{
    std::string text;
    for (int row = 1; row <= Console::rowCount; ++row) {
        std::string line;
        for (int column = 1; column <= Console::columnCount; ++column) {
            line += CodePage437::toUtf8(page.cell(row, column).character);
        }
        // In an all-blank row npos + 1 wraps to 0, so the whole line is erased.
        line.erase(line.find_last_not_of(' ') + 1);
        text += line;
        text += '\n';
    }
    return text;
}
