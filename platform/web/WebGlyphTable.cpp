// Run when the page is built, on the build machine: reads the console fonts with
// the window's own PSF reader and writes the C++ source of builtInScreenFont()
// (WebFonts.h), the 256 code page 437 glyphs the frame draws with. The page then
// starts with its glyphs ready instead of parsing whole fonts before its first frame.
//
//   web_glyph_table OUTPUT FONT...   (the fonts in the order they are consulted)
#include "PsfFont.h"
#include "ScreenFont.h"

#include <cstdio>
#include <fstream>
#include <iostream>
#include <span>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace {

std::string hexByte(std::uint8_t byte)
{
    constexpr std::string_view digits = "0123456789ABCDEF";
    return std::string("0x") + digits[byte >> 4U] + digits[byte & 0x0FU];
}

std::string sourceOf(const ScreenFont& font, const std::vector<std::string>& fontFiles)
{
    std::ostringstream source;
    source << "// Made by web_glyph_table when the page was built, from";
    for (const std::string& file : fontFiles) {
        source << ' ' << file.substr(file.find_last_of('/') + 1);
    }
    source << "; not to be edited.\n#include \"WebFonts.h\"\n\nnamespace {\n\n"
           << "constexpr std::array<ScreenFont::Glyph, 256> glyphs = {{\n";
    for (int byte = 0; byte < 256; ++byte) {
        source << "    {{";
        const ScreenFont::Glyph& glyph = font.glyphs[static_cast<std::size_t>(byte)];
        for (std::size_t line = 0; line < glyph.size(); ++line) {
            source << (line == 0 ? "" : ", ") << hexByte(glyph[line]);
        }
        source << "}}, // " << hexByte(static_cast<std::uint8_t>(byte)) << '\n';
    }
    source << "}};\n\n} // namespace\n\nScreenFont builtInScreenFont()\n{\n"
           << "    ScreenFont font;\n    font.glyphs = glyphs;\n    font.missing = {";
    for (std::size_t i = 0; i < font.missing.size(); ++i) {
        source << (i == 0 ? "" : ", ") << hexByte(font.missing[i]);
    }
    source << "};\n    return font;\n}\n";
    return source.str();
}

} // namespace

int main(int argc, char** argv)
{
    const std::span<char*> arguments(argv, static_cast<std::size_t>(argc));
    if (arguments.size() < 3) {
        std::cerr << "usage: web_glyph_table OUTPUT FONT...\n";
        return 2;
    }
    std::vector<std::string> fontFiles(arguments.begin() + 2, arguments.end());
    std::vector<PsfFont> fonts;
    for (const std::string& file : fontFiles) {
        std::optional<PsfFont> font = readPsfFile(file);
        // A font that cannot be read would leave the page's glyphs short without a word.
        if (!font) {
            std::cerr << "web_glyph_table: " << file << " is no PSF font with a Unicode table\n";
            return 1;
        }
        fonts.push_back(std::move(*font));
    }
    const ScreenFont font = screenFontFrom(fonts);
    const std::string output = arguments[1];
    std::ofstream out(output + ".new", std::ios::binary);
    out << sourceOf(font, fontFiles);
    out.close();
    if (!out || std::rename((output + ".new").c_str(), output.c_str()) != 0) {
        std::cerr << "web_glyph_table: cannot write " << output << '\n';
        return 1;
    }
    return 0;
}
