#include "PsfFont.h"

#include <zlib.h>

#include <cstddef>

// Apart from the parsing, which the web page does without zlib on fonts unpacked
// when it is built.

namespace {

// Console fonts are a few kilobytes; anything near this is no font.
constexpr std::size_t largestFontBytes = std::size_t{16} * 1024 * 1024;

} // namespace

std::optional<PsfFont> readPsfFile(const std::string& path)
{
    // gzread passes a file that is not compressed through as it is.
    gzFile file = gzopen(path.c_str(), "rb");
    if (file == nullptr) {
        return std::nullopt;
    }
    std::vector<std::uint8_t> bytes;
    std::uint8_t buffer[16384];
    int count = 0;
    while ((count = gzread(file, buffer, sizeof buffer)) > 0 && bytes.size() < largestFontBytes) {
        bytes.insert(bytes.end(), buffer, buffer + count);
    }
    const bool whole = count == 0;
    gzclose(file);
    if (!whole) {
        return std::nullopt;
    }
    return parsePsf(bytes);
}
