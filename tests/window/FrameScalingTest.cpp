// Where the screen goes in the window and how its dots are scaled there: the
// placement for each shape and size, and the pixels of the two steps.
#include "FramePlacement.h"
#include "FrameScaler.h"
#include "TextFrame.h"
#include "VgaPalette.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace {

// A pixel's place in a picture of that width, row by row.
std::size_t pixelAt(int x, int y, int width)
{
    // Both factors are widened before the multiplication. Neither x nor y may be negative, as the
    // cast would turn it into a huge index. With a width of 720, x 5 in row 2 is 2 * 720 + 5 =
    // 1445.
    return static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x);
}

// The expected placement lists left, top, width, height and the whole scale, which stays 1 when
// the screen is shrunk.
struct PlacementCase {
    int windowWidth;
    int windowHeight;
    FrameAspect aspect;
    FramePlacement expected;
};

// GoogleTest finds this by the type's namespace, so it must stay beside PlacementCase. Without it
// a failing case would be printed as raw bytes.
void PrintTo(const PlacementCase& each, std::ostream* out)
{
    *out << each.windowWidth << "x" << each.windowHeight << (each.aspect == FrameAspect::square ? " square" : " 4:3");
}

class Placement : public testing::TestWithParam<PlacementCase> {};

TEST_P(Placement, IsTheLargestThatFitsCentredAndNeverCropped)
{
    const PlacementCase& each = GetParam();
    EXPECT_EQ(placeFrame(each.windowWidth, each.windowHeight, each.aspect), each.expected);
}

// Square dots grow by whole steps only. For 1600x900, 1600 / 720 and 900 / 400 both allow 2, which
// gives 1440x800 with borders of 80 and 50. At 1439 wide, one pixel short of 1440, the scale falls
// to 1, and the odd 719 pixels left over put 359 on the left. Below scale 1 the tighter side
// decides: 300 / 400 makes 600x300 a screen of 540x300.
INSTANTIATE_TEST_SUITE_P(
    Square, Placement,
    testing::Values(PlacementCase{720, 400, FrameAspect::square, {0, 0, 720, 400, 1}},
                    PlacementCase{1600, 900, FrameAspect::square, {80, 50, 1440, 800, 2}},
                    PlacementCase{1439, 900, FrameAspect::square, {359, 250, 720, 400, 1}},
                    PlacementCase{2200, 1250, FrameAspect::square, {20, 25, 2160, 1200, 3}},
                    // Below scale 1: scaled down to fit, whole.
                    PlacementCase{600, 300, FrameAspect::square, {30, 0, 540, 300, 1}},
                    PlacementCase{360, 400, FrameAspect::square, {0, 100, 360, 200, 1}}));

// Here the size is not held to whole steps; it fills the tighter side of the window. 1600x1600
// gives 1600 * 3 / 4 = 1200 lines, 200 from the top, and the last number is the whole step that
// fits first: 1600 / 720 gives 2.
INSTANTIATE_TEST_SUITE_P(
    FourByThree, Placement,
    testing::Values(PlacementCase{720, 540, FrameAspect::fourByThree, {0, 0, 720, 540, 1}},
                    PlacementCase{1440, 1080, FrameAspect::fourByThree, {0, 0, 1440, 1080, 2}},
                    // Height-bound: 1200x900, from scale 1 (1200 is under 1440).
                    PlacementCase{1600, 900, FrameAspect::fourByThree, {200, 0, 1200, 900, 1}},
                    // Width-bound.
                    PlacementCase{1600, 1600, FrameAspect::fourByThree, {0, 200, 1600, 1200, 2}},
                    PlacementCase{640, 480, FrameAspect::fourByThree, {0, 0, 640, 480, 1}}));

TEST(WindowSizes, OpenAtTheLargestWholeScaleOfTheShapeThatFits)
{
    struct Case {
        int usableWidth;
        int usableHeight;
        FrameAspect aspect;
        int width;
        int height;
    };
    // Opening sizes are whole multiples in both shapes. In 1920x1040 twice 720x400 fits, but twice
    // 720x540 needs 1080 lines, so 4:3 opens at 1. In 3840x2100 the square goes to 5 and 4:3 to 3,
    // as 4 would need 2160 lines. In 800x480 not even 540 lines fit, and the size is still that of
    // scale 1.
    for (const Case each : {Case{1920, 1040, FrameAspect::square, 1440, 800},
                            Case{1920, 1040, FrameAspect::fourByThree, 720, 540},
                            Case{3840, 2100, FrameAspect::square, 3600, 2000},
                            Case{3840, 2100, FrameAspect::fourByThree, 2160, 1620},
                            Case{800, 480, FrameAspect::fourByThree, 720, 540}}) {
        const WindowSize size = openingWindowSize(each.usableWidth, each.usableHeight, each.aspect);
        EXPECT_EQ(size.width, each.width) << each.usableWidth << "x" << each.usableHeight;
        EXPECT_EQ(size.height, each.height) << each.usableWidth << "x" << each.usableHeight;
    }
    // The least size is scale 1: 400 lines as they are, or stretched by 1.35 to 540.
    EXPECT_EQ(leastWindowSize(FrameAspect::square).height, 400);
    EXPECT_EQ(leastWindowSize(FrameAspect::fourByThree).height, 540);
}

