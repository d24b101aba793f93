#pragma once

#include "ConsoleDevices.h"
#include "TerminalInput.h"

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

// The console on redirected streams. Input bytes are keystrokes, decoded as a
// terminal's are; the end of the input ends the program. Nothing is drawn while
// the program runs: at the end the page in view is written out as UTF-8 text.
class StreamDisplay;

class StreamKeyboard final : public Console::Keyboard {
public:
    // pageKeeper, when given, keeps the page in view each time a key ends a line.
    explicit StreamKeyboard(int inputFd, StreamDisplay* pageKeeper = nullptr)
        : inputFd_(inputFd), pageKeeper_(pageKeeper)
    {
    }

    Console::Key nextKey() override;
    void discardTypeAhead() override;
    // Only what has been read already: a file's next bytes come with the next key.
    std::size_t takeTypedCharacters(std::string& line, std::size_t most) override;

private:
    Console::Key decodedKey();

    int inputFd_;
    StreamDisplay* pageKeeper_;
    TerminalInput input_;
    // What was read and not yet fed: bytes go to the parser one key's worth at a
    // time, so that a line's typed text can be taken in one piece straight from here.
    std::array<char, 4096> read_{};
    std::string_view unfed_;
    bool ended_ = false;
};

// A page shown only while the program pauses (the farewell, the print notice) is
// passing: when the program ends on one, the page in view before it is written, so
// that a run ending with the farewell leaves its tape and not the farewell.
//
// The page before a pause is kept in one of two ways. By default every refresh
// keeps a copy of the page, as a display that draws would. Kept by its keyboard,
// a refresh only notes the screen, at no cost for each key: the keyboard calls
// keepPageInView as it hands over a key that ends a line, the only keys after which
// the program can go on to a pause, and at the end the page is read from the screen
// (which the console refreshes before it restores the display).
class StreamDisplay final : public Console::Display {
public:
    using PageWriter = std::function<std::string(const Console::Page&)>;
    enum class Keeping : std::uint8_t { everyRefresh, byKeyboard };

    // pageWriter makes the text that is written out; pageText by default.
    explicit StreamDisplay(int outputFd, PageWriter pageWriter = {}, Keeping keeping = Keeping::everyRefresh);

    int pageCount() const override { return 2; }
    void enterTextMode() override {}
    void refresh(const Console::Screen& screen) override;
    void showCursor(Console::CursorShape) override {}
    void ringBell() override {}
    void pause(int) override;
    // Nothing is in view to wait with: the caller does the waiting.
    bool pauseUntilReadable(int /*fd*/, int durationMs) override
    {
        pause(durationMs);
        return false;
    }
    void restore() override;

    // The page of the last refresh stays the one written should the program end in
    // a pause that comes later.
    void keepPageInView();

    // After restore: the errno of a failed write, or 0. A reader that has gone is no
    // failure: there is no one left to tell.
    int writeError() const { return writeError_; }

private:
    const Console::Page* pageInView() const;

    int outputFd_;
    PageWriter pageWriter_;
    Keeping keeping_;
    const Console::Screen* screen_ = nullptr;  // the screen of the last refresh
    std::optional<Console::Page> refreshed_;   // everyRefresh: its page as it was then
    std::optional<Console::Page> kept_;        // the last page in view beyond a pause
    std::optional<Console::Page> passing_;     // the page of a pause, while it is in view
    bool written_ = false;
    int writeError_ = 0;
};
