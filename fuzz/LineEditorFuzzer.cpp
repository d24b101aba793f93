// The line editor on arbitrary key streams: lines of at most 255 characters, a
// cursor on the screen, and the program's end only by a break or the input's end.
#include "Console.h"
#include "ErrorTrap.h"
#include "FuzzCheck.h"
#include "HeadlessDevices.h"

#include <cstdint>

namespace {

using Console::KeyName;

// Bytes below 0xE0 are typed as they are (control bytes included); the rest pick
// the named keys, with modifiers from the low bits.
Console::Key keyOf(std::uint8_t byte)
{
    if (byte < 0xE0) {
        return Console::characterKey(byte);
    }
    constexpr KeyName names[] = {KeyName::enter, KeyName::backspace, KeyName::del, KeyName::left,
                                 KeyName::right, KeyName::up, KeyName::down, KeyName::home,
                                 KeyName::end, KeyName::pageUp, KeyName::pageDown, KeyName::ins,
                                 KeyName::esc, KeyName::tab, KeyName::function, KeyName::unusable};
    const int choice = byte - 0xE0;
    const Console::Modifiers modifiers{(choice & 16) != 0, (byte & 1) != 0 && choice > 20, false};
    const KeyName name = names[choice % 16];
    return name == KeyName::function ? Console::functionKey(choice % 12 + 1, modifiers) : Console::namedKey(name, modifiers);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    Console::HeadlessDisplay display;
    Console::ScriptedKeyboard keyboard;
    for (std::size_t i = 0; i < size; ++i) {
        keyboard.press(keyOf(data[i]));
    }
    ErrorTrap::reset();
    Console::reset();
    Console::attach(display, keyboard, size % 2 == 0);
    Console::setPages(0);
    Console::moveTo(size % 25 + 1, size % 80 + 1);
    try {
        for (;;) {
            const std::string line = Console::readLine("? ");
            FUZZ_CHECK(line.size() <= 255);
            const Console::Page& page = Console::screen().active();
            FUZZ_CHECK(page.cursorRow >= 1 && page.cursorRow <= 25);
            FUZZ_CHECK(page.cursorColumn >= 1 && page.cursorColumn <= 81);
        }
    } catch (const Console::ProgramEnd& end) {
        FUZZ_CHECK(end.exitStatus == 0);
    }
    FUZZ_CHECK(display.restoreCount == 1);
    Console::reset();
    return 0;
}
