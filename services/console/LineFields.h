#pragma once

#include <optional>
#include <string_view>

namespace Console {

// The text a typed line gives, or nothing when the line is refused: leading blanks
// skipped; a text opened by a double quote runs to the next one (or the end of the
// line), otherwise to the first comma with its trailing blanks removed; after the
// text only blanks may follow. The text is a view into the line.
std::optional<std::string_view> acceptedField(std::string_view line);

} // namespace Console
