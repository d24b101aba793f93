/*
 * Keeps the raw command line in the console's state and derives the trimmed, upper-cased tail
 * afresh on each call.
 */
#include "Console.h"
#include "ConsoleState.h"

#include <algorithm>

namespace Console {

namespace {

constexpr std::size_t maxCommandLineLength = 127;

} // namespace

void setCommandLine(std::string_view rawText) { detail::state().commandLine = rawText; }

std::string commandTail()
{
    std::string_view text = detail::state().commandLine;
    // Cut before the blanks go, so leading blanks count towards the 127.
    text = text.substr(0, maxCommandLineLength);
    // The explicit length 2 keeps the zero byte in the search set.
    text = text.substr(0, text.find_first_of(std::string_view{"\r\0", 2}));
    // For blank or empty text the search gives npos; min limits it to the size, leaving an empty
    // tail.
    text.remove_prefix(std::min(text.find_first_not_of(' '), text.size()));
    std::string tail{text};
    for (char& character : tail) {
        if (character >= 'a' && character <= 'z') {
            character = static_cast<char>(character - 'a' + 'A');
        }
    }
    return tail;
}

} // namespace Console
