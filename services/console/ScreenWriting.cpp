/*
 * Holds the console's one state object and changes its screen model in memory: text, colours,
 * cursor and pages. Writing and clearing touch only the active page; the display sees the result
 * when refresh hands it the model, as setPages and both pauses do here. Until attach is called the
 * state points at the headless pair defined here. The device pointers own nothing, so attached
 * devices must outlive their use.
 */
#include "Console.h"
#include "ConsoleState.h"
#include "ErrorTrap.h"
#include "HeadlessDevices.h"

#include <algorithm>

namespace Console::detail {

namespace {

HeadlessDisplay defaultDisplay;
ScriptedKeyboard defaultKeyboard;

ConsoleState freshState()
{
    ConsoleState fresh;
    fresh.display = &defaultDisplay;
    fresh.keyboard = &defaultKeyboard;
    return fresh;
}

ConsoleState console = freshState();

void blankRow(Page& page, int row, std::uint8_t attribute)
{
    for (int column = 1; column <= columnCount; ++column) {
        page.cell(row, column) = Cell{blankCharacter, attribute};
    }
}

void scrollWindow(Page& page, std::uint8_t attribute)
{
    const auto windowRows = static_cast<std::size_t>(lastWindowRow);
    // Rows 2 to 24 move to 1 to 23; copying forwards suits this overlap because the target lies
    // before the source. Row 25 stays outside the range.
    std::copy(page.cells.begin() + 1, page.cells.begin() + windowRows, page.cells.begin());
    blankRow(page, lastWindowRow, attribute);
}

} // namespace

ConsoleState& state() { return console; }

Page& activePage() { return console.screen.pages[static_cast<std::size_t>(console.screen.activePage)]; }

Display& display() { return *console.display; }

Keyboard& keyboard() { return *console.keyboard; }

bool endLine(Page& page)
{
    page.cursorColumn = 1;
    if (page.cursorRow >= lastWindowRow) {
        scrollWindow(page, console.screen.attribute);
        page.cursorRow = lastWindowRow;
        return true;
    }
    ++page.cursorRow;
    return false;
}

void refresh() { console.display->refresh(console.screen); }

} // namespace Console::detail

namespace Console {

using namespace detail;

namespace {

bool inRange(int value, int lowest, int highest) { return value >= lowest && value <= highest; }

void applyColors(int foreground, int background)
{
    Screen& screen = state().screen;
    screen.foreground = foreground;
    screen.background = background;
    // Foreground 20 on background 9 gives 0x94: blink, background 1, foreground 4. The full
    // numbers are stored as well, since the attribute cannot give them back.
    screen.attribute = attributeFor(foreground, background);
}

void enterTextMode()
{
    Screen& screen = state().screen;
    display().enterTextMode();
    for (Page& page : screen.pages) {
        page = Page{};
    }
    screen.textMode = true;
}

} // namespace

void attach(Display& newDisplay, Keyboard& newKeyboard, bool redirected)
{
    state().display = &newDisplay;
    state().keyboard = &newKeyboard;
    state().redirected = redirected;
}

const Screen& screen() { return state().screen; }

void setColor(const std::optional<int>& foreground, const std::optional<int>& background)
{
    const Screen& current = state().screen;
    const bool valid = (foreground || background) && (!foreground || inRange(*foreground, 0, 31)) &&
                       (!background || inRange(*background, 0, 15));
    if (!valid) {
        ErrorTrap::raise(FaultKind::illegalFunctionCall);
    }
    applyColors(foreground.value_or(current.foreground), background.value_or(current.background));
}

void moveTo(const std::optional<int>& row, const std::optional<int>& column)
{
    // Column 81 cannot be asked for, but a cursor already there stays pending when only the row is
    // given.
    if ((row && !inRange(*row, 1, rowCount)) || (column && !inRange(*column, 1, columnCount))) {
        ErrorTrap::raise(FaultKind::illegalFunctionCall);
    }
    Page& page = activePage();
    page.cursorRow = row.value_or(page.cursorRow);
    page.cursorColumn = column.value_or(page.cursorColumn);
}

void write(std::string_view text)
{
    Page& page = activePage();
    // From column 71 ten characters fit and leave the cursor in column 81; eleven start on the
    // next line. In column 81 nothing is left, so even one character moves down first.
    const auto columnsLeft = static_cast<std::size_t>(pendingColumn - page.cursorColumn);
    if (!text.empty() && page.cursorColumn != 1 && text.size() > columnsLeft) {
        detail::endLine(page);
    }
    writeCharacters(text);
}

void writeLine(std::string_view text)
{
    write(text);
    endLine();
}

// By the character rule, a row's worth at a time: the cursor is counted once for
// each run rather than for each character, as long texts are written often.
void writeCharacters(std::string_view text)
{
    Page& page = activePage();
    const std::uint8_t attribute = state().screen.attribute;
    while (!text.empty()) {
        if (page.cursorColumn == pendingColumn) {
            detail::endLine(page);
        }
        // At least 1, as the pending column has just been left, so the loop always advances. Five
        // characters from column 79 go as two, a line end and three.
        const std::size_t count = std::min(text.size(), static_cast<std::size_t>(pendingColumn - page.cursorColumn));
        Cell* const run = &page.cell(page.cursorRow, page.cursorColumn);
        for (std::size_t i = 0; i < count; ++i) {
            run[i] = Cell{static_cast<std::uint8_t>(text[i]), attribute};
        }
        page.cursorColumn += static_cast<int>(count);
        text.remove_prefix(count);
    }
}

void endLine() { detail::endLine(activePage()); }

void clear()
{
    Page& page = activePage();
    const Cell blank{blankCharacter, state().screen.attribute};
    for (auto& row : page.cells) {
        row.fill(blank);
    }
    page.cursorRow = 1;
    page.cursorColumn = 1;
}

void setPages(int page)
{
    Screen& screen = state().screen;
    if (!inRange(page, 0, pageCount - 1)) {
        ErrorTrap::raise(FaultKind::illegalFunctionCall);
    }
    // At start page 0 is already active and shown, so textMode is tested too; otherwise a first
    // call for page 0 would not switch the mode.
    if (screen.textMode && screen.activePage == page && screen.shownPage == page) {
        return;
    }
    // Asked before the mode switch, so a refusal leaves the pages and the display's mode as they
    // were.
    if (page >= display().pageCount()) {
        applyColors(7, 0);
        ErrorTrap::raise(FaultKind::illegalFunctionCall);
    }
    if (!screen.textMode) {
        enterTextMode();
    }
    applyColors(7, 0);
    screen.activePage = page;
    screen.shownPage = page;
    refresh();
}

void pause(int durationMs)
{
    refresh();
    display().pause(durationMs);
}

bool pauseUntilReadable(int fd, int durationMs)
{
    refresh();
    return display().pauseUntilReadable(fd, durationMs);
}

void reset()
{
    // Assigned in place, so the addresses freshState takes stay valid; recorded calls and leftover
    // script keys are dropped.
    defaultDisplay = HeadlessDisplay{};
    defaultKeyboard = ScriptedKeyboard{};
    state() = freshState();
}

} // namespace Console
