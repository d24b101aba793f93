#pragma once

// Where the 720x400 screen goes in a window of a given size, and how it is scaled
// there: first by a whole factor with each dot repeated (nearest), then by what is
// left with linear filtering. At a whole scale the second step does nothing, and
// the dots stay sharp; past it only the dots' edges blend.
enum class FrameAspect {
    square,      // the VGA's dots as square pixels: 720x400, 1.8:1
    fourByThree, // the VGA's monitor: each dot about 1.35 times as tall as wide
};

struct FramePlacement {
    int x = 0; // the screen's top left corner in the window, in the window's pixels
    int y = 0;
    int width = 0;
    int height = 0;
    int wholeScale = 1; // the nearest-neighbour step, before the linear one

    friend bool operator==(const FramePlacement&, const FramePlacement&) = default;
};

// Square: the largest whole scale that fits, centred; a window smaller than the
// screen at scale 1 shows it scaled down to fit, never cropped. 4:3: the largest
// 4:3 area that fits, centred, reached from the largest whole scale within it.
FramePlacement placeFrame(int windowWidthPx, int windowHeightPx, FrameAspect aspect);

// The window's size at the largest whole scale that fits the usable area, and at
// least at scale 1: 720x400 a step for square dots, 720x540 for 4:3.
struct WindowSize {
    int width = 0;
    int height = 0;
};
WindowSize openingWindowSize(int usableWidthPx, int usableHeightPx, FrameAspect aspect);
// The least window that shows the screen without scaling it down.
WindowSize leastWindowSize(FrameAspect aspect);
