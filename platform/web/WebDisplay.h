#pragma once

#include "CellSelection.h"
#include "ConsoleDevices.h"
#include "PhaseClock.h"
#include "ShownText.h"
#include "ScreenFont.h"
#include "TextFrame.h"
#include "WebKeys.h"

#include <array>
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// The console on a web page's canvas and keyboard. The page's events reach it
// while the program sleeps in a wait (a key, a pause): keys go to the type-ahead,
// a drag selects cells, focus and visibility decide whether anything blinks. The
// frame is the window's (TextFrame), drawn only on the text rows that changed, and
// only when the program waits or the look changes; between changes the program
// sleeps without a timer, unless a blink phase or a cursor phase in view is due.
class WebDisplay final : public Console::Display, public Console::Keyboard {
public:
    using Clock = std::chrono::steady_clock;

    struct Options {
        bool quiet = false;           // the bell never rings
        std::function<void()> beep;   // the bell's tone; without one the screen flashes
        // Called in every wait with the moment the program should wake by at the
        // latest, to keep the tones going; none: no need.
        std::function<std::optional<Clock::time_point>()> tonesDue;
        // Called once, when the first frame is on the canvas.
        std::function<void()> firstFrameShown;
    };

    WebDisplay(ScreenFont font, Options options);

    // Console::Display
    int pageCount() const override { return 2; }
    void enterTextMode() override {}
    void refresh(const Console::Screen& screen) override;
    void showCursor(Console::CursorShape shape) override;
    void ringBell() override;
    void pause(int durationMs) override;
    // No descriptor can be watched in a browser: the pause runs in full.
    bool pauseUntilReadable(int fd, int durationMs) override;
    // The last frame stays on the canvas, without a cursor.
    void restore() override;

    // Console::Keyboard
    Console::Key nextKey() override;
    void discardTypeAhead() override { typeAhead_.clear(); }

    // The page's events. A key says whether the browser's own action must be kept
    // from it (true), or left to it (a paste or copy that comes as its own event).
    bool keyDown(const WebKeyEvent& event);
    void typeText(std::string_view utf8);
    void paste(std::string_view utf8);
    void select(int anchorRow, int anchorColumn, int row, int column);
    void unselect();
    // The selected cells' text, or none when nothing is selected.
    std::optional<std::string> selectionText() const;
    void setFocused(bool focused);
    void setVisible(bool visible);
    // The visual bell: the screen's colours inverted for a moment.
    void flash();
    // Draws what changed since the last frame.
    void draw();

    static constexpr int flashMs = 100;

private:
    void wait(bool forKey, std::optional<Clock::time_point> deadline);
    void type(const std::vector<Console::Key>& keys);
    std::optional<int> timeoutMs(std::optional<Clock::time_point> deadline) const;

    ScreenFont font_;
    Options options_;
    ShownText shown_;
    bool visible_ = true;
    bool restored_ = false;
    std::deque<Console::Key> typeAhead_;

    // RGBA, as the canvas takes them. Left unfilled when made: the first frame
    // draws every row, and filling a frame the first frame overwrites would hold it up.
    static constexpr std::size_t framePixels = std::size_t{frameWidthPx} * frameHeightPx;
    std::unique_ptr<std::uint32_t[]> pixels_;
    std::array<std::optional<RowLook>, Console::rowCount> drawnRows_{};
};
