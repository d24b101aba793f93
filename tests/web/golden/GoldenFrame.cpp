// Writes the frame the native renderer makes of the calculator after a key script, as a
// binary PPM of 720x400 pixels: the browser tests compare the page's canvas with it.
//
//   web_golden_frame [--at-print|--at-end] [--cursor on|off] [--blink on|off] [--select R1,C1,R2,C2] [--text FILE]
//                    KEYS OUT.ppm
//
// KEYS is written as the native tests write keys ("12*3{Enter}", "{Ins}"). The frame is the
// screen as it stands when the calculator asks for the key after the script, with the cursor
// the calculator asked for; with --at-print, the screen while the first print is being made
// (the "Printing!" notice up, no cursor); with --at-end, the screen the calculator leaves when it
// has ended (the keys must end it). --cursor and --blink choose the blink phases.
// --text writes the page as text, as it is printed, or with --select the selected cells as
// they are copied.

#include "Calculator.h"
#include "CalculatorState.h"
#include "Console.h"
#include "ConsoleDevices.h"
#include "ErrorTrap.h"
#include "HeadlessDevices.h"
#include "KeyScript.h"
#include "PageText.h"
#include "ScreenFont.h"
#include "TextFrame.h"
#include "ToneClock.h"
#include "ToneSink.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <deque>
#include <fstream>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace {

struct Options {
    bool atPrint = false;
    bool atEnd = false;
    bool cursorPhaseOn = true;
    bool blinkPhaseOn = true;
    std::optional<CellSelection> selection;
    std::string textPath;
    std::string keys;
    std::string outputPath;
};

// What the frame is made of, taken at the moment the options name.
struct Moment {
    std::optional<Console::Page> page;
    Console::CursorShape cursor = Console::CursorShape::hidden;
};

Moment moment;
bool wantPrintMoment = false;
bool wantEndMoment = false;

void takeMoment(Console::CursorShape cursor)
{
    if (!moment.page) {
        moment.page = Console::screen().shown();
        moment.cursor = cursor;
    }
}

void lookWhilePrinting()
{
    if (wantPrintMoment) {
        Console::pause(0); // the notice drawn, as the program's own print does while it waits
        takeMoment(Console::CursorShape::hidden);
    }
}

// Types the script; when the calculator asks for the key after it, the moment is taken
// (unless the print came first) and the input ends.
class ScriptKeyboard final : public Console::Keyboard {
public:
    ScriptKeyboard(std::string_view script, const Console::HeadlessDisplay& display) : display_(display)
    {
        for (const Console::Key& key : ScreenSupport::keysFrom(script)) {
            keys_.push_back(key);
        }
    }

    Console::Key nextKey() override
    {
        if (keys_.empty()) {
            if (!wantPrintMoment && !wantEndMoment) {
                takeMoment(display_.cursorShape);
            }
            ranOut_ = true;
            return Console::namedKey(Console::KeyName::endOfInput);
        }
        const Console::Key key = keys_.front();
        keys_.pop_front();
        return key;
    }

    void discardTypeAhead() override {}

    // The calculator asked for more keys than the script has.
    bool ranOut() const { return ranOut_; }

private:
    bool ranOut_ = false;
    const Console::HeadlessDisplay& display_;
    std::deque<Console::Key> keys_;
};

bool phase(std::string_view text, bool& on)
{
    if (text == "on" || text == "off") {
        on = text == "on";
        return true;
    }
    return false;
}

std::optional<CellSelection> selectionFrom(const std::string& text)
{
    CellSelection selection;
    char comma1 = 0;
    char comma2 = 0;
    char comma3 = 0;
    std::istringstream in(text);
    if (!(in >> selection.anchorRow >> comma1 >> selection.anchorColumn >> comma2 >> selection.row >> comma3 >>
          selection.column) ||
        comma1 != ',' || comma2 != ',' || comma3 != ',') {
        return std::nullopt;
    }
    return selection;
}

