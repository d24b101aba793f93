/*
 * Parses the built-in font files in order, leaving out those parsePsf rejects, and combines the
 * rest into one ScreenFont.
 */
#include "WebFonts.h"

#include "PsfFont.h"
#include "WebFontData.h"

#include <vector>

ScreenFont builtInScreenFont()
{
    std::vector<PsfFont> fonts;
    for (const std::span<const std::uint8_t> bytes : builtInFontFiles()) {
        if (auto font = parsePsf(bytes)) {
            fonts.push_back(std::move(*font));
        }
    }
    return screenFontFrom(fonts);
}
