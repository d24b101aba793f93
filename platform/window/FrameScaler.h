#pragma once

#include "FramePlacement.h"

#include <cstdint>
#include <span>
#include <vector>

// The 720x400 frame scaled into a window's pixels as its placement says (ARGB8888,
// black around it). Each of the window's pixels is read from at most two dots a
// way, weighted: at a whole scale from one dot alone, so that only the palette's
// colours show; past it, a pixel blends two dots only where the dots meet.
class FrameScaler {
public:
    // A rectangle of pixels, [x0, x1) by [y0, y1).
    struct Area {
        int x0 = 0;
        int y0 = 0;
        int x1 = 0;
        int y1 = 0;
        bool empty() const { return x0 >= x1 || y0 >= y1; }
    };

    FrameScaler(int windowWidthPx, int windowHeightPx, const FramePlacement& placement);

    int windowWidth() const { return windowWidth_; }
    int windowHeight() const { return windowHeight_; }
    const FramePlacement& placement() const { return placement_; }

    // The window's pixels that show any of these dots of the frame.
    Area showing(Area frameDots) const;
    // Draws that area of the window (black outside the screen) from the frame.
    void draw(std::span<const std::uint32_t> frame, Area windowArea, std::span<std::uint32_t> window) const;

    // The frame's dot under a pixel of the window, clamped to the frame.
    int frameColumnAt(int windowX) const;
    int frameRowAt(int windowY) const;

private:
    // Where one pixel of the placement reads from along one axis: two dots and the
    // second one's weight in 256ths (0: the first alone).
    struct Tap {
        int first = 0;
        int second = 0;
        int weight = 0;
    };
    static std::vector<Tap> taps(int placedLength, int frameLength, int wholeScale);
    static void span(const std::vector<Tap>& taps, int dot0, int dot1, int offset, int& from, int& to);

    int windowWidth_;
    int windowHeight_;
    FramePlacement placement_;
    std::vector<Tap> columns_;
    std::vector<Tap> rows_;
};
