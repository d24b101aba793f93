#pragma once

#include <string_view>

// Writing numbers and texts through pictures at the console's cursor. Each writes
// its item by the character rule alone (no fit test), then ends the line; a picture
// lives for that one write.
namespace NumberText {

void formatPicture(std::string_view picture, float x);
void formatField(std::string_view picture, std::string_view text);

} // namespace NumberText
