/*
 * Turns one SDL key press into what the console makes of it: a key, a window command, nothing, or
 * word that text follows. Tests run in a fixed order and the first match wins: window commands,
 * the keypad, editing keys, function keys, Pause, then Alt and Ctrl combinations. The helpers
 * answer nullopt for a key that is not theirs, which lets the next test try it. No state is kept
 * between presses; NumLock and the modifiers come with each event.
 */
#include "WindowKeys.h"

#include <optional>

namespace {

using Console::Key;
using Console::KeyName;
using Console::Modifiers;
using Kind = KeyPress::Kind;

KeyPress pressed(Key key) { return {Kind::key, key}; }
KeyPress nothing() { return {Kind::none, {}}; }

std::optional<KeyName> editingKeyOf(SDL_Keycode code)
{
    switch (code) {
    case SDLK_RETURN:
    case SDLK_KP_ENTER: return KeyName::enter;
    case SDLK_BACKSPACE: return KeyName::backspace;
    case SDLK_DELETE: return KeyName::del;
    case SDLK_INSERT: return KeyName::ins;
    case SDLK_HOME: return KeyName::home;
    case SDLK_END: return KeyName::end;
    case SDLK_LEFT: return KeyName::left;
    case SDLK_RIGHT: return KeyName::right;
    case SDLK_UP: return KeyName::up;
    case SDLK_DOWN: return KeyName::down;
    case SDLK_PAGEUP: return KeyName::pageUp;
    case SDLK_PAGEDOWN: return KeyName::pageDown;
    case SDLK_ESCAPE: return KeyName::esc;
    case SDLK_TAB: return KeyName::tab;
    default: return std::nullopt;
    }
}

// SDL numbers F1 to F12 in one run, so the distance from F1 gives the number: F5 is 4 past it and
// returns 5. Codes outside that run give nullopt.
std::optional<int> functionNumberOf(SDL_Keycode code)
{
    if (code >= SDLK_F1 && code <= SDLK_F12) {
        return code - SDLK_F1 + 1;
    }
    return std::nullopt;
}

// The keypad's digit keys and what they are without NumLock.
struct KeypadKey {
    SDL_Keycode code = SDLK_UNKNOWN;
    char digit = '\0';
    std::optional<KeyName> editing; // none: the 5 in the middle does nothing
};
constexpr KeypadKey keypadKeys[] = {
    {SDLK_KP_0, '0', KeyName::ins},  {SDLK_KP_1, '1', KeyName::end},    {SDLK_KP_2, '2', KeyName::down},
    {SDLK_KP_3, '3', KeyName::pageDown}, {SDLK_KP_4, '4', KeyName::left}, {SDLK_KP_5, '5', std::nullopt},
    {SDLK_KP_6, '6', KeyName::right}, {SDLK_KP_7, '7', KeyName::home},   {SDLK_KP_8, '8', KeyName::up},
    {SDLK_KP_9, '9', KeyName::pageUp}, {SDLK_KP_PERIOD, '.', KeyName::del},
};

std::optional<char> keypadOperatorOf(SDL_Keycode code)
{
    switch (code) {
    case SDLK_KP_DIVIDE: return '/';
    case SDLK_KP_MULTIPLY: return '*';
    case SDLK_KP_MINUS: return '-';
    case SDLK_KP_PLUS: return '+';
    default: return std::nullopt;
    }
}

// The operators come first because neither NumLock nor a modifier changes them. Nullopt means the
// code is no key of these, as with the keypad's Enter, which editingKeyOf takes later.
std::optional<KeyPress> keypadPress(SDL_Keycode code, Modifiers held, bool numLock)
{
    if (const auto sign = keypadOperatorOf(code)) {
        return pressed(Console::characterKey(static_cast<std::uint8_t>(*sign)));
    }
    for (const KeypadKey& key : keypadKeys) {
        if (key.code != code) {
            continue;
        }
        // Unequal means digits. With NumLock on and Shift held both are true, so the 7 becomes
        // Home. Shift has done its work in this choice and is passed on as false; Ctrl and Alt
        // stay.
        if (numLock != held.shift) {
            return pressed(Console::characterKey(static_cast<std::uint8_t>(key.digit), {false, held.ctrl, held.alt}));
        }
        // A definite nothing, not nullopt, which would send the 5 through the later tests and end
        // as text.
        if (!key.editing) {
            return nothing();
        }
        return pressed(Console::namedKey(*key.editing, {false, held.ctrl, held.alt}));
    }
    return std::nullopt;
}

// Ctrl with a key gives the control byte a PC keyboard gives: letters 1 to 26,
// [ \ ] 27 to 29, 6 and - (^ and _) 30 and 31.
std::optional<std::uint8_t> controlByteOf(SDL_Keycode code)
{
    // The letters' keycodes are their lower-case ASCII codes: c is 99, less 97, plus 1, gives 3.
    if (code >= SDLK_a && code <= SDLK_z) {
        return static_cast<std::uint8_t>(code - SDLK_a + 1);
    }
    switch (code) {
    case SDLK_LEFTBRACKET: return 27;
    case SDLK_BACKSLASH: return 28;
    case SDLK_RIGHTBRACKET: return 29;
    case SDLK_6: return 30;
    case SDLK_MINUS: return 31;
    default: return std::nullopt;
    }
}

bool isLetterOrDigit(SDL_Keycode code)
{
    return (code >= SDLK_a && code <= SDLK_z) || (code >= SDLK_0 && code <= SDLK_9);
}

} // namespace