// A frame of the palette's colours that changes at every dot, across and down.
std::vector<std::uint32_t> checkedFrame()
{
    std::vector<std::uint32_t> frame(static_cast<std::size_t>(frameWidthPx * frameHeightPx));
    for (int y = 0; y < frameHeightPx; ++y) {
        for (int x = 0; x < frameWidthPx; ++x) {
            // 7 and 3 are not multiples of 16, so a neighbour across or down has another colour
            // number: dots (0,0), (1,0), (0,1) and (1,1) get 0, 7, 3 and 10. A row or column drawn
            // one dot off therefore shows.
            frame[pixelAt(x, y, frameWidthPx)] =
                vgaColoursArgb[static_cast<std::size_t>((x * 7 + y * 3) % 16)];
        }
    }
    return frame;
}

std::vector<std::uint32_t> drawn(const FrameScaler& scaler, const std::vector<std::uint32_t>& frame)
{
    // The window starts at 0, not at opaque black, so a border pixel that draw leaves alone fails
    // the comparison with 0xFF000000.
    std::vector<std::uint32_t> window(static_cast<std::size_t>(scaler.windowWidth() * scaler.windowHeight()), 0);
    scaler.draw(frame, {0, 0, scaler.windowWidth(), scaler.windowHeight()}, window);
    return window;
}

// Tells a blended pixel from a whole one: checkedFrame uses palette colours only, so anything else
// in the window was mixed.
bool inPalette(std::uint32_t colour)
{
    return std::find(vgaColoursArgb.begin(), vgaColoursArgb.end(), colour) != vgaColoursArgb.end();
}

TEST(FrameScaler, AtAWholeScaleEachDotIsRepeatedAndTheBordersAreBlack)
{
    const FrameScaler scaler(1600, 900, placeFrame(1600, 900, FrameAspect::square));
    const std::vector<std::uint32_t> frame = checkedFrame();
    const std::vector<std::uint32_t> window = drawn(scaler, frame);
    for (int y = 0; y < 900; ++y) {
        for (int x = 0; x < 1600; ++x) {
            // The placement is {80, 50, 1440, 800}, so the screen ends before column 1520 and row
            // 850. Halving the offset gives the dot: columns 80 and 81 both show dot 0, and 1519
            // shows 719.
            const bool onScreen = x >= 80 && x < 1520 && y >= 50 && y < 850;
            const std::uint32_t expected =
                onScreen ? frame[pixelAt((x - 80) / 2, (y - 50) / 2, frameWidthPx)] : 0xFF000000;
            // ASSERT stops at the first wrong pixel; a shifted picture would otherwise report a
            // large part of 1,440,000.
            ASSERT_EQ(window[static_cast<std::size_t>(y * 1600 + x)], expected) << x << "," << y;
        }
    }
}

// 1440x1080: twice across exactly, and 800 lines to 1080 down. Every dot row
// shows in a row of its own colours alone; only where two dot rows meet do one
// or two rows (the 1.35 left after the whole step) blend them, and no column
// ever blends.
TEST(FrameScaler, PastTheWholeScaleOnlyTheRowsWhereDotsMeetBlend)
{
    const FrameScaler scaler(1440, 1080, placeFrame(1440, 1080, FrameAspect::fourByThree));
    const std::vector<std::uint32_t> frame = checkedFrame();
    const std::vector<std::uint32_t> window = drawn(scaler, frame);
    // Counts the blended rows since the last whole one. Each dot row has 1080 / 400 = 2.7 window
    // rows on average.
    int blendedRun = 0;
    int previousWholeRow = -1; // the dot row the last unblended window row showed
    for (int y = 0; y < 1080; ++y) {
        const std::uint32_t* line = window.data() + static_cast<std::size_t>(y) * 1440;
        // A single colour from outside the palette makes the whole row count as blended.
        if (!std::all_of(line, line + 1440, inPalette)) {
            ++blendedRun;
            EXPECT_LE(blendedRun, 2) << "row " << y;
            // Still -1 here would mean that the window begins with a blend, before dot row 0 has
            // shown by itself.
            EXPECT_GE(previousWholeRow, 0) << "row " << y;
            continue;
        }
        const int dotRow = scaler.frameRowAt(y);
        for (int x = 0; x < 1440; ++x) {
            ASSERT_EQ(line[x], frame[static_cast<std::size_t>(dotRow * frameWidthPx + x / 2)]) << x << "," << y;
        }
        if (dotRow != previousWholeRow) {
            // Starting from -1, each new dot row must be the very next one, so none can show only
            // inside a blend. The check after the loop then proves that all 400 appeared.
            EXPECT_EQ(dotRow, previousWholeRow + 1) << "row " << y << ": a dot row shows nowhere by itself";
        } else {
            EXPECT_EQ(blendedRun, 0) << "row " << y << ": a blend inside a dot row";
        }
        // Reset only after the checks above, which need to know whether blended rows came just
        // before this one.
        blendedRun = 0;
        previousWholeRow = dotRow;
    }
    EXPECT_EQ(previousWholeRow, frameHeightPx - 1);
}

