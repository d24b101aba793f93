/*
 * Chooses the font files, reads them and hands the usable ones on in order of preference.
 * screenFontFiles() takes its list from the environment or else from the known folders;
 * loadScreenFont() parses each file and passes the fonts to screenFontFrom(), where earlier fonts
 * win.
 */
#include "ScreenFont.h"

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string_view>
#include <utility>

// Where the window finds its fonts; apart from the glyph choice, which the web
// page makes from fonts built into it.

namespace {

constexpr std::string_view fontFolders[] = {
    "/usr/share/consolefonts",
    "/usr/share/kbd/consolefonts",
    "/usr/lib/kbd/consolefonts",
};

// The VGA's own look, most complete first (FullGreek lacks 6 of the 256), then
// fonts that cover everything in a plainer style.
constexpr std::string_view vgaFonts[] = {
    "FullGreek-VGA16.psf.gz", "Uni2-VGA16.psf.gz", "Lat15-VGA16.psf.gz", "default8x16.psfu.gz",
};
constexpr std::string_view completeFonts[] = {
    "Unifont-APL8x16.psf.gz", "Unifont-APL8x16.psf", "unifont.psf.gz",
};

// Names are the outer loop, so a better font in the last folder beats a lesser one in the first.
std::optional<std::string> firstFound(std::span<const std::string_view> names)
{
    for (const std::string_view name : names) {
        for (const std::string_view folder : fontFolders) {
            std::filesystem::path path(folder);
            path /= name;
            // With an error code, a folder that is missing or cannot be read counts as not found
            // instead of throwing.
            std::error_code error;
            if (std::filesystem::is_regular_file(path, error)) {
                return path.string();
            }
        }
    }
    return std::nullopt;
}

} // namespace

std::vector<std::string> screenFontFiles()
{
    // An empty variable counts as unset. Listed files are not checked here; one that cannot be
    // read drops out in loadScreenFont().
    if (const char* listed = std::getenv("TALLYREX_FONTS"); listed != nullptr && *listed != '\0') {
        std::vector<std::string> files;
        std::string_view rest = listed;
        while (!rest.empty()) {
            const std::size_t colon = rest.find(':');
            // Empty entries are skipped: "a::b" gives a and b.
            if (colon != 0) {
                files.emplace_back(rest.substr(0, colon));
            }
            rest.remove_prefix(colon == std::string_view::npos ? rest.size() : colon + 1);
        }
        return files;
    }
    std::vector<std::string> files;
    // At most one file comes from each list, the VGA one first, so the complete font only fills
    // its gaps.
    for (const auto names : {std::span<const std::string_view>(vgaFonts), std::span<const std::string_view>(completeFonts)}) {
        if (auto path = firstFound(names)) {
            files.push_back(std::move(*path));
        }
    }
    return files;
}

ScreenFontLoad loadScreenFont()
{
    ScreenFontLoad load;
    std::vector<PsfFont> fonts;
    for (const std::string& file : screenFontFiles()) {
        auto font = readPsfFile(file);
        if (font && font->width == ScreenFont::glyphWidth && font->height == ScreenFont::glyphHeight) {
            fonts.push_back(std::move(*font));
            load.filesRead.push_back(file);
        }
    }
    // On this return the glyphs are all blank, yet `missing` is empty too: `problem` is what tells
    // of the failure.
    if (fonts.empty()) {
        load.problem = "no 8x16 console font found (install console-setup-linux and psf-unifont, or list the font "
                       "files in TALLYREX_FONTS)";
        return load;
    }
    load.font = screenFontFrom(fonts);
    return load;
}
