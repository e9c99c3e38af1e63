// VIEWDRAW, VIEWREDRAW and THUMBDRAW: the sampled pixels at the draw positions, the read-back
// layouts, the bit counts of the targets and which bitmaps survive a call.
#include "bmp_fixtures.h"
#include "imaging/Sampling.h"
#include "imaging/Scaling.h"
#include "scale_fixture.h"

using namespace imaging_test;

namespace {

struct Size {
    int srcW, srcH, w, h;
};

platform::ColorRef bgrAt(const std::uint8_t* p) {
    return platform::ColorRef(p[2]) | platform::ColorRef(p[1]) << 8 |
           platform::ColorRef(p[0]) << 16;
}

} // namespace

TEST_F(DrawFixture, ScaledCopySamplesTheSource) {
    const Size cases[] = {
        {100, 50, 40, 20}, {3, 3, 7, 7}, {14, 5, 10, 5}, {64, 48, 64, 48}, {1, 1, 9, 4}};
    for (const Size& c : cases) {
        SCOPED_TRACE(testing::Message() << c.srcW << "x" << c.srcH << " -> " << c.w << "x" << c.h);
        loadPattern(c.srcW, c.srcH);
        target(c.w, c.h, 30, 40);
        st().Draw.SourceSlot = 3;
        st().Draw.DestSlot = 2;
        const std::size_t objects = gdi().objectCount();
        imaging::VIEWDRAW(*app);

        const float sx = imaging::scaleFactor(c.srcW, c.w), sy = imaging::scaleFactor(c.srcH, c.h);
        // A 24-bit source keeps its depth; the pixel buffer holds the scaled picture.
        const auto& dest = st().Slots.Description[2].bmiHeader;
        ASSERT_EQ(dest.biBitCount, 24);
        ASSERT_EQ(dest.biSizeImage, platform::dibRowBytes(24, c.w) * c.h);
        const std::size_t row = std::size_t(platform::dibRowBytes(24, c.w));
        for (int y = 0; y < c.h; ++y)
            for (int x = 0; x < c.w; ++x) {
                const platform::ColorRef want =
                    patternAt(imaging::sourcePosition(sx, x), imaging::sourcePosition(sy, y));
                ASSERT_EQ(windowPixel(30 + x, 40 + y), want) << x << "," << y;
                ASSERT_EQ(
                    bgrAt(st().Slots.PixelBuf.data() + row * std::size_t(c.h - 1 - y) + 3 * x),
                    want)
                    << x << "," << y;
            }
        // Nothing but the window's own drawing context outlives the call.
        EXPECT_EQ(gdi().objectCount(), objects);
        for (int s : {1, 2, 3})
            EXPECT_EQ(st().Slots.OffscreenBitmap[s], 0u);
    }
}

TEST_F(DrawFixture, EightBitSourceReadsBackAtSixteenBits) {
    // A grey 8-bit 100 x 50 picture; column x has the grey of 5-bit level x mod 32, which
    // 16 bits hold exactly.
    auto& info = st().Slots.Description[0];
    info.bmiHeader = {};
    info.bmiHeader.biWidth = 100;
    info.bmiHeader.biHeight = 50;
    info.bmiHeader.biBitCount = 8;
    for (int i = 0; i < 256; ++i)
        info.bmiColors[i] = {std::uint8_t(i), std::uint8_t(i), std::uint8_t(i), 0};
    for (int y = 0; y < 50; ++y)
        for (int x = 0; x < 100; ++x)
            st().Slots.PixelBuf.data()[y * 100 + x] = std::uint8_t((x % 32) << 3 | (x % 32) >> 2);
    target(40, 20, 0, 0);
    st().Draw.SourceSlot = 3;
    st().Draw.DestSlot = 2;
    imaging::VIEWDRAW(*app);
    EXPECT_FLOAT_EQ(st().Draw.ScaleX, 2.5f);
    const auto& dest = st().Slots.Description[2].bmiHeader;
    EXPECT_EQ(st().Slots.Description[1].bmiHeader.biBitCount, 16);
    EXPECT_EQ(dest.biBitCount, 16);
    EXPECT_EQ(dest.biSizeImage, 1600u);                                   // 80 bytes x 20 rows
    const std::uint8_t* p = st().Slots.PixelBuf.data() + 80 * 19 + 2 * 3; // top row, column 3
    EXPECT_EQ(std::uint16_t(p[0] | p[1] << 8), 7 << 10 | 7 << 5 | 7);     // source column 7
}

TEST_F(DrawFixture, ImageWindowKeepsItsBitmaps) {
    loadPattern(100, 60);
    target(50, 30, 5, 5);
    st().Draw.SourceSlot = 0;
    st().Draw.DestSlot = 5;
    st().Draw.NewImage = 1;
    std::vector<std::uint8_t> picture(st().Slots.PixelBuf.data(),
                                      st().Slots.PixelBuf.data() + 100 * 3 * 60);
    imaging::VIEWDRAW(*app);
    const platform::Handle source = st().Slots.OffscreenBitmap[0];
    ASSERT_NE(source, 0u);
    ASSERT_NE(st().Slots.OffscreenBitmap[5], 0u);
    EXPECT_EQ(st().Slots.OffscreenBitmap[1], 0u);
    // No read-back on a screen that is not 8-bit: the buffer still holds the picture.
    EXPECT_TRUE(std::equal(picture.begin(), picture.end(), st().Slots.PixelBuf.data()));

    // Zooming again reuses slot 0's bitmap; VIEWREDRAW keeps the last factors (2 here).
    st().Draw.NewImage = 0;
    target(25, 30, 5, 5);
    imaging::VIEWREDRAW(*app);
    EXPECT_EQ(st().Slots.OffscreenBitmap[0], source);
    for (int x = 0; x < 25; ++x)
        EXPECT_EQ(windowPixel(5 + x, 5), patternAt(2 * x, 0)) << x;

    const std::size_t objects = gdi().objectCount();
    imaging::releaseSlotBitmap(*app, 0);
    imaging::releaseSlotBitmap(*app, 5);
    EXPECT_EQ(gdi().objectCount(), objects - 4);
}

