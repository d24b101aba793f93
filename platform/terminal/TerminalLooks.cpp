#include "TerminalLooks.h"

#include "TerminalGlyphs.h"

const std::uint32_t vgaPalette[16] = {
    0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
    0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF,
};

namespace {

// The PC numbers its colours blue bit first, ANSI red bit first.
constexpr int ansiColor[8] = {0, 4, 2, 6, 1, 5, 3, 7};

// The 256-colour palette's entries nearest to each VGA colour, from its 6x6x6 cube
// (steps 0x00 0x5F 0x87 0xAF 0xD7 0xFF) and its grey ramp (0x08 + 10n): every channel
// within 10 of VGA's. Entries 0 to 15 are left alone: they are the user's theme.
constexpr int indexedColor[16] = {16, 19, 34, 37, 124, 127, 130, 248, 240, 63, 83, 87, 203, 207, 227, 231};

// Rec. 601 luma of a VGA colour, in thousandths of a channel step.
int lumaOf(int color)
{
    const std::uint32_t rgb = vgaPalette[color];
    return static_cast<int>(299 * ((rgb >> 16) & 0xFF) + 587 * ((rgb >> 8) & 0xFF) + 114 * (rgb & 0xFF));
}

bool isLight(int color) { return lumaOf(color) >= 128 * 1000; }

// SGR 38;2 or 48;2 (foreground or background) with red, green and blue.
std::string rgbParameters(int selector, std::uint32_t rgb)
{
    std::string parameters = std::to_string(selector) + ";2";
    for (const int shift : {16, 8, 0}) {
        parameters += ';' + std::to_string((rgb >> shift) & 0xFF);
    }
    return parameters;
}

// SGR 38;5 or 48;5 (foreground or background) with an entry of the 256-colour palette.
std::string indexedParameters(int selector, int color)
{
    return std::to_string(selector) + ";5;" + std::to_string(indexedColor[color]);
}

// Hands each parameter of the SGR from `have` to `want` to `add`, in order.
template <class Add>
void forEachSgrParameter(const Rendition* have, const Rendition& want, Add add)
{
    const bool full = have == nullptr || (have->bold && !want.bold) || (have->reverse && !want.reverse);
    if (full) {
        add("0");
    }
    if (want.bold && (full || !have->bold)) {
        add("1"); // bold
    }
    if (want.reverse && (full || !have->reverse)) {
        add("7"); // reverse video
    }
    if (!want.foreground.empty() && (full || want.foreground != have->foreground)) {
        add(want.foreground);
    }
    if (!want.background.empty() && (full || want.background != have->background)) {
        add(want.background);
    }
}

} // namespace

Look lookOf(const Console::Cell& cell, bool blinkVisible)
{
    const int background = Console::backgroundOf(cell.attribute);
    if (cell.character == ' ' || cell.character == 0) {
        return {' ', 7, background};
    }
    const bool hidden = Console::blinks(cell.attribute) && !blinkVisible;
    return {cell.character, hidden ? background : Console::foregroundOf(cell.attribute), background};
}

Pen penFor(const Look& look, const std::optional<Pen>& current, ColorMode mode)
{
    if (look.blank()) {
        return blankPen(look.background, current ? current->foreground : look.foreground, mode);
    }
    Pen pen{look.foreground, look.background, false};
    if (mode == ColorMode::monochrome) {
        pen.reverse = lumaOf(look.background) > lumaOf(look.foreground);
    }
    return pen;
}

Pen blankPen(int background, int foreground, ColorMode mode)
{
    // A blank has no text to compare with: without colours it stands out where its
    // background is light.
    return {foreground, background, mode == ColorMode::monochrome && isLight(background)};
}

Rendition renditionOf(const Pen& pen, ColorMode mode)
{
    Rendition rendition;
    switch (mode) {
    case ColorMode::trueColor:
        rendition.foreground = rgbParameters(38, vgaPalette[pen.foreground]);
        rendition.background = rgbParameters(48, vgaPalette[pen.background]);
        break;
    case ColorMode::indexed256:
        rendition.foreground = indexedParameters(38, pen.foreground);
        rendition.background = indexedParameters(48, pen.background);
        break;
    case ColorMode::sixteen: // 30 to 37 and 90 to 97 foregrounds, 40 to 47 backgrounds
        rendition.foreground = std::to_string((pen.foreground >= 8 ? 90 : 30) + ansiColor[pen.foreground % 8]);
        rendition.background = std::to_string(40 + ansiColor[pen.background]);
        break;
    case ColorMode::eight: // bright foregrounds as bold
        rendition.bold = pen.foreground >= 8;
        rendition.foreground = std::to_string(30 + ansiColor[pen.foreground % 8]);
        rendition.background = std::to_string(40 + ansiColor[pen.background]);
        break;
    case ColorMode::monochrome:
        rendition.reverse = pen.reverse;
        rendition.bold = pen.foreground >= 8 && !pen.reverse;
        break;
    }
    return rendition;
}

void appendSgr(std::string& out, const Rendition* have, const Rendition& want)
{
    const std::size_t start = out.size();
    forEachSgrParameter(have, want, [&out, start](const std::string& parameter) {
        out += out.size() == start ? "\x1b[" : ";"; // CSI, then the parameters apart
        out += parameter;
    });
    if (out.size() != start) {
        out += 'm'; // SGR
    }
}

int sgrLength(const Rendition* have, const Rendition& want)
{
    std::size_t length = 0;
    forEachSgrParameter(have, want, [&length](const std::string& parameter) { length += parameter.size() + 1; });
    return length == 0 ? 0 : static_cast<int>(length) + 2; // CSI and m, less the first separator
}

void setPen(std::string& out, const std::optional<Pen>& from, const Pen& to, ColorMode mode)
{
    const std::optional<Rendition> have = from ? std::optional(renditionOf(*from, mode)) : std::nullopt;
    appendSgr(out, have ? &*have : nullptr, renditionOf(to, mode));
}

void appendGlyph(std::string& out, Look look, const TerminalCapabilities& capabilities)
{
    if (capabilities.colorMode == ColorMode::monochrome && look.foreground == look.background) {
        look.character = ' '; // without colours, only a blank hides the text
    }
    TerminalGlyphs::appendGlyph(out, look.character, capabilities.utf8, capabilities.wideAmbiguous);
}
