/*
 * Keeps the look the console should have in shown_ and brings the canvas up to it. The program's
 * calls and the page's events change that state, and draw() compares it row by row with what was
 * last drawn, so work is done just for differences. Keys from the page queue in typeAhead_ until
 * nextKey() takes them. Both pauses and key reads go through wait(), which draws, then sleeps
 * until an event or the nearest due moment. After restore() no new keys are accepted.
 */
#include "WebDisplay.h"

#include "TextKeys.h"
#include "WebGlue.h"

#include <algorithm>
#include <utility>

namespace {

using Clock = WebDisplay::Clock;

// TextFrame's ARGB words as the canvas's RGBA bytes (a little-endian word ABGR).
void toCanvasOrder(std::span<std::uint32_t> pixels)
{
    for (std::uint32_t& pixel : pixels) {
        // Alpha and green stay, red and blue trade places: 0xFF112233 becomes 0xFF332211, in
        // memory the bytes 11 22 33 FF. A second pass would undo the swap.
        pixel = (pixel & 0xFF00FF00u) | (pixel & 0xFFu) << 16 | (pixel >> 16 & 0xFFu);
    }
}

} // namespace

WebDisplay::WebDisplay(ScreenFont font, Options options)
    : font_(std::move(font)), options_(std::move(options)), shown_(Clock::now()),
      pixels_(new std::uint32_t[framePixels])
{
}

// Only records the page; the canvas follows at the next draw().
void WebDisplay::refresh(const Console::Screen& screen) { shown_.page = screen.shown(); }

void WebDisplay::showCursor(Console::CursorShape shape) { shown_.cursor = shape; }

void WebDisplay::ringBell()
{
    if (options_.quiet) {
        return;
    }
    if (options_.beep) {
        options_.beep();
        return;
    }
    flash();
}

void WebDisplay::flash() { shown_.flashEnds = Clock::now() + std::chrono::milliseconds(flashMs); }

// Keys typed meanwhile stay queued and don't cut the pause short.
void WebDisplay::pause(int durationMs) { wait(false, Clock::now() + std::chrono::milliseconds(durationMs)); }

bool WebDisplay::pauseUntilReadable(int /*fd*/, int durationMs)
{
    pause(durationMs);
    return false;
}

void WebDisplay::restore()
{
    if (restored_) {
        return;
    }
    // The cursor and any flash go before the last draw, so that the frame left standing has
    // neither.
    shown_.cursor = Console::CursorShape::hidden;
    shown_.flashEnds.reset();
    draw();
    restored_ = true;
    tallyrex_ended();
}

Console::Key WebDisplay::nextKey()
{
    for (;;) {
        // The queue comes before the end check: keys typed before restore() are still delivered,
        // then endOfInput without waiting.
        if (!typeAhead_.empty()) {
            const Console::Key key = typeAhead_.front();
            typeAhead_.pop_front();
            return key;
        }
        if (restored_) {
            return Console::namedKey(Console::KeyName::endOfInput);
        }
        wait(true, std::nullopt);
    }
}

void WebDisplay::wait(bool forKey, std::optional<Clock::time_point> deadline)
{
    for (;;) {
        if (forKey && !typeAhead_.empty()) {
            return;
        }
        // Drawn before the deadline is checked, so even a pause of 0 ms brings the canvas up to
        // date.
        draw();
        if (deadline && Clock::now() >= *deadline) {
            return;
        }
        const std::optional<int> timeout = timeoutMs(deadline);
        // Waking early does no harm: the loop checks the queue and the deadline again. -1 stands
        // for no timeout.
        tallyrex_sleep(timeout ? *timeout : -1);
    }
}

// While nothing blinks in view, no cursor blinks and no tone is due, there is
// nothing to wake for but the page's events and the deadline.
std::optional<int> WebDisplay::timeoutMs(std::optional<Clock::time_point> deadline) const
{
    const Clock::time_point now = Clock::now();
    std::optional<int> timeout;
    const auto sooner = [&timeout, now](Clock::time_point at) {
        const int ms = PhaseClock::millisecondsUntil(now, at);
        // The nearest moment wins: a deadline 500 ms away and a flash ending in 100 ms give 100.
        timeout = timeout ? std::min(*timeout, ms) : ms;
    };
    if (deadline) {
        sooner(*deadline);
    }
    if (shown_.flashEnds) {
        sooner(*shown_.flashEnds);
    }
    if (options_.tonesDue) {
        if (const auto due = options_.tonesDue()) {
            sooner(*due);
        }
    }
    // A hidden page draws nothing, so blinking need not wake it; tones still do.
    if (visible_) {
        if (const auto change = shown_.nextBlinkChange(now)) {
            sooner(*change);
        }
    }
    return timeout;
}

