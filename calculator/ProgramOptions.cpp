/*
 * Turns the words of the command line into a filled ProgramOptions and the calculation text, and
 * writes the options' part of the usage text. Both work from one constant table, whose entries
 * carry the names, the help and a function that stores the option's value, so parsing and help
 * cannot disagree. The parser walks the words from left to right, looks each up first as a short
 * and then as a long option, and stops at the first problem with a message in the result. What
 * remains after the options is joined into the calculation.
 */
#include "ProgramOptions.h"

#include <algorithm>
#include <string_view>

namespace {

// One entry an option: a new option is one more entry.
struct OptionEntry {
    char shortName;             // '\0': none
    std::string_view longName;
    std::string_view valueName; // empty: the option takes no value
    std::string_view help;
    // False when the value is not one the option takes.
    bool (*apply)(ProgramOptions& options, std::string_view value);
};

// The order here is the order of the help lines. The lambdas capture nothing, so they convert to
// plain function pointers and the table can be constexpr.
constexpr OptionEntry optionTable[] = {
    {'h', "help", "", "show this help and exit",
     [](ProgramOptions& options, std::string_view) {
         options.help = true;
         return true;
     }},
    {'V', "version", "", "show the version and exit",
     [](ProgramOptions& options, std::string_view) {
         options.version = true;
         return true;
     }},
    {'q', "quiet", "", "no tones and no bells, and no waiting for them",
     [](ProgramOptions& options, std::string_view) {
         options.quiet = true;
         return true;
     }},
    {'\0', "window", "", "the screen in a window of its own (X11 or Wayland)",
     [](ProgramOptions& options, std::string_view) {
         options.window = true;
         return true;
     }},
    {'\0', "aspect", "SHAPE", "the window's shape: 4:3 (a VGA monitor's) or square",
     [](ProgramOptions& options, std::string_view value) {
         // Both shapes are assigned, so when the option is repeated the last one counts.
         options.fourByThree = value == "4:3";
         return value == "4:3" || value == "square";
     }},
    {'\0', "tape", "FILE", "add every line of the tape to FILE as it is written",
     [](ProgramOptions& options, std::string_view value) {
         options.tapeFile = std::string(value);
         return true;
     }},
};

// The name comes without its dashes and must match in full: "vers" does not find "version".
const OptionEntry* longOption(std::string_view name)
{
    const auto* found = std::find_if(std::begin(optionTable), std::end(optionTable),
                                     [name](const OptionEntry& entry) { return entry.longName == name; });
    return found != std::end(optionTable) ? found : nullptr;
}

// "-h" and the like; a word such as "-5" is no option but a calculation.
const OptionEntry* shortOption(std::string_view word)
{
    if (word.size() != 2 || word[0] != '-') {
        return nullptr;
    }
    // Entries without a short name hold '\0', which no character of a C string's text can equal,
    // so they never match here.
    const auto* found = std::find_if(std::begin(optionTable), std::end(optionTable),
                                     [word](const OptionEntry& entry) { return entry.shortName == word[1]; });
    return found != std::end(optionTable) ? found : nullptr;
}

std::string optionName(const OptionEntry& entry)
{
    return entry.longName.empty() ? std::string{'-', entry.shortName} : "--" + std::string(entry.longName);
}

} // namespace

// Options met before an error stay set in the result, so the caller has to test error before using
// them.
ParsedOptions parseOptions(std::span<const char* const> words)
{
    ParsedOptions parsed;
    std::size_t next = 0;
    while (next < words.size()) {
        const std::string_view word = words[next];
        // Tested before the lookup, which would otherwise report a bare "--" as an unknown option.
        if (word == "--") {
            ++next;
            break;
        }
        const OptionEntry* entry = shortOption(word);
        std::optional<std::string_view> attachedValue; // --name=value
        if (entry == nullptr && word.starts_with("--")) {
            const std::size_t equals = word.find('=');
            // Without '=' the position is npos, and substr then takes the whole word.
            const std::string_view name = word.substr(0, equals);
            if (equals != std::string_view::npos) {
                attachedValue = word.substr(equals + 1);
            }
            entry = longOption(name.substr(2));
            if (entry == nullptr) {
                parsed.error = "unknown option " + std::string(name);
                return parsed;
            }
        }
        if (entry == nullptr) {
            break; // the calculation begins
        }
        // Moves past the option first, so that next is already the index of a separate value.
        ++next;
        std::string_view value;
        if (!entry->valueName.empty()) {
            // An empty value, as in "--tape=", still counts as given and does not take the next
            // word.
            if (attachedValue) {
                value = *attachedValue;
            } else if (next < words.size()) {
                value = words[next++];
            } else {
                parsed.error = "option " + optionName(*entry) + " needs a " + std::string(entry->valueName);
                return parsed;
            }
        } else if (attachedValue) {
            parsed.error = "option " + optionName(*entry) + " takes no value";
            return parsed;
        }
        if (!entry->apply(parsed.options, value)) {
            parsed.error = "option " + optionName(*entry) + " does not take " + std::string(value);
            return parsed;
        }
    }
    // The command line as one text, words joined by blanks, as a PC program received it.
    for (; next < words.size(); ++next) {
        // The blank goes before each word: "12", "+", "3" become " 12 + 3", and no words leave the
        // text empty.
        parsed.options.calculation += ' ';
        parsed.options.calculation += words[next];
    }
    return parsed;
}

std::string optionsHelp()
{
    constexpr std::size_t helpColumn = 19;
    std::string text;
    for (const OptionEntry& entry : optionTable) {
        std::string line = entry.shortName != '\0' ? std::string("  -") + entry.shortName + ", " : "      ";
        line += "--";
        line += entry.longName;
        if (!entry.valueName.empty()) {
            line += ' ';
            line += entry.valueName;
        }
        // Pads to 19 characters, or to one blank past a longer left part: "      --aspect SHAPE"
        // has 20, so its help follows after 21.
        line.resize(std::max(helpColumn, line.size() + 1), ' ');
        line += entry.help;
        text += line + '\n';
    }
    // The four characters of "  --" and 15 blanks make up the same 19.
    text += std::string("  --") + std::string(helpColumn - 4, ' ') + "end the options: what follows is the calculation\n";
    return text;
}
