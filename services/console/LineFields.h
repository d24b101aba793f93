#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace Console {

// The text a typed line gives, or nothing when the line is refused: leading blanks
// skipped; a text opened by a double quote runs to the next one (or the end of the
// line), otherwise to the first comma with its trailing blanks removed; after the
// text only blanks may follow.
std::optional<std::string> acceptedField(std::string_view line);

} // namespace Console