// Below scale 1 the whole frame is there, from its first dot to its last.
TEST(FrameScaler, ScaledDownNothingIsCropped)
{
    const FrameScaler scaler(600, 300, placeFrame(600, 300, FrameAspect::square));
    const FramePlacement& placed = scaler.placement();
    EXPECT_EQ(scaler.frameColumnAt(placed.x), 0);
    EXPECT_EQ(scaler.frameRowAt(placed.y), 0);
    // The screen is 540 pixels wide for 720 dots, so the last pixel spans 4/3 of a dot and may
    // answer with column 718 or 719. The rows shrink by the same factor.
    EXPECT_GE(scaler.frameColumnAt(placed.x + placed.width - 1), frameWidthPx - 2);
    EXPECT_GE(scaler.frameRowAt(placed.y + placed.height - 1), frameHeightPx - 2);
    // Areas end before x1 and y1, so the whole frame must map to exactly the placed rectangle,
    // with no border in it.
    const FrameScaler::Area all = scaler.showing({0, 0, frameWidthPx, frameHeightPx});
    EXPECT_EQ(all.x0, placed.x);
    EXPECT_EQ(all.y0, placed.y);
    EXPECT_EQ(all.x1, placed.x + placed.width);
    EXPECT_EQ(all.y1, placed.y + placed.height);
}

// A change of some dots changes the window only inside the area said to show
// them, which is what the window redraws and sends on.
TEST(FrameScaler, TheAreaShowingSomeDotsHoldsEveryPixelTheyChange)
{
    // One screen stretched to 1200x900, one at scale 1 and one shrunk, so the area is tried with
    // each way of scaling.
    for (const FramePlacement placed : {placeFrame(1600, 900, FrameAspect::fourByThree),
                                        placeFrame(1000, 500, FrameAspect::square),
                                        placeFrame(500, 300, FrameAspect::square)}) {
        // The window is rebuilt from the placement with equal borders on both sides, so it can be
        // a pixel smaller than the size asked for where the leftover was odd.
        const FrameScaler scaler(placed.x * 2 + placed.width, placed.y * 2 + placed.height, placed);
        const std::vector<std::uint32_t> before = checkedFrame();
        std::vector<std::uint32_t> after = before;
        // A text cell is 9 by 16 dots, so this one covers columns 180 to 188 and rows 112 to 127.
        const FrameScaler::Area cell{9 * 20, 16 * 7, 9 * 21, 16 * 8}; // row 8, column 21
        for (int y = cell.y0; y < cell.y1; ++y) {
            for (int x = cell.x0; x < cell.x1; ++x) {
                after[pixelAt(x, y, frameWidthPx)] = 0xFFFFFFFF;
            }
        }
        const std::vector<std::uint32_t> was = drawn(scaler, before);
        const std::vector<std::uint32_t> is = drawn(scaler, after);
        const FrameScaler::Area area = scaler.showing(cell);
        int changed = 0;
        for (int y = 0; y < scaler.windowHeight(); ++y) {
            for (int x = 0; x < scaler.windowWidth(); ++x) {
                const std::size_t at = pixelAt(x, y, scaler.windowWidth());
                if (was[at] != is[at]) {
                    ++changed;
                    ASSERT_TRUE(x >= area.x0 && x < area.x1 && y >= area.y0 && y < area.y1)
                        << x << "," << y << " in a " << placed.width << "x" << placed.height << " screen";
                }
            }
        }
        // If nothing had changed, the check in the loop would have passed without testing a pixel.
        EXPECT_GT(changed, 0);
        // An area as large as the window would pass the loop too, so it is held to one cell and
        // two pixels more each way: at 1200x900, 17 * 38 = 646 pixels.
        EXPECT_LE((area.x1 - area.x0) * (area.y1 - area.y0), (placed.width / 80 + 2) * (placed.height / 25 + 2));
    }
}

} // namespace
