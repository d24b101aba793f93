// The yardstick for the terminal front end: the least an ncurses program does to
// show one full 80x25 screen in colours and echo what is typed. Enter ends it.
#include <clocale>
#include <curses.h>
#include <string>

namespace {

constexpr int rowCount = 25;
constexpr int columnCount = 80;
constexpr int inputRow = 6; // 0-based, where the typed text goes
constexpr int inputColumn = 28;
constexpr short colorCount = 16;

void drawScreen()
{
    for (int row = 0; row < rowCount - 1; ++row) {
        const auto pair = static_cast<short>(row % (colorCount - 1) + 1);
        color_set(pair, nullptr);
        std::string text = "row " + std::to_string(row + 1) + " in colour pair " + std::to_string(pair) + " ";
        text.resize(columnCount, '.');
        mvaddnstr(row, 0, text.c_str(), columnCount);
    }
    // The last text drawn is the one the start-up time waits for.
    color_set(colorCount - 1, nullptr);
    std::string prompt = "   Minimal ready: type here, Enter ends";
    prompt.resize(columnCount - 1, ' ');
    mvaddstr(rowCount - 1, 0, prompt.c_str());
    color_set(0, nullptr);
    move(inputRow, inputColumn);
    refresh();
}

bool isBackspace(int key) { return key == KEY_BACKSPACE || key == 0x7F || key == '\b'; }

} // namespace

int main()
{
    std::setlocale(LC_ALL, "");
    initscr();
    raw();
    noecho();
    keypad(stdscr, TRUE);
    start_color();
    // Foregrounds 1 to 15 on black: the sixteen colours of the PC screen.
    for (short pair = 1; pair < colorCount; ++pair) {
        init_pair(pair, pair, COLOR_BLACK);
    }
    drawScreen();

    int column = inputColumn;
    for (;;) {
        const int key = getch();
        if (key == '\r' || key == '\n' || key == KEY_ENTER || key == ERR) {
            break;
        }
        if (isBackspace(key)) {
            if (column > inputColumn) {
                --column;
                mvaddch(inputRow, column, ' ');
                move(inputRow, column);
            }
        } else if (key >= ' ' && key < 0x7F && column < columnCount - 1) {
            mvaddch(inputRow, column, static_cast<chtype>(key));
            ++column;
        }
        refresh();
    }
    endwin();
    return 0;
}
