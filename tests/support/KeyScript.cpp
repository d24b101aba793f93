/*
 * Turns a compact script into the key values the tests feed in. keysFrom walks the script from the
 * front and hands each braced name to keyNamed, which strips the modifiers and then tries a
 * control byte, a single character, a function key and the table of names, in that order.
 * editMeanings reduces such keys to what they do in the editor, for comparison.
 */
#include "KeyScript.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace ScreenSupport {

namespace {

using Console::KeyName;

// The transparent comparison lets a string_view be looked up without building a string.
const std::map<std::string, KeyName, std::less<>> keyNames{
    {"Enter", KeyName::enter}, {"Backspace", KeyName::backspace}, {"Del", KeyName::del},
    {"Left", KeyName::left},   {"Right", KeyName::right},         {"Up", KeyName::up},
    {"Down", KeyName::down},   {"Home", KeyName::home},           {"End", KeyName::end},
    {"PgUp", KeyName::pageUp}, {"PgDn", KeyName::pageDown},       {"Ins", KeyName::ins},
    {"Esc", KeyName::esc},     {"Tab", KeyName::tab},             {"Break", KeyName::breakKey},
};

// Takes "Ctrl+", "Shift+" and "Alt+" off the front of the name.
Console::Modifiers takeModifiers(std::string_view& name)
{
    Console::Modifiers modifiers;
    // Goes round until no prefix is found, so modifiers may come in any order: "Shift+Ctrl+Left"
    // takes two and leaves "Left". A prefix must have something after it, so the name is never
    // emptied.
    for (bool found = true; found;) {
        found = false;
        for (auto [prefix, flag] : {std::pair{"Ctrl+", &modifiers.ctrl}, std::pair{"Shift+", &modifiers.shift},
                                    std::pair{"Alt+", &modifiers.alt}}) {
            const std::string_view text{prefix};
            if (name.size() > text.size() && name.substr(0, text.size()) == text) {
                name.remove_prefix(text.size());
                *flag = true;
                found = true;
            }
        }
    }
    return modifiers;
}

Console::Key keyNamed(std::string_view name)
{
    const Console::Modifiers modifiers = takeModifiers(name);
    if (name.size() == 2 && name[0] == '^') {
        // The low five bits give the control code: 'C' is 0x43, so ^C becomes 3.
        return Console::characterKey(static_cast<std::uint8_t>(name[1] & 0x1F), modifiers);
    }
    if (name.size() == 1) {
        return Console::characterKey(static_cast<std::uint8_t>(name[0]), modifiers);
    }
    // A lone "F" was already taken as a character above. Names with anything but digits after the
    // F go on to the table.
    if (name.size() >= 2 && name[0] == 'F' && name.find_first_not_of("0123456789", 1) == std::string_view::npos) {
        return Console::functionKey(std::stoi(std::string{name.substr(1)}), modifiers);
    }
    const auto found = keyNames.find(name);
    if (found == keyNames.end()) {
        ADD_FAILURE() << "unknown key name {" << name << "}";
        // The failure is recorded without stopping the test, so a key is still needed; the end of
        // input lets a reader of the keys finish.
        return Console::namedKey(KeyName::endOfInput);
    }
    return Console::namedKey(found->second, modifiers);
}

} // namespace

std::vector<Console::Key> keysFrom(std::string_view script)
{
    std::vector<Console::Key> keys;
    while (!script.empty()) {
        // The search starts at the third character so that "{{}" closes there and names the brace
        // itself. An opening brace with no closing one is typed as a plain character.
        const std::size_t closing = script.find('}', 2);
        if (script.front() == '{' && closing != std::string_view::npos) {
            keys.push_back(keyNamed(script.substr(1, closing - 1)));
            script.remove_prefix(closing + 1);
            continue;
        }
        keys.push_back(Console::characterKey(static_cast<std::uint8_t>(script.front())));
        script.remove_prefix(1);
    }
    return keys;
}

std::vector<Console::KeyMeaning> editMeanings(const std::vector<Console::Key>& keys)
{
    std::vector<Console::KeyMeaning> meanings;
    meanings.reserve(keys.size());
    for (const Console::Key& key : keys) {
        Console::KeyMeaning meaning = Console::meaningOf(key);
        if (meaning.action != Console::EditAction::typeCharacter) {
            // Zeroed because the byte that came with an editing key would make equal actions
            // compare unequal.
            meaning.character = 0;
        }
        meanings.push_back(meaning);
    }
    return meanings;
}

} // namespace ScreenSupport