std::optional<Options> optionsFrom(int argc, char** argv)
{
    Options options;
    std::vector<std::string> plain;
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        const bool hasValue = i + 1 < argc;
        if (argument == "--at-print") {
            options.atPrint = true;
        } else if (argument == "--at-end") {
            options.atEnd = true;
        } else if (argument == "--cursor" && hasValue) {
            if (!phase(argv[++i], options.cursorPhaseOn)) {
                return std::nullopt;
            }
        } else if (argument == "--blink" && hasValue) {
            if (!phase(argv[++i], options.blinkPhaseOn)) {
                return std::nullopt;
            }
        } else if (argument == "--select" && hasValue) {
            options.selection = selectionFrom(argv[++i]);
            if (!options.selection) {
                return std::nullopt;
            }
        } else if (argument == "--text" && hasValue) {
            options.textPath = argv[++i];
        } else {
            plain.emplace_back(argument);
        }
    }
    if (plain.size() != 2) {
        return std::nullopt;
    }
    options.keys = plain[0];
    options.outputPath = plain[1];
    return options;
}

bool writeText(const std::string& path, const std::string& text)
{
    std::ofstream out(path, std::ios::binary);
    out << text;
    return static_cast<bool>(out.flush());
}

bool writePpm(const std::string& path, const std::vector<std::uint32_t>& frame)
{
    std::ofstream out(path, std::ios::binary);
    out << "P6\n" << frameWidthPx << ' ' << frameHeightPx << "\n255\n";
    for (const std::uint32_t pixel : frame) {
        const char rgb[3] = {static_cast<char>((pixel >> 16) & 0xFF), static_cast<char>((pixel >> 8) & 0xFF),
                             static_cast<char>(pixel & 0xFF)};
        out.write(rgb, 3);
    }
    return static_cast<bool>(out.flush());
}

} // namespace

int main(int argc, char** argv)
{
    const std::optional<Options> options = optionsFrom(argc, argv);
    if (!options) {
        std::cerr << "usage: web_golden_frame [--at-print|--at-end] [--cursor on|off] [--blink on|off] "
                     "[--select R1,C1,R2,C2] [--text FILE] KEYS OUT.ppm\n";
        return 2;
    }
    const ScreenFontLoad fontLoad = loadScreenFont();
    if (!fontLoad.problem.empty()) {
        std::cerr << "web_golden_frame: " << fontLoad.problem << '\n';
        return 1;
    }

    Console::HeadlessDisplay headless;
    ScriptKeyboard keyboard(options->keys, headless);
    if (testing::UnitTest::GetInstance()->ad_hoc_test_result().Failed()) {
        return 2; // the key script named a key there is none of: said above
    }
    wantPrintMoment = options->atPrint;
    wantEndMoment = options->atEnd;
    ErrorTrap::reset();
    Console::reset();
    Console::attach(headless, keyboard, false);
    // No real time passes: tones and pauses cost nothing.
    Tone::useVirtualClock(Tone::silentSink());
    usePrintScreen(lookWhilePrinting);
    CalculatorState state;
    try {
        runCalculator(state);
    } catch (const Console::ProgramEnd&) {
    }
    usePrintScreen(nullptr);
    if (wantEndMoment && !keyboard.ranOut()) {
        takeMoment(Console::CursorShape::hidden);
    }
    if (!moment.page) {
        std::cerr << "web_golden_frame: the moment asked for never came (the calculator ended first, or the keys ran out)\n";
        return 1;
    }

    FrameLook look;
    look.page = *moment.page;
    look.cursor = moment.cursor;
    look.cursorPhaseOn = options->cursorPhaseOn;
    look.blinkPhaseOn = options->blinkPhaseOn;
    look.selection = options->selection;
    std::vector<std::uint32_t> frame(static_cast<std::size_t>(frameWidthPx) * frameHeightPx);
    for (int row = 1; row <= Console::rowCount; ++row) {
        drawTextRow(fontLoad.font, rowLook(look, row), row, frame);
    }
    if (!writePpm(options->outputPath, frame)) {
        std::cerr << "web_golden_frame: cannot write " << options->outputPath << '\n';
        return 1;
    }
    if (!options->textPath.empty()) {
        const std::string text = options->selection ? selectedText(*moment.page, *options->selection) : pageText(*moment.page);
        if (!writeText(options->textPath, text)) {
            std::cerr << "web_golden_frame: cannot write " << options->textPath << '\n';
            return 1;
        }
    }
    return 0;
}