void WebDisplay::draw()
{
    if (!visible_) {
        return;
    }
    const Clock::time_point now = Clock::now();
    shown_.forgetFlashOverBy(now);
    const FrameLook wanted = shown_.lookAt(now, now);
    // One span from the first changed row to the last goes to the canvas.
    int first = 0;
    // Rows count from 1, so first == 0 means nothing changed. If rows 3 and 7 differ, rows 4 to 6
    // go along unchanged: the call gets 2 and 5.
    int last = 0;
    for (int row = 1; row <= Console::rowCount; ++row) {
        auto& drawn = drawnRows_[static_cast<std::size_t>(row - 1)];
        const RowLook rowWanted = rowLook(wanted, row);
        // An empty entry equals no look, which makes the first draw cover every row.
        if (drawn == rowWanted) {
            continue;
        }
        const std::span<std::uint32_t> frame(pixels_.get(), framePixels);
        drawTextRow(font_, rowWanted, row, frame);
        constexpr std::size_t rowPixels = std::size_t{cellHeightPx} * frameWidthPx;
        // Only the row just redrawn is converted; the others in pixels_ are in canvas order
        // already.
        toCanvasOrder(frame.subspan(static_cast<std::size_t>(row - 1) * rowPixels, rowPixels));
        drawn = rowWanted;
        first = first == 0 ? row : first;
        last = row;
    }
    if (first != 0) {
        tallyrex_put_rows(pixels_.get(), first - 1, last - first + 1);
        if (options_.firstFrameShown) {
            // Emptied before it is called, so that a draw() from within the callback can't call it
            // again.
            std::exchange(options_.firstFrameShown, nullptr)();
        }
    }
}

bool WebDisplay::keyDown(const WebKeyEvent& event)
{
    // After the end the keys are the page's again (Tab to its buttons, Enter on them).
    if (restored_) {
        return false;
    }
    const WebKeyPress press = webKeyPressOf(event);
    switch (press.kind) {
    case WebKeyPress::Kind::text: type(keysOfTypedText(event.key)); return true;
    case WebKeyPress::Kind::key: type({press.key}); return true;
    case WebKeyPress::Kind::copyOrBreak:
        // With cells selected, or meta held, the browser keeps the key for its copy; otherwise it
        // reaches the program as a key.
        if (shown_.selection || event.meta) {
            return false;
        }
        type({press.key});
        return true;
    case WebKeyPress::Kind::fullScreen: tallyrex_full_screen(); return true;
    case WebKeyPress::Kind::paste:
    case WebKeyPress::Kind::none: return false;
    }
    return false;
}

void WebDisplay::typeText(std::string_view utf8) { type(keysOfTypedText(utf8)); }

void WebDisplay::paste(std::string_view utf8) { type(keysOfPaste(utf8)); }

void WebDisplay::type(const std::vector<Console::Key>& keys)
{
    if (keys.empty() || restored_) {
        return;
    }
    typeAhead_.insert(typeAhead_.end(), keys.begin(), keys.end());
    // Typing shows the cursor at once, and ends a selection's highlight.
    shown_.phases.restart(Clock::now());
    shown_.selection.reset();
}

void WebDisplay::select(int anchorRow, int anchorColumn, int row, int column)
{
    // A drag past the edge ends on the edge cell: row 0 becomes 1.
    const auto clampRow = [](int r) { return std::clamp(r, 1, Console::rowCount); };
    const auto clampColumn = [](int c) { return std::clamp(c, 1, Console::columnCount); };
    shown_.selection = CellSelection{clampRow(anchorRow), clampColumn(anchorColumn), clampRow(row), clampColumn(column)};
    draw();
}

void WebDisplay::unselect()
{
    shown_.selection.reset();
    draw();
}

std::optional<std::string> WebDisplay::selectionText() const
{
    if (!shown_.selection) {
        return std::nullopt;
    }
    // Read from the latest refreshed page, which may be newer than the canvas.
    return selectedText(shown_.page, *shown_.selection);
}

void WebDisplay::setFocused(bool focused)
{
    // Only gaining focus restarts the phases; a repeated report leaves them running.
    if (focused && !shown_.focused) {
        shown_.phases.restart(Clock::now());
    }
    shown_.focused = focused;
    draw();
}

void WebDisplay::setVisible(bool visible)
{
    visible_ = visible;
    // Once visible again, this catches up on rows that changed while hidden, since drawnRows_
    // still describes the canvas.
    draw();
}