KeyPress keyPressOf(const SDL_Keysym& keysym)
{
    const SDL_Keycode code = keysym.sym;
    const Modifiers held{(keysym.mod & KMOD_SHIFT) != 0, (keysym.mod & KMOD_CTRL) != 0, (keysym.mod & KMOD_LALT) != 0};
    const bool anyAlt = (keysym.mod & KMOD_ALT) != 0;

    if ((code == SDLK_RETURN || code == SDLK_KP_ENTER) && anyAlt) {
        return {Kind::toggleFullScreen, {}};
    }
    // With Ctrl or the left Alt as well, the key falls through to editingKeyOf and is an ordinary
    // Ins with its modifiers.
    if (code == SDLK_INSERT && held.shift && !held.ctrl && !held.alt) {
        return {Kind::paste, {}};
    }
    // The left Alt alone: AltGr with A types a character on many layouts.
    if (code == SDLK_a && held.alt && !held.ctrl && !held.shift) {
        return {Kind::switchAspect, {}};
    }
    if (const auto keypad = keypadPress(code, held, (keysym.mod & KMOD_NUM) != 0)) {
        return *keypad;
    }
    if (const auto name = editingKeyOf(code)) {
        return pressed(Console::namedKey(*name, held));
    }
    if (const auto number = functionNumberOf(code)) {
        return pressed(Console::functionKey(*number, held));
    }
    if (code == SDLK_PAUSE) {
        // The PC's Break is Ctrl with the Pause key; Pause alone is no key here.
        return held.ctrl ? pressed(Console::namedKey(KeyName::breakKey)) : nothing();
    }
    // Ahead of Ctrl, so that Ctrl+Alt+C stays the letter c with both modifiers and does not become
    // byte 3.
    if (held.alt) {
        if (isLetterOrDigit(code)) {
            return pressed(Console::characterKey(static_cast<std::uint8_t>(code), held));
        }
        return nothing();
    }
    if (held.ctrl) {
        if (const auto control = controlByteOf(code)) {
            return pressed(Console::characterKey(*control, held));
        }
        return nothing();
    }
    // Reached with neither Ctrl nor the left Alt held. A character made with the right Alt comes
    // this way too, since held.alt leaves that key out.
    return {Kind::text, {}};
}
