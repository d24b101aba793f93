/*
 * Finds the accepted text of a typed line by narrowing views, without copying; whatever follows
 * that text is set aside and must be blank.
 */
#include "LineFields.h"

namespace Console {

namespace {

constexpr char blank = ' ';
constexpr char quote = '"';

bool onlyBlanks(std::string_view rest) { return rest.find_first_not_of(blank) == std::string_view::npos; }

} // namespace

std::optional<std::string_view> acceptedField(std::string_view line)
{
    const std::size_t start = line.find_first_not_of(blank);
    if (start == std::string_view::npos) {
        // An empty view at the line's end, not a default one, so readLine can still subtract the
        // line's data pointer from it.
        return line.substr(line.size());
    }
    std::string_view text = line.substr(start);
    std::string_view rest;
    if (text.front() == quote) {
        text.remove_prefix(1);
        const std::size_t closing = text.find(quote);
        if (closing != std::string_view::npos) {
            rest = text.substr(closing + 1);
            text = text.substr(0, closing);
        }
    } else {
        const std::size_t comma = text.find(',');
        if (comma != std::string_view::npos) {
            // The comma itself stays in the rest, so even a trailing one refuses the line.
            rest = text.substr(comma);
            text = text.substr(0, comma);
        }
        text = text.substr(0, text.find_last_not_of(blank) + 1);
    }
    if (!onlyBlanks(rest)) {
        return std::nullopt;
    }
    return text;
}

} // namespace Console
