// The page's entry: the calculator on the canvas, its tape and prints kept in the
// browser's storage, its tones on Web Audio. The page's events come in through the
// exported functions below while the calculator sleeps in one of its waits.
#include "Calculator.h"
#include "CalculatorState.h"
#include "Console.h"
#include "PageText.h"
#include "TapeLines.h"
#include "TapeListener.h"
#include "Tone.h"
#include "ToneClock.h"
#include "WebDisplay.h"
#include "WebFonts.h"
#include "WebGlue.h"
#include "WebTones.h"

#include <emscripten/emscripten.h>

#include <ctime>
#include <optional>
#include <string>

namespace {

// The console's beep, as the window's: the PC BIOS's pitch (its timer divisor
// 1331), short enough that a key held against the end of the line does not fall
// far behind.
constexpr std::int16_t bellFrequencyHz = 896;
constexpr float bellDurationTicks = 2;

// The shortest time "Printing!" stays, as where a printer takes the page.
constexpr int shortestNoticeMs = 1000;
// Long enough for the browser to show the notice before its print dialog holds the page up.
constexpr int noticeShownMs = 50;

WebDisplay* display = nullptr;
WebTones* tones = nullptr;

std::string trimmed(std::string_view text)
{
    const std::size_t first = text.find_first_not_of(' ');
    if (first == std::string_view::npos) {
        return {};
    }
    return std::string(text.substr(first, text.find_last_not_of(' ') - first + 1));
}

// The calculation line as the screen shows it, from the typed text to the result,
// for the page's text copy of the tape.
std::string shownCalculationLine()
{
    const Console::Page& page = Console::screen().active();
    // The line has just been written, and the cursor stands on the row below it.
    const int row = std::max(1, page.cursorRow - 1);
    std::string text = pageText(page);
    std::size_t start = 0;
    for (int r = 1; r < row; ++r) {
        start = text.find('\n', start) + 1;
    }
    const std::string line = text.substr(start, text.find('\n', start) - start);
    // Columns are cells, and a cell may take several bytes: counted anew.
    std::string cells;
    int column = 0;
    for (std::size_t at = 0; at < line.size(); ++at) {
        const auto byte = static_cast<unsigned char>(line[at]);
        if ((byte & 0xC0) != 0x80) {
            ++column;
        }
        constexpr int firstColumn = Layout::labelColumn + 13; // after "Calculation: "
        constexpr int lastColumn = Layout::resultColumn + static_cast<int>(resultPicture.size()) - 1;
        if (column >= firstColumn && column <= lastColumn) {
            cells += line[at];
        }
    }
    return trimmed(cells);
}

class TapeToStorage final : public TapeListener {
public:
    void lineRecorded(std::string_view tapeText, std::string_view result, std::string_view total) override
    {
        tallyrex_tape_line(TapeLines::recorded(tapeText, result, total).c_str(), shownCalculationLine().c_str(),
                           trimmed(total).c_str());
    }
    void pageStarted(bool cleared) override { tallyrex_tape_mark(TapeLines::pageStarted(cleared).c_str()); }
};

// "/": the notice is shown, the page goes to the prints and to the browser's print
// dialog, and the notice stays at least as long as anywhere else.
void printInBrowser()
{
    const auto noticeEnd = WebDisplay::Clock::now() + std::chrono::milliseconds(shortestNoticeMs);
    // The page is taken with the notice on it.
    const std::string page = pageText(Console::screen().shown());
    Console::pause(noticeShownMs);
    tallyrex_print(page.c_str());
    const auto leftMs = std::chrono::ceil<std::chrono::milliseconds>(noticeEnd - WebDisplay::Clock::now()).count();
    if (leftMs > 0) {
        Console::pause(static_cast<int>(leftMs));
    }
}

} // namespace

extern "C" {

EMSCRIPTEN_KEEPALIVE int tallyrex_key(const char* code, const char* key, int modifiers)
{
    if (display == nullptr) {
        return 0;
    }
    WebKeyEvent event;
    event.code = code;
    event.key = key;
    event.shift = (modifiers & 1) != 0;
    event.ctrl = (modifiers & 2) != 0;
    event.alt = (modifiers & 4) != 0;
    event.meta = (modifiers & 8) != 0;
    event.altGraph = (modifiers & 16) != 0;
    return display->keyDown(event) ? 1 : 0;
}

EMSCRIPTEN_KEEPALIVE void tallyrex_text(const char* utf8)
{
    if (display != nullptr) {
        display->typeText(utf8);
    }
}

EMSCRIPTEN_KEEPALIVE void tallyrex_paste(const char* utf8)
{
    if (display != nullptr) {
        display->paste(utf8);
    }
}

EMSCRIPTEN_KEEPALIVE void tallyrex_select(int anchorRow, int anchorColumn, int row, int column)
{
    if (display != nullptr) {
        display->select(anchorRow, anchorColumn, row, column);
    }
}

EMSCRIPTEN_KEEPALIVE void tallyrex_unselect()
{
    if (display != nullptr) {
        display->unselect();
    }
}

// The selection's text, or null when nothing is selected.
EMSCRIPTEN_KEEPALIVE const char* tallyrex_selection()
{
    static std::string text;
    const std::optional<std::string> selected = display != nullptr ? display->selectionText() : std::nullopt;
    if (!selected) {
        return nullptr;
    }
    text = *selected;
    return text.c_str();
}

EMSCRIPTEN_KEEPALIVE void tallyrex_focus(int focused)
{
    if (display != nullptr) {
        display->setFocused(focused != 0);
    }
}

EMSCRIPTEN_KEEPALIVE void tallyrex_visible(int visible)
{
    if (display != nullptr) {
        display->setVisible(visible != 0);
    }
}

} // extern "C"

int main()
{
    const bool quiet = tallyrex_quiet() != 0;
    WebDisplay::Options options;
    options.quiet = quiet;
    // The run's start goes on the kept tape with the time the run began, made into
    // text once the first frame is out: the local time's text takes a millisecond
    // that the first frame need not wait for, and no tape line can come before it.
    options.firstFrameShown = [started = std::time(nullptr)] {
        tallyrex_tape_mark(TapeLines::runStarted(started).c_str());
    };
    std::optional<WebTones> webTones;
    if (!quiet) {
        options.beep = [] { Tone::play(bellFrequencyHz, bellDurationTicks); };
        options.tonesDue = [] {
            tones->advance();
            return tones->due();
        };
    }
    static WebDisplay screen(builtInScreenFont(), std::move(options));
    display = &screen;
    if (quiet) {
        // Time passes only as the calculator waits for it: no tone holds it up.
        Tone::useVirtualClock(Tone::silentSink());
    } else {
        tones = &webTones.emplace([] { display->flash(); });
        Tone::useVirtualClock(*tones);
    }
    TapeToStorage tape;
    useTapeListener(&tape);
    Console::attach(screen, screen, false);
    usePrintScreen(printInBrowser);

    CalculatorState calculator;
    try {
        runCalculator(calculator);
    } catch (const Console::ProgramEnd&) {
        // The farewell is on the canvas; the page offers a new start.
    }
    Tone::shutdown();
    useTapeListener(nullptr);
    screen.restore();
    return 0;
}
