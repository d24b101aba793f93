/*
 * Copies a rectangle of page cells out as UTF-8, row by row, cutting each line after its last
 * non-blank character.
 */
#include "CellSelection.h"

#include "CodePage437.h"

std::string selectedText(const Console::Page& page, const CellSelection& selection)
{
    std::string text;
    for (int row = selection.top(); row <= selection.bottom(); ++row) {
        if (row > selection.top()) {
            text += '\n';
        }
        std::string line;
        std::size_t kept = 0; // the line's length up to its last character that is no blank
        for (int column = selection.left(); column <= selection.right(); ++column) {
            const std::uint8_t character = page.cell(row, column).character;
            line += CodePage437::toUtf8(character);
            // Code 0 counts as blank too. The mark is in bytes, since one cell may give several.
            if (character != ' ' && character != 0) {
                kept = line.size();
            }
        }
        line.resize(kept);
        text += line;
    }
    return text;
}
