#pragma once

#include "Console.h"
#include "ConsoleDevices.h"
#include "KeyScript.h"
#include "Tone.h"

#include <deque>
#include <optional>
#include <string_view>
#include <vector>

// A display that keeps the whole screen each time the page in view changes: at
// start-up, when the help page comes up and when the main screen comes back.
class WatchingDisplay final : public Console::Display {
public:
    int pageCount() const override { return offeredPages; }
    void enterTextMode() override {}
    void refresh(const Console::Screen& screen) override
    {
        if (pageChanges.empty() || pageChanges.back().shownPage != screen.shownPage) {
            pageChanges.push_back(screen);
        }
    }
    void showCursor(Console::CursorShape /*shape*/) override {}
    void ringBell() override {}
    void pause(int /*durationMs*/) override {}
    bool pauseUntilReadable(int /*fd*/, int /*durationMs*/) override { return false; }
    void restore() override { ++restores; }

    int offeredPages = 2;
    std::vector<Console::Screen> pageChanges;
    int restores = 0;
};

// Types a key script. In the script, {Look} keeps a copy of the whole screen at
// the moment the next key is asked for, that is while the program waits for it.
// Past the script the input has ended, but only once the tones still queued have
// sounded: the end of the program would cut them off unheard.
class LookingKeyboard final : public Console::Keyboard {
public:
    void type(std::string_view script)
    {
        constexpr std::string_view look = "{Look}";
        while (!script.empty()) {
            const std::size_t mark = script.find(look);
            for (const Console::Key& key : ScreenSupport::keysFrom(script.substr(0, mark))) {
                script_.emplace_back(key);
            }
            if (mark == std::string_view::npos) {
                break;
            }
            script_.emplace_back(std::nullopt);
            script.remove_prefix(mark + look.size());
        }
    }

    Console::Key nextKey() override
    {
        while (!script_.empty() && !script_.front()) {
            script_.pop_front();
            looks.push_back(Console::screen());
        }
        if (script_.empty()) {
            Tone::waitUntilIdle();
            return Console::namedKey(Console::KeyName::endOfInput);
        }
        const Console::Key key = *script_.front();
        script_.pop_front();
        return key;
    }

    void discardTypeAhead() override
    {
        while (!script_.empty() && script_.front()) {
            script_.pop_front();
        }
    }

    std::vector<Console::Screen> looks;

private:
    std::deque<std::optional<Console::Key>> script_; // an empty entry is a look
};
