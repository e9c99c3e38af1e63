// PAGEBUFFER, THUMBDRAW and THUMBBLIT into the page buffer, and PAGECAPTURE.
#include "bmp_fixtures.h"
#include "imaging/BmpFile.h"
#include "imaging/PageBuffer.h"
#include "imaging/Sampling.h"
#include "imaging/Scaling.h"
#include "scale_fixture.h"

using namespace imaging_test;

namespace {

// Page background of the default view, as a ColorRef with red in the low byte: red 0x65, green
// 0x79, blue 0xD8.
constexpr platform::ColorRef Back = 0xD87965;

} // namespace

TEST_F(DrawFixture, PageBufferOfTheDefaultArea) {
    app->thumbs.PageWidth = 770;
    app->thumbs.PageHeight = 480;
    app->thumbs.MarginX = 12;
    app->thumbs.MarginY = 34;
    imaging::PAGEBUFFER(*app);
    const auto& h = st().Slots.Description[2].bmiHeader;
    EXPECT_EQ(h.biBitCount, 16);
    // 770 pixels of 2 bytes make 1540, already a multiple of 4, so the row has no padding; 480
    // such rows give the 739,200 bytes checked next.
    EXPECT_EQ(platform::dibRowBytes(h.biBitCount, h.biWidth), 1540);
    EXPECT_EQ(h.biSizeImage, 739'200u);
    EXPECT_EQ(st().Slots.PixelString[2].size(), 739'200u);
    EXPECT_NE(app->core.WindowDC[imaging::PageDcEntry], 0);
    const platform::Surface* page = slotSurface(2);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(surfacePixel(*page, 769, 479), Back);
    // The page lands in the window at the margins, so its corners are at (12, 34) and (781, 513),
    // and column 11 must not take the page colour.
    EXPECT_EQ(windowPixel(12, 34), Back);
    EXPECT_EQ(windowPixel(12 + 769, 34 + 479), Back);
    EXPECT_NE(windowPixel(11, 34), Back);
    imaging::releasePageBuffer(*app);
    EXPECT_EQ(app->core.WindowDC[imaging::PageDcEntry], 0);
}

TEST_F(DrawFixture, InformationViewPageIsNotShown) {
    app->thumbs.ViewMode = 1;
    app->thumbs.PageWidth = 100;
    app->thumbs.PageHeight = 50;
    // With ViewMode 1 the page is filled with this colour instead of Back; the window must not
    // show it, since only the slot 2 bitmap is painted.
    app->core.InfoBackColour = 0x123456;
    imaging::PAGEBUFFER(*app);
    EXPECT_EQ(surfacePixel(*slotSurface(2), 0, 0), 0x123456u);
    EXPECT_NE(windowPixel(0, 0), 0x123456u);
    imaging::releasePageBuffer(*app);
}

TEST_F(DrawFixture, ThumbnailGoesToPageAndWindow) {
    app->thumbs.PageWidth = 300;
    app->thumbs.PageHeight = 200;
    app->thumbs.MarginX = 10;
    app->thumbs.MarginY = 20;
    imaging::PAGEBUFFER(*app);
    // Entry 7 starts with null handles, so the checks at the end prove that THUMBDRAW leaves none
    // of its own there.
    app->folders.ImageList[7] = {};
    st().Load.CurrentEntry = 7;
    st().Draw.PageX = 10;
    st().Draw.PageY = 20;
    loadPattern(60, 45);
    target(40, 30, 50, 60);
    // Counted after PAGEBUFFER, so the page's own objects belong to the baseline and only what
    // THUMBDRAW leaves behind would change the number.
    const std::size_t objects = gdi().objectCount();
    imaging::THUMBDRAW(*app);

    // Both factors are 1.5, so target column 3 samples source column 4 (4.5 cut down).
    const float sx = imaging::scaleFactor(60, 40), sy = imaging::scaleFactor(45, 30);
    const platform::Surface& page = *slotSurface(2);
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x) {
            const platform::ColorRef want =
                patternAt(imaging::sourcePosition(sx, x), imaging::sourcePosition(sy, y));
            // The page position is the draw position less PageX and PageY plus an inset of 6:
            // window (50, 60) becomes page (46, 46).
            ASSERT_EQ(surfacePixel(page, 50 - 10 + 6 + x, 60 - 20 + 6 + y), want) << x << "," << y;
            ASSERT_EQ(windowPixel(50 + x, 60 + y), want) << x << "," << y;
        }
    // Column 40 is the first one right of the thumbnail and must still show the background.
    EXPECT_EQ(surfacePixel(page, 50 - 10 + 6 + 40, 60 - 20 + 6), Back);
    EXPECT_EQ(app->folders.ImageList[7].bitmap, 0);
    EXPECT_EQ(app->folders.ImageList[7].memoryDC, 0);
    EXPECT_EQ(gdi().objectCount(), objects);
    imaging::releasePageBuffer(*app);
}

TEST_F(DrawFixture, CachedThumbnailIsBlitted) {
    ScratchFolder dir;
    app->thumbs.PageWidth = 200;
    app->thumbs.PageHeight = 200;
    imaging::PAGEBUFFER(*app);
    // A cached 4 x 2 thumbnail written and read back as the cache does.
    loadPattern(4, 2);
    // loadPattern describes only slot 0, while the write and the read below both name slot 1, so
    // the description has to be there first.
    st().Slots.Description[1] = st().Slots.Description[0];
    imaging::BMPWRITE(st(), dir.path("cache.bmp"), 1);
    ASSERT_TRUE(imaging::BMPREADSTR(st(), dir.path("cache.bmp"), 1));
    // The target has the thumbnail's own size, so pixels arrive unscaled; with the inset of 6,
    // (20, 30) becomes page position (26, 36).
    target(4, 2, 20, 30);
    imaging::THUMBBLIT(*app);
    const platform::Surface& page = *slotSurface(2);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(surfacePixel(page, 26 + x, 36 + y), patternAt(x, y));
    EXPECT_EQ(st().Slots.OffscreenBitmap[1], 0u);
    imaging::releasePageBuffer(*app);
}

TEST_F(DrawFixture, CaptureStartsNinetySixPixelsIn) {
    platform::Surface& client = t.tk.surface(window);
    // The painted strip is 300 pixels wide so that it covers the captured columns 96 to 145.
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 300; ++x)
            client.set(x, y, platform::pixelFromColorRef(patternAt(x, y)));
    app->thumbs.CaptureWidth = 50;
    app->thumbs.CaptureHeight = 30;
    const std::size_t objects = gdi().objectCount();
    imaging::PAGECAPTURE(*app);

    const auto& h = st().Slots.Description[4].bmiHeader;
    EXPECT_EQ(h.biBitCount, 32);
    EXPECT_EQ(h.biSizeImage, 50u * 4 * 30);
    const auto& px = st().Slots.PixelString[4];
    ASSERT_EQ(px.size(), h.biSizeImage);
    for (int y : {0, 29})
        for (int x : {0, 49}) {
            // The captured rows are bottom-up and 50 x 4 = 200 bytes long, so the top row, y = 0,
            // starts at byte 29 x 200 = 5800.
            const std::uint8_t* p = px.data() + (29 - y) * 200 + 4 * x;
            // Bytes lie in memory as blue, green, red, whereas a ColorRef has red lowest.
            const platform::ColorRef got = p[2] | p[1] << 8 | p[0] << 16;
            EXPECT_EQ(got, patternAt(96 + x, y)) << x << "," << y;
        }
    EXPECT_EQ(st().Slots.OffscreenBitmap[4], 0u);
    EXPECT_EQ(gdi().objectCount(), objects);
}

TEST_F(DrawFixture, EightBitCaptureCarriesTheSystemPalette) {
    useScreenDepth(8);
    std::vector<platform::PaletteEntry> system(256);
    // Red and green run in opposite directions, so entry 200 is (200, 55, 3) and a swapped channel
    // would show.
    for (int i = 0; i < 256; ++i)
        system[i] = {std::uint8_t(i), std::uint8_t(255 - i), 3, 0};
    gdi().setSystemPalette(system);
    app->thumbs.CaptureWidth = 8;
    app->thumbs.CaptureHeight = 2;
    imaging::PAGECAPTURE(*app);
    const auto& info = st().Slots.Description[4];
    EXPECT_EQ(info.bmiHeader.biBitCount, 8);
    EXPECT_EQ(info.bmiColors[200].rgbRed, 200);
    EXPECT_EQ(info.bmiColors[200].rgbGreen, 55);
    EXPECT_EQ(info.bmiColors[200].rgbBlue, 3);
    EXPECT_EQ(st().Slots.SystemColourTable[200].peRed, 200);
    // One byte per pixel: 8 bytes a row, with no padding, times 2 rows.
    EXPECT_EQ(st().Slots.PixelString[4].size(), 16u);
}
