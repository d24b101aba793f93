#include "Console.h"
#include "ConsoleState.h"
#include "KeyTable.h"
#include "LineFields.h"

#include <string>
#include <utility>
#include <vector>

namespace Console {

using namespace detail;

namespace {

constexpr std::size_t maxLineLength = 255;
constexpr std::size_t tabWidth = 8;
constexpr int breakPauseMs = 500;

struct Position {
    int row = 1;
    int column = 1;
};

struct EditLine {
    std::string& buffer; // the caller's: the line is returned without a copy
    std::size_t index = 0; // 0 to buffer.size()
    bool insertMode = false;
};

// The cells the line has taken on screen during this read, in line order. They
// stay the line's when it shrinks, so that the freed cells are blanked.
struct LineCells {
    Position start; // where the cursor stood before the first cell
    std::vector<Position>& cells;
    Position end; // where the cursor stands behind the last cell
};

// The cells of the line being read, kept from one read to the next: a file piped in
// is read line by line, millions of them, and each would allocate its own.
std::vector<Position> cellsOfTheLine;

Position cursorOf(const Page& page) { return {page.cursorRow, page.cursorColumn}; }

void placeCursor(Page& page, Position position)
{
    page.cursorRow = position.row;
    page.cursorColumn = position.column;
}

// Where the cursor stands before the character at `index` of a line of `length`.
// Behind the last character it stands where typing the line afresh would have left
// it: in the pending column when the line ends in column 80, not in a cell that a
// longer version of the line took on the next row.
Position positionOf(const LineCells& line, std::size_t index, std::size_t length)
{
    if (index < length) {
        return line.cells[index];
    }
    if (index == 0) {
        return line.start;
    }
    const Position last = line.cells[index - 1];
    return {last.row, last.column + 1};
}

Position behindText(const LineCells& line, const EditLine& edit)
{
    return positionOf(line, edit.buffer.size(), edit.buffer.size());
}

// Gives the line cells up to `length`, continuing behind the last one by the
// character rule. A line end that scrolls the window carries the cells already
// taken up with it (a cell on row 25 stays).
void claimCells(LineCells& line, std::size_t length)
{
    Page& page = activePage();
    while (line.cells.size() < length) {
        placeCursor(page, line.end);
        if (page.cursorColumn == pendingColumn && detail::endLine(page)) {
            line.start.row -= line.start.row <= lastWindowRow ? 1 : 0;
            for (Position& cell : line.cells) {
                cell.row -= cell.row <= lastWindowRow ? 1 : 0;
            }
        }
        line.cells.push_back(cursorOf(page));
        line.end = {page.cursorRow, page.cursorColumn + 1};
    }
}

// Shows the buffer in its cells, blanks past its end, and the cursor at editIndex.
void draw(LineCells& line, const EditLine& edit)
{
    claimCells(line, edit.buffer.size());
    Page& page = activePage();
    const std::uint8_t attribute = state().screen.attribute;
    for (std::size_t i = 0; i < line.cells.size(); ++i) {
        const char character = i < edit.buffer.size() ? edit.buffer[i] : ' ';
        page.cell(line.cells[i].row, line.cells[i].column) = Cell{static_cast<std::uint8_t>(character), attribute};
    }
    placeCursor(page, positionOf(line, edit.index, edit.buffer.size()));
}

bool isWordCharacter(char character)
{
    return (character >= 'A' && character <= 'Z') || (character >= 'a' && character <= 'z') ||
           (character >= '0' && character <= '9');
}

// False when the character would make the line too long; it is then dropped.
bool typeCharacter(EditLine& edit, char character)
{
    const bool lengthens = edit.insertMode || edit.index == edit.buffer.size();
    if (lengthens && edit.buffer.size() >= maxLineLength) {
        return false;
    }
    if (lengthens && edit.index == edit.buffer.size()) {
        edit.buffer.push_back(character);
    } else if (lengthens) {
        edit.buffer.insert(edit.index, 1, character);
    } else {
        edit.buffer[edit.index] = character;
    }
    ++edit.index;
    return true;
}

void deleteAt(EditLine& edit)
{
    if (edit.index < edit.buffer.size()) {
        edit.buffer.erase(edit.index, 1);
    }
}

void deleteBefore(EditLine& edit)
{
    if (edit.index == 0) {
        deleteAt(edit);
        return;
    }
    --edit.index;
    edit.buffer.erase(edit.index, 1);
}

bool moveRight(EditLine& edit)
{
    if (edit.index < edit.buffer.size()) {
        ++edit.index;
        return true;
    }
    return typeCharacter(edit, ' ');
}

void moveWordLeft(EditLine& edit)
{
    std::size_t i = edit.index;
    while (i > 0 && !isWordCharacter(edit.buffer[i - 1])) {
        --i;
    }
    while (i > 0 && isWordCharacter(edit.buffer[i - 1])) {
        --i;
    }
    edit.index = i;
}

void moveWordRight(EditLine& edit)
{
    std::size_t i = edit.index;
    while (i < edit.buffer.size() && isWordCharacter(edit.buffer[i])) {
        ++i;
    }
    while (i < edit.buffer.size() && !isWordCharacter(edit.buffer[i])) {
        ++i;
    }
    edit.index = i;
}

void typeTab(EditLine& edit)
{
    const std::size_t blanks = tabWidth - edit.index % tabWidth;
    for (std::size_t i = 0; i < blanks; ++i) {
        if (!typeCharacter(edit, ' ')) {
            ringBell();
        }
    }
}

// The keys that change the line; accept, break and the end of input are the caller's.
void applyEdit(EditLine& edit, KeyMeaning meaning)
{
    switch (meaning.action) {
    case EditAction::typeCharacter:
        if (!typeCharacter(edit, static_cast<char>(meaning.character))) {
            ringBell();
        }
        break;
    case EditAction::deleteBefore: deleteBefore(edit); break;
    case EditAction::deleteAt: deleteAt(edit); break;
    case EditAction::left: edit.index -= edit.index > 0 ? 1 : 0; break;
    case EditAction::right:
        if (!moveRight(edit)) {
            ringBell();
        }
        break;
    case EditAction::home: edit.index = 0; break;
    case EditAction::end: edit.index = edit.buffer.size(); break;
    case EditAction::wordLeft: moveWordLeft(edit); break;
    case EditAction::wordRight: moveWordRight(edit); break;
    case EditAction::deleteToEnd: edit.buffer.erase(edit.index); break;
    case EditAction::eraseLine:
        edit.buffer.clear();
        edit.index = 0;
        break;
    case EditAction::switchInsert: edit.insertMode = !edit.insertMode; break;
    case EditAction::tab: typeTab(edit); break;
    case EditAction::bell: ringBell(); break;
    case EditAction::nothing:
    case EditAction::ignore:
    case EditAction::accept:
    case EditAction::breakProgram:
    case EditAction::endOfInput: break;
    }
}

Key waitForKey()
{
    refresh();
    return keyboard().nextKey();
}

void showCursorShape(CursorShape& shown, CursorShape wanted)
{
    if (shown != wanted) {
        display().showCursor(wanted);
        shown = wanted;
    }
}

[[noreturn]] void breakProgram(const LineCells& line, const EditLine& edit)
{
    keyboard().discardTypeAhead();
    placeCursor(activePage(), behindText(line, edit));
    write("*Break*");
    if (!state().redirected) {
        endLine();
        write("Hit any key to return to system");
        pause(breakPauseMs);
        keyboard().discardTypeAhead();
        waitForKey();
        endLine();
    }
    endProgram();
}

// One edited line into `typed`, ended by Enter with a line end behind the typed text.
void editLine(std::string& typed)
{
    EditLine edit{typed};
    const Position start = cursorOf(activePage());
    cellsOfTheLine.clear();
    LineCells line{start, cellsOfTheLine, start};
    CursorShape shape = CursorShape::hidden;
    while (true) {
        // Characters typed ahead go onto the line's end in one piece, where each would
        // have gone on its own; the line is drawn once for them.
        if (edit.index == edit.buffer.size()) {
            edit.index += keyboard().takeTypedCharacters(edit.buffer, maxLineLength - edit.buffer.size());
        }
        draw(line, edit);
        showCursorShape(shape, edit.insertMode ? CursorShape::block : CursorShape::underline);
        KeyMeaning meaning = meaningOf(waitForKey());
        // A last line without its line end still counts, as line tools take it; the
        // next read meets the end of the input again.
        if (meaning.action == EditAction::endOfInput && !edit.buffer.empty()) {
            meaning.action = EditAction::accept;
        }
        if (endsInsertMode(meaning.action)) {
            edit.insertMode = false;
        }
        switch (meaning.action) {
        case EditAction::accept:
            showCursorShape(shape, CursorShape::hidden);
            placeCursor(activePage(), behindText(line, edit));
            endLine();
            return;
        case EditAction::breakProgram:
            showCursorShape(shape, CursorShape::hidden);
            breakProgram(line, edit);
        case EditAction::endOfInput:
            showCursorShape(shape, CursorShape::hidden);
            endProgram();
        default: applyEdit(edit, meaning); break;
        }
    }
}

} // namespace

std::string readLine(std::string_view prompt)
{
    while (true) {
        writeCharacters(prompt);
        std::string typed;
        editLine(typed);
        if (const std::optional<std::string_view> field = acceptedField(typed)) {
            // Cut to the field in place: the line's own string is returned, not a copy.
            const auto start = static_cast<std::size_t>(field->data() - typed.data());
            typed.erase(start + field->size()).erase(0, start);
            return typed;
        }
        endLine();
        write("Redo from start");
        endLine();
    }
}

} // namespace Console
