/*
 * Works out the size, position and whole-number scale of the frame in a window, in integer
 * arithmetic. Placement and window sizes share one height per aspect, so a window opened at a
 * whole scale is filled exactly.
 */
#include "FramePlacement.h"

#include "TextFrame.h"

#include <algorithm>

namespace {

// 4:3 is 720x540: the 400 lines drawn 1.35 times as tall.
constexpr int fourByThreeHeightPx = frameWidthPx * 3 / 4;

int heightOf(FrameAspect aspect) { return aspect == FrameAspect::square ? frameHeightPx : fourByThreeHeightPx; }

// The largest area of the aspect's proportions that fits, in whole pixels.
FramePlacement largestFitting(int windowWidthPx, int windowHeightPx, int shapeWidth, int shapeHeight)
{
    FramePlacement placement;
    // Compares the proportions by cross-multiplying, in 64 bits against overflow. For 4:3 in
    // 1000x600, 540000 exceeds 432000, so the height limits and the area is 800x600.
    if (static_cast<long long>(windowWidthPx) * shapeHeight <= static_cast<long long>(windowHeightPx) * shapeWidth) {
        placement.width = windowWidthPx;
        placement.height = static_cast<int>(static_cast<long long>(windowWidthPx) * shapeHeight / shapeWidth);
    } else {
        placement.height = windowHeightPx;
        placement.width = static_cast<int>(static_cast<long long>(windowHeightPx) * shapeWidth / shapeHeight);
    }
    // In a very narrow or flat window the division can give 0.
    placement.width = std::max(placement.width, 1);
    placement.height = std::max(placement.height, 1);
    return placement;
}

} // namespace

FramePlacement placeFrame(int windowWidthPx, int windowHeightPx, FrameAspect aspect)
{
    windowWidthPx = std::max(windowWidthPx, 1);
    windowHeightPx = std::max(windowHeightPx, 1);
    FramePlacement placement;
    const int wholeFit = std::min(windowWidthPx / frameWidthPx, windowHeightPx / frameHeightPx);
    if (aspect == FrameAspect::square && wholeFit >= 1) {
        placement.width = frameWidthPx * wholeFit;
        placement.height = frameHeightPx * wholeFit;
        placement.wholeScale = wholeFit;
    } else {
        placement = largestFitting(windowWidthPx, windowHeightPx, frameWidthPx, heightOf(aspect));
        // 4:3 in 1920x1080 gives 1440x1080, whose whole scale is min(2, 2) = 2. Below 720x400 it
        // stays 1, and the linear step shrinks the frame.
        placement.wholeScale =
            std::max(1, std::min(placement.width / frameWidthPx, placement.height / frameHeightPx));
    }
    // An odd pixel left over goes to the right or bottom.
    placement.x = (windowWidthPx - placement.width) / 2;
    placement.y = (windowHeightPx - placement.height) / 2;
    return placement;
}

WindowSize openingWindowSize(int usableWidthPx, int usableHeightPx, FrameAspect aspect)
{
    const int height = heightOf(aspect);
    // A usable area smaller than the frame still gives scale 1, so the window may exceed it.
    const int scale = std::max(1, std::min(usableWidthPx / frameWidthPx, usableHeightPx / height));
    return {frameWidthPx * scale, height * scale};
}

WindowSize leastWindowSize(FrameAspect aspect) { return {frameWidthPx, heightOf(aspect)}; }