// A zoom of several megapixels is sampled in row bands on several threads: every row of slot 5
// holds the rows and columns the factors pick, the last band included.
TEST_F(DrawFixture, LargeZoomSamplesEveryRow) {
    loadPattern(1200, 900);
    target(2400, 1801, 0, 0);
    st().Draw.SourceSlot = 0;
    st().Draw.DestSlot = 5;
    st().Draw.NewImage = 1;
    imaging::VIEWDRAW(*app);
    const platform::Surface* shown = slotSurface(5);
    ASSERT_NE(shown, nullptr);
    const float sx = imaging::scaleFactor(1200, 2400), sy = imaging::scaleFactor(900, 1801);
    for (int y = 0; y < 1801; ++y)
        for (int x = 0; x < 2400; x += 7)
            ASSERT_EQ(surfacePixel(*shown, x, y),
                      patternAt(imaging::sourcePosition(sx, x), imaging::sourcePosition(sy, y)))
                << x << "," << y;
    imaging::releaseSlotBitmap(*app, 0);
    imaging::releaseSlotBitmap(*app, 5);
}

TEST_F(DrawFixture, TargetBitCounts) {
    // An 8-bit picture: four colours in a 4 x 1 strip.
    auto& info = st().Slots.Description[0];
    info.bmiHeader = {};
    info.bmiHeader.biWidth = 4;
    info.bmiHeader.biHeight = 1;
    info.bmiHeader.biBitCount = 8;
    const platform::RgbQuad colours[4] = {
        {0, 0, 255, 0}, {0, 255, 0, 0}, {255, 0, 0, 0}, {9, 9, 9, 0}};
    std::copy(colours, colours + 4, info.bmiColors);
    const std::uint8_t indexes[4] = {0, 1, 2, 3};
    std::memcpy(st().Slots.PixelBuf.data(), indexes, 4);
    st().Draw.SourceSlot = 3;
    st().Draw.DestSlot = 2;
    target(8, 1, 0, 0);

    imaging::VIEWDRAW(*app);
    EXPECT_EQ(st().Slots.Description[1].bmiHeader.biBitCount, 16);
    EXPECT_EQ(st().Slots.Description[2].bmiHeader.biBitCount, 16);

    std::memcpy(st().Slots.PixelBuf.data(), indexes, 4);
    st().Load.ColourReduction = 1;
    imaging::VIEWDRAW(*app);
    const auto& dest = st().Slots.Description[2];
    EXPECT_EQ(dest.bmiHeader.biBitCount, 8);
    EXPECT_EQ(dest.bmiHeader.biSizeImage, 8u);
    const std::uint8_t* p = st().Slots.PixelBuf.data();
    EXPECT_EQ(std::vector<int>(p, p + 8), (std::vector<int>{0, 0, 1, 1, 2, 2, 3, 3}));
}

TEST_F(DrawFixture, EightBitScreenReadsBackForTheImageWindow) {
    useScreenDepth(8);
    loadPattern(20, 10);
    target(10, 5, 0, 0);
    st().Draw.SourceSlot = 0;
    st().Draw.DestSlot = 5;
    st().Draw.NewImage = 1;
    imaging::VIEWDRAW(*app);
    const std::size_t row = std::size_t(platform::dibRowBytes(24, 10));
    const std::uint8_t* top = st().Slots.PixelBuf.data() + row * 4; // rows are bottom-up
    EXPECT_EQ(bgrAt(top + 3), patternAt(2, 0));
    imaging::releaseSlotBitmap(*app, 0);
    imaging::releaseSlotBitmap(*app, 5);
}

TEST_F(DrawFixture, ClipboardCopyLeavesNoBitmap) {
    loadPattern(64, 48);
    target(20, 10, 0, 0);
    st().Draw.SourceSlot = 3;
    st().Draw.DestSlot = 0;
    const std::size_t objects = gdi().objectCount();
    imaging::VIEWREDRAW(*app);
    EXPECT_EQ(st().Slots.OffscreenBitmap[3], 0u);
    EXPECT_EQ(st().Slots.MemoryDC[3], 0u);
    EXPECT_EQ(gdi().objectCount(), objects);
}

TEST_F(DrawFixture, LoadViewScalesACopyOfAFile) {
    ScratchFolder dir;
    st().Draw.SourceSlot = 3;
    st().Draw.DestSlot = 2;
    target(2, 2, 0, 0);
    st().Load.SourceFileName = dir.write("a.txt", makeBmp(plainSpec(4, 4, 24)));
    imaging::LOADVIEW(*app);
    EXPECT_EQ(st().Load.LoadFailed, 1);
    EXPECT_EQ(st().Slots.Description[2].bmiHeader.biWidth, 0); // nothing drawn

    const BmpSpec picture = plainSpec(4, 4, 24);
    st().Load.SourceFileName = dir.write("a.bmp", makeBmp(picture));
    imaging::LOADVIEW(*app);
    ASSERT_EQ(st().Load.LoadFailed, 0);
    EXPECT_EQ(st().Slots.Description[2].bmiHeader.biWidth, 2);
    // Top-left target pixel = source (0, 0), the first pixel of the file's top row (row 3).
    const std::uint8_t* top = st().Slots.PixelBuf.data() + 8; // second of two 8-byte rows
    EXPECT_TRUE(std::equal(top, top + 3, picture.pixels.begin() + 3 * 12));
}
