#include "NumberOutput.h"

#include "Console.h"
#include "NumberText.h"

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
    const std::string field = fieldText(picture, text);
    Console::writeCharacters(field);
    Console::endLine();
}

} // namespace NumberText
