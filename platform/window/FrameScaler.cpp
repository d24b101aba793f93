/*
 * Maps the frame's dots onto a window's pixels through two tables, one for columns and one for
 * rows, built once in the constructor. showing() turns a rectangle of dots into the window area
 * that reads them, draw() fills an area by blending through the same tables, and frameColumnAt()
 * and frameRowAt() lead back from a pixel to a dot. A new window size or placement needs a new
 * FrameScaler.
 */
#include "FrameScaler.h"

#include "TextFrame.h"

#include <algorithm>

namespace {

constexpr std::uint32_t black = 0xFF000000;

// Mixes each colour channel in 256ths and adds 128 to round: 0 and 255 at weight 128 give (32640 +
// 128) >> 8 = 128. The result is opaque, but the early return hands back `a` with its own alpha.
std::uint32_t blend(std::uint32_t a, std::uint32_t b, int weight)
{
    if (weight == 0 || a == b) {
        return a;
    }
    std::uint32_t out = black;
    for (int shift = 0; shift < 24; shift += 8) {
        const int from = static_cast<int>((a >> shift) & 0xFF);
        const int to = static_cast<int>((b >> shift) & 0xFF);
        const int level = (from * (256 - weight) + to * weight + 128) >> 8;
        out |= static_cast<std::uint32_t>(level) << shift;
    }
    return out;
}

} // namespace

FrameScaler::FrameScaler(int windowWidthPx, int windowHeightPx, const FramePlacement& placement)
    : windowWidth_(windowWidthPx), windowHeight_(windowHeightPx), placement_(placement),
      columns_(taps(placement.width, frameWidthPx, placement.wholeScale)),
      rows_(taps(placement.height, frameHeightPx, placement.wholeScale))
{
}

// The whole step makes the frame wholeScale times as large, dots repeated; the
// linear step samples that at each pixel's centre. Exact in integers, so that a
// placement at the whole scale reads every pixel from one dot.
std::vector<FrameScaler::Tap> FrameScaler::taps(int placedLength, int frameLength, int wholeScale)
{
    const long long scaledLength = static_cast<long long>(frameLength) * wholeScale;
    std::vector<Tap> result(static_cast<std::size_t>(std::max(placedLength, 0)));
    const long long denominator = 2LL * placedLength;
    for (int pixel = 0; pixel < placedLength; ++pixel) {
        // The pixel's centre in the scaled frame, less half a dot: (2p+1)L/2n - 1/2.
        const long long numerator = (2LL * pixel + 1) * scaledLength - placedLength;
        long long at = 0;
        long long weight = 0;
        // Where the placement is longer than the scaled frame, the first centres fall before dot
        // 0's; they stay at 0 with no weight.
        if (numerator > 0) {
            at = numerator / denominator;
            weight = (numerator % denominator) * 256 / denominator;
        }
        const long long next = std::min(at + 1, scaledLength - 1);
        Tap& tap = result[static_cast<std::size_t>(pixel)];
        tap.first = static_cast<int>(at / wholeScale);
        tap.second = static_cast<int>(next / wholeScale);
        // Two samples inside one repeated dot need no blend. With 720 dots at whole scale 2 placed
        // on 1080 pixels, pixel 0 samples 0 and 1, both dot 0, so its weight drops to 0; pixel 1
        // samples 1 and 2, dots 0 and 1, at weight 128.
        tap.weight = tap.first == tap.second ? 0 : static_cast<int>(weight);
    }
    return result;
}

// Taps never run backwards, so the pixels that read [dot0, dot1) are contiguous and the first and
// last hits bound them. `from == to` means no hit yet, and stays so as the empty result.
void FrameScaler::span(const std::vector<Tap>& taps, int dot0, int dot1, int offset, int& from, int& to)
{
    from = 0;
    to = 0;
    for (std::size_t i = 0; i < taps.size(); ++i) {
        const Tap& tap = taps[i];
        const bool reads = (tap.first >= dot0 && tap.first < dot1) || (tap.weight != 0 && tap.second >= dot0 && tap.second < dot1);
        if (reads) {
            if (from == to) {
                from = static_cast<int>(i) + offset;
            }
            to = static_cast<int>(i) + offset + 1;
        }
    }
}

FrameScaler::Area FrameScaler::showing(Area frameDots) const
{
    Area area;
    span(columns_, frameDots.x0, frameDots.x1, placement_.x, area.x0, area.x1);
    span(rows_, frameDots.y0, frameDots.y1, placement_.y, area.y0, area.y1);
    // A placement may reach past the window, and draw() does not clip the area it is given.
    area.x0 = std::max(area.x0, 0);
    area.y0 = std::max(area.y0, 0);
    area.x1 = std::min(area.x1, windowWidth_);
    area.y1 = std::min(area.y1, windowHeight_);
    return area;
}

void FrameScaler::draw(std::span<const std::uint32_t> frame, Area windowArea, std::span<std::uint32_t> window) const
{
    for (int y = windowArea.y0; y < windowArea.y1; ++y) {
        std::uint32_t* const line = window.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(windowWidth_);
        const int row = y - placement_.y;
        if (row < 0 || row >= placement_.height) {
            std::fill(line + windowArea.x0, line + windowArea.x1, black);
            continue;
        }
        const Tap& down = rows_[static_cast<std::size_t>(row)];
        const std::uint32_t* const upper = frame.data() + static_cast<std::size_t>(down.first) * frameWidthPx;
        const std::uint32_t* const lower = frame.data() + static_cast<std::size_t>(down.second) * frameWidthPx;
        for (int x = windowArea.x0; x < windowArea.x1; ++x) {
            const int column = x - placement_.x;
            if (column < 0 || column >= placement_.width) {
                line[x] = black;
                continue;
            }
            const Tap& across = columns_[static_cast<std::size_t>(column)];
            const std::uint32_t top = blend(upper[across.first], upper[across.second], across.weight);
            // With no weight downwards the lower row would not count, so its blend is skipped.
            const std::uint32_t bottom =
                down.weight == 0 ? top : blend(lower[across.first], lower[across.second], across.weight);
            line[x] = blend(top, bottom, down.weight);
        }
    }
}

int FrameScaler::frameColumnAt(int windowX) const
{
    // A pixel in the black border takes the nearest edge's dot. The inner max keeps clamp's bounds
    // in order when the placement is empty.
    const int column = std::clamp(windowX - placement_.x, 0, std::max(placement_.width - 1, 0));
    return columns_.empty() ? 0 : columns_[static_cast<std::size_t>(column)].first;
}

int FrameScaler::frameRowAt(int windowY) const
{
    const int row = std::clamp(windowY - placement_.y, 0, std::max(placement_.height - 1, 0));
    return rows_.empty() ? 0 : rows_[static_cast<std::size_t>(row)].first;
}
