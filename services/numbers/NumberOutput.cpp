#include "NumberOutput.h"

#include "Console.h"
#include "NumberText.h"

#include <algorithm>

namespace NumberText {

void formatPicture(std::string_view picture, float x)
{
    // The whole text is made first, so a refused picture writes nothing.
    const FormText text = pictureForm(picture, x);
    Console::writeCharacters(text.view());
    Console::endLine();
}

void formatField(std::string_view picture, std::string_view text)
{
    // fieldText written where it stands, in two runs: the text cut to the width, then
    // the blanks that pad it.
    const std::size_t width = fieldWidth(picture);
    const std::string_view shown = text.substr(0, width);
    Console::writeCharacters(shown);
    constexpr std::string_view blanks = "                                ";
    for (std::size_t left = width - shown.size(); left > 0;) {
        const std::size_t run = std::min(left, blanks.size());
        Console::writeCharacters(blanks.substr(0, run));
        left -= run;
    }
    Console::endLine();
}

} // namespace NumberText
