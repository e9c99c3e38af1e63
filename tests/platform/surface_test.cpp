/*
 * Checks that a pixel surface keeps its contents at the right coordinates when its size changes,
 * and that colours convert between pixel and COLORREF order.
 */
#include "platform/Surface.h"

#include <algorithm>
#include <gtest/gtest.h>

using namespace platform;

TEST(Surface, ResizeKeepsWhatFitsAndFillsTheRest) {
    Surface s(3, 2, 0xFF000000u);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x)
            s.set(x, y, Pixel(0xFF000000u | (y * 16 + x)));
    // Width shrinks and height grows, so the row stride changes: (1, 1) moves from index 4 to 3
    // and must still hold 0x11.
    s.resize(2, 3, 0xFFFFFFFFu);
    ASSERT_EQ(s.pixels.size(), 6u);
    EXPECT_EQ(s.at(0, 0), 0xFF000000u);
    EXPECT_EQ(s.at(1, 0), 0xFF000001u);
    EXPECT_EQ(s.at(1, 1), 0xFF000011u);
    EXPECT_EQ(s.at(0, 2), 0xFFFFFFFFu);
    s.resize(-4, 5);
    EXPECT_EQ(s.width, 0);
    EXPECT_TRUE(s.pixels.empty());
}

// Large surfaces are resized and filled in row bands: no row may be lost or left unfilled.
TEST(Surface, LargeResizeAndFillCoverEveryRow) {
    Surface s(1500, 1400);
    // x stays below 2048, so y << 11 | x differs for each pixel and a misplaced row shows up.
    for (int y = 0; y < s.height; ++y)
        for (int x = 0; x < s.width; ++x)
            s.set(x, y, 0xFF000000u | Pixel(y << 11 | x));
    s.resize(1600, 1500, 0xFFFFFFFFu);
    for (int y = 0; y < s.height; ++y)
        for (int x = 0; x < s.width; ++x)
            ASSERT_EQ(s.at(x, y),
                      x < 1500 && y < 1400 ? 0xFF000000u | Pixel(y << 11 | x) : 0xFFFFFFFFu)
                << x << "," << y;
    s.fill(0xFF123456u);
    EXPECT_TRUE(
        std::all_of(s.pixels.begin(), s.pixels.end(), [](Pixel p) { return p == 0xFF123456u; }));
}

// A COLORREF holds blue in the high byte and red in the low one, the reverse of a pixel.
TEST(Surface, ColourConversionsRoundTrip) {
    EXPECT_EQ(pixelFromColorRef(0x00FF0000u), 0xFF0000FFu); // blue
    EXPECT_EQ(colorRefFromPixel(pixelFromRgb(0x12, 0x34, 0x56)), 0x00563412u);
}
