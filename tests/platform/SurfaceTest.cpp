/*
 * Checks that resizing a Surface keeps the overlapping pixels and that colours convert between
 * 0x00BBGGRR and 0xFFRRGGBB.
 */
#include "platform/Surface.h"

#include <gtest/gtest.h>

using namespace platform;

TEST(Surface, ResizeKeepsWhatFitsAndFillsTheRest) {
    Surface s(3, 2, 0xFF000000u);
    // Each pixel holds y * 16 + x, so 0x11 can only come from (1, 1).
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x)
            s.set(x, y, Pixel(0xFF000000u | (y * 16 + x)));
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

TEST(Surface, ColourConversionsRoundTrip) {
    EXPECT_EQ(pixelFromColorRef(0x00FF0000u), 0xFF0000FFu); // blue
    EXPECT_EQ(colorRefFromPixel(pixelFromRgb(0x12, 0x34, 0x56)), 0x00563412u);
}
