/*
 * Checks the Gdi object model in memory: handles to bitmaps, pens, brushes and palettes are
 * selected into drawing contexts, drawn through them, and the result is read from the bitmap's
 * surface. Surfaces count rows from the top, while the device-independent bitmaps here store the
 * bottom row first, so many expected values turn on that flip. Small canvases allow exact pixel
 * checks; the last two tests use pictures above two megapixels to reach the banded copy and the
 * reuse of pixel blocks. Objects are put back or deleted at the end of each test, and one test
 * checks this by object count.
 */
#include "platform/Gdi.h"

#include "platform/DibPixels.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <vector>

using namespace platform;

namespace {

// A Pixel holds 0xFF in its top byte, then red, green and blue. Colour references for pens and
// brushes run the other way, with red lowest: 0x000000FF draws 0xFFFF0000.
constexpr Pixel White = 0xFFFFFFFFu;
constexpr Pixel Black = 0xFF000000u;

// A memory DC holding a bitmap whose pixel (x, y) is 0xFF00yyxx (plus base).
struct Canvas {
    // Held by reference, so the Gdi has to outlive the Canvas. The tests declare the Gdi first,
    // and locals are destroyed in reverse order.
    Gdi& gdi;
    Handle bitmap = 0, dc = 0, old = 0;
    // A base of 0 selects the coordinate pattern, where pixel (3, 2) is 0xFF000203; any other base
    // fills the whole bitmap with that value.
    Canvas(Gdi& g, int w, int h, Pixel base = 0) : gdi(g) {
        Surface s(w, h);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                s.set(x, y, base ? base : 0xFF000000u | Pixel(y << 8 | x));
        bitmap = gdi.adoptBitmap(std::move(s));
        dc = gdi.createCompatibleDC(0);
        old = gdi.selectObject(dc, bitmap);
    }
    ~Canvas() {
        // Undoes the constructor in reverse: the earlier bitmap goes back first, so that this one
        // is no longer selected when it is deleted.
        gdi.selectObject(dc, old);
        gdi.deleteDC(dc);
        gdi.deleteObject(bitmap);
    }
    Surface& s() { return *gdi.bitmapSurface(bitmap); }
};

TEST(Gdi, BitBltIsClippedToBothSurfaces) {
    Gdi gdi;
    Canvas src(gdi, 4, 4), dst(gdi, 5, 5, White);
    // Destination starts left of and runs below the target; the source runs off its right.
    ASSERT_TRUE(gdi.bitBlt(dst.dc, -1, 3, 4, 4, src.dc, 1, 0, SRCCOPY));
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 5; ++x) {
            const bool covered = x <= 1 && y >= 3; // source columns 2..3 land on 0..1
            // Rows 3 and 4 take source rows 0 and 1. Destination (1, 4) thus shows source (3, 1),
            // which is 0xFF000103.
            const Pixel want = covered ? 0xFF000000u | Pixel((y - 3) << 8 | (x + 2)) : White;
            EXPECT_EQ(dst.s().at(x, y), want) << x << "," << y;
        }
    // A source corner before the origin moves the destination corner with it.
    dst.s().fill(White);
    gdi.bitBlt(dst.dc, 0, 0, 3, 3, src.dc, -2, -1, SRCCOPY);
    // Source (0, 0) lands on (2, 1), so of the 3 by 3 request just column 2 in rows 1 and 2 is
    // drawn.
    EXPECT_EQ(dst.s().at(2, 1), 0xFF000000u);
    EXPECT_EQ(dst.s().at(1, 1), White);
    EXPECT_EQ(dst.s().at(2, 0), White);
}

TEST(Gdi, OverlappingBlitWithinOneSurface) {
    Gdi gdi;
    Canvas c(gdi, 4, 1);
    // The row 0, 1, 2, 3 has to become 0, 0, 1, 2. Copying in place from left to right would read
    // pixels already overwritten and give 0, 0, 0, 0.
    gdi.bitBlt(c.dc, 1, 0, 3, 1, c.dc, 0, 0, SRCCOPY);
    EXPECT_EQ(c.s().pixels, (std::vector<Pixel>{Black, Black, Black | 1, Black | 2}));
}

TEST(Gdi, RasterOperations) {
    Gdi gdi;
    // The red and green bytes together contain all four pairings of a source bit with a
    // destination bit, so a wrong truth table cannot pass. SRCINVERT, for example, gives
    // 0xFF0FF03C, with the top byte held at 0xFF.
    const Pixel d0 = 0xFF0F0F0Fu, s0 = 0xFF00FF33u;
    const Handle brush = gdi.createSolidBrush(0x00123456);
    struct Case {
        std::uint32_t rop;
        Pixel want;
    } const cases[] = {
        {SRCCOPY, s0},
        {SRCINVERT, 0xFF000000u | ((s0 ^ d0) & 0xFFFFFF)},
        {SRCAND, s0 & d0},
        {SRCPAINT, s0 | d0},
        {NOTSRCCOPY, 0xFF000000u | (~s0 & 0xFFFFFF)},
        {DSTINVERT, 0xFF000000u | (~d0 & 0xFFFFFF)},
        {MERGEPAINT, 0xFF000000u | ((~s0 | d0) & 0xFFFFFF)},
        {SRCERASE, 0xFF000000u | ((s0 & ~d0) & 0xFFFFFF)},
        {PATCOPY, pixelFromColorRef(0x00123456)},
        {PATINVERT, 0xFF000000u | ((pixelFromColorRef(0x00123456) ^ d0) & 0xFFFFFF)},
        {BLACKNESS, Black},
        {WHITENESS, White},
    };
    for (const Case& c : cases) {
        // Fresh canvases for each case, since the blit changes the destination. They are gone
        // before the brush is deleted after the loop.
        Canvas src(gdi, 1, 1, s0), dst(gdi, 1, 1, d0);
        gdi.selectObject(dst.dc, brush);
        gdi.bitBlt(dst.dc, 0, 0, 1, 1, src.dc, 0, 0, c.rop);
        EXPECT_EQ(dst.s().at(0, 0), c.want) << std::hex << c.rop;
    }
    gdi.deleteObject(brush);
}

TEST(Gdi, ExclusiveOrDrawnTwiceRestoresTheSurface) {
    Gdi gdi;
    Canvas c(gdi, 20, 12), src(gdi, 6, 6, 0xFF808080u);
    const std::vector<Pixel> before = c.s().pixels;
    const Handle pen = gdi.createPen(PS_SOLID, 1, 0x0000FFFF);
    const Handle wide = gdi.createPen(PS_SOLID, 3, 0x00FF00FF);
    const Handle brush = gdi.createSolidBrush(0x000000FF);
    gdi.selectObject(c.dc, brush);
    // setROP2 returns the mode it replaces, so this also checks that a new context starts with
    // R2_COPYPEN.
    ASSERT_EQ(gdi.setROP2(c.dc, R2_XORPEN), R2_COPYPEN);
    // The path ends where it starts. As polyline leaves out its last point, (1, 1) is inverted
    // once in a pass and does not cancel itself.
    const Point path[] = {{1, 1}, {15, 1}, {15, 9}, {2, 11}, {1, 1}};
    for (int pass = 0; pass < 2; ++pass) {
        gdi.selectObject(c.dc, pen);
        gdi.rectangle(c.dc, 2, 2, 18, 10);
        gdi.polyline(c.dc, path);
        gdi.selectObject(c.dc, wide);
        gdi.moveToEx(c.dc, 0, 11);
        gdi.lineTo(c.dc, 19, 0);
        gdi.bitBlt(c.dc, 10, 5, 6, 6, src.dc, 0, 0, SRCINVERT);
        // Without this check, drawing that did nothing at all would pass the comparison after the
        // loop.
        if (pass == 0) {
            EXPECT_NE(c.s().pixels, before);
        }
    }
    EXPECT_EQ(c.s().pixels, before);
    gdi.setROP2(c.dc, R2_NOT);
    gdi.rectangle(c.dc, 0, 0, 20, 12);
    gdi.rectangle(c.dc, 0, 0, 20, 12);
    EXPECT_EQ(c.s().pixels, before);
    // Stock objects take over first, so none of the three handles is selected when it is deleted.
    gdi.selectObject(c.dc, gdi.getStockObject(BLACK_PEN));
    gdi.selectObject(c.dc, gdi.getStockObject(WHITE_BRUSH));
    for (Handle h : {pen, wide, brush})
        EXPECT_TRUE(gdi.deleteObject(h));
}

TEST(Gdi, PolylineLeavesItsLastPointOut) {
    Gdi gdi;
    Canvas c(gdi, 5, 5, White);
    const Handle pen = gdi.createPen(PS_SOLID, 1, 0);
    gdi.selectObject(c.dc, pen);
    const Point corner[] = {{0, 0}, {3, 0}, {3, 3}};
    ASSERT_TRUE(gdi.polyline(c.dc, corner));
    std::vector<Point> black;
    // Scanning by rows fixes the order of the points found, and the expected list is written in
    // that order.
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 5; ++x)
            if (c.s().at(x, y) == Black)
                black.push_back({x, y});
    // The corner (3, 0) is present because the second segment starts there; the end point (3, 3)
    // is missing.
    const std::vector<std::pair<int, int>> want = {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {3, 1}, {3, 2}};
    ASSERT_EQ(black.size(), want.size());
    for (std::size_t i = 0; i < want.size(); ++i) {
        EXPECT_EQ(black[i].x, want[i].first);
        EXPECT_EQ(black[i].y, want[i].second);
    }
    // A single point makes no segment, and the call reports failure.
    EXPECT_FALSE(gdi.polyline(c.dc, std::span<const Point>(corner, 1)));
    gdi.selectObject(c.dc, gdi.getStockObject(BLACK_PEN));
    gdi.deleteObject(pen);
}

TEST(Gdi, RectangleFramesWithThePenAndFillsWithTheBrush) {
    Gdi gdi;
    Canvas c(gdi, 6, 5, White);
    const Handle brush = gdi.createSolidBrush(0x000000FF); // red
    gdi.selectObject(c.dc, brush);
    // Right and bottom edges are exclusive: 1, 1, 5, 4 covers columns 1 to 4 and rows 1 to 3.
    gdi.rectangle(c.dc, 1, 1, 5, 4); // black frame from the stock pen
    EXPECT_EQ(c.s().at(1, 1), Black);
    EXPECT_EQ(c.s().at(4, 3), Black);
    EXPECT_EQ(c.s().at(2, 2), 0xFFFF0000u);
    EXPECT_EQ(c.s().at(5, 4), White);
    // Cleared to white so that the second rectangle is not judged by pixels of the first.
    gdi.fillRect(c.dc, Rect{0, 0, 6, 5}, gdi.getStockObject(WHITE_BRUSH));
    gdi.selectObject(c.dc, gdi.getStockObject(NULL_PEN));
    // Columns 1 to 3 and rows 1 to 2 are filled, which makes (3, 2) the last red pixel and leaves
    // (4, 2) white.
    gdi.rectangle(c.dc, 1, 1, 5, 4); // no frame: one pixel smaller
    EXPECT_EQ(c.s().at(1, 1), 0xFFFF0000u);
    EXPECT_EQ(c.s().at(3, 2), 0xFFFF0000u);
    EXPECT_EQ(c.s().at(4, 2), White);
    gdi.selectObject(c.dc, gdi.getStockObject(WHITE_BRUSH));
    gdi.deleteObject(brush);
}

TEST(Gdi, DeviceBitmapsFromAndBackToDescriptions) {
    Gdi gdi;
    BitmapInfo info{};
    info.bmiHeader.biWidth = 2;
    info.bmiHeader.biHeight = 2;
    info.bmiHeader.biBitCount = 24;
    // Two pixels of three bytes make 6, padded to a row of 8. Bytes are stored blue, green, red,
    // so 1, 2, 3 is red 3, green 2, blue 1.
    const std::vector<std::uint8_t> bits = {1, 2, 3, 4, 5, 6, 0, 0, 7, 8, 9, 10, 11, 12, 0, 0};
    const Handle bmp = gdi.createDIBitmap(0, info.bmiHeader, CBM_INIT, bits, info);
    ASSERT_NE(bmp, 0u);
    EXPECT_EQ(gdi.bitmapSurface(bmp)->at(0, 1), pixelFromRgb(3, 2, 1)); // scan 0 is the bottom

    BitmapInfo query{}; // the query form fills the header only
    const Handle dc = gdi.createCompatibleDC(0);
    EXPECT_EQ(gdi.getDIBits(dc, bmp, 0, 2, {}, query), 2);
    EXPECT_EQ(query.bmiHeader.biWidth, 2);
    EXPECT_EQ(query.bmiHeader.biBitCount, 32);
    // Two rows of two pixels at 4 bytes each: 16.
    EXPECT_EQ(query.bmiHeader.biSizeImage, 16u);

    std::vector<std::uint8_t> back(bits.size());
    EXPECT_EQ(gdi.getDIBits(dc, bmp, 0, 2, back, info), 2);
    EXPECT_EQ(back, bits);

    // Holds one scan only: white, black and two padding bytes.
    const std::vector<std::uint8_t> row = {0xFF, 0xFF, 0xFF, 0, 0, 0, 0, 0};
    EXPECT_EQ(gdi.setDIBits(dc, bmp, 1, 1, row, info), 1); // scan 1: the top row
    EXPECT_EQ(gdi.bitmapSurface(bmp)->at(0, 0), White);
    EXPECT_EQ(gdi.bitmapSurface(bmp)->at(1, 0), Black);

    // 12 is not a bit depth such bitmaps can have, so creation has to return the null handle.
    info.bmiHeader.biBitCount = 12;
    EXPECT_EQ(gdi.createDIBitmap(0, info.bmiHeader, CBM_INIT, bits, info), 0u);
    gdi.deleteDC(dc);
    gdi.deleteObject(bmp);
}

TEST(Gdi, StretchDIBitsCountsSourceRowsFromTheBottom) {
    Gdi gdi;
    Canvas c(gdi, 4, 4, White);
    BitmapInfo info{};
    info.bmiHeader.biWidth = 2;
    info.bmiHeader.biHeight = 2;
    info.bmiHeader.biBitCount = 8;
    for (int i = 0; i < 4; ++i)
        info.bmiColors[i] = RgbQuad{std::uint8_t(i), 0, 0, 0};
    const std::vector<std::uint8_t> bits = {0, 1, 0, 0, 2, 3, 0, 0}; // top row: 2 3
    // The return value counts source rows, so it is 2 although 4 rows are drawn. Each source pixel
    // becomes a 2 by 2 block: index 2 at the top left, 3 at the top right, 0 and 1 below.
    ASSERT_EQ(gdi.stretchDIBits(c.dc, 0, 0, 4, 4, 0, 0, 2, 2, bits, info, DIB_RGB_COLORS, SRCCOPY),
              2);
    EXPECT_EQ(c.s().at(0, 0), Black | 2);
    EXPECT_EQ(c.s().at(3, 1), Black | 3);
    EXPECT_EQ(c.s().at(1, 3), Black | 0);
    EXPECT_EQ(c.s().at(2, 2), Black | 1);
    c.s().fill(White);
    gdi.stretchDIBits(c.dc, 1, 1, 1, 1, 1, 1, 1, 1, bits, info, DIB_RGB_COLORS, SRCCOPY);
    EXPECT_EQ(c.s().at(1, 1), Black | 3); // (1, 1) from the bottom left is the top right
    EXPECT_EQ(c.s().at(0, 0), White);
}

TEST(Gdi, ObjectsAndDcsAreReleasedSafely) {
    Gdi gdi;
    // Taken before anything is created, so whatever a new Gdi already holds does not count as a
    // leak.
    const std::size_t base = gdi.objectCount();
    const Handle dc = gdi.createCompatibleDC(0);
    const Handle bmp = gdi.createCompatibleBitmap(dc, 3, 3);
    const Handle stock = gdi.selectObject(dc, bmp);
    EXPECT_NE(stock, 0u);
    EXPECT_EQ(gdi.selectObject(dc, stock), bmp);
    gdi.selectObject(dc, bmp);
    EXPECT_TRUE(gdi.deleteObject(bmp)); // still selected: the DC falls back to the stock bitmap
    EXPECT_EQ(gdi.dcSurface(dc), gdi.bitmapSurface(stock));
    // Drawing on the stock bitmap still succeeds, with a rectangle of any excess size left to
    // clipping.
    EXPECT_TRUE(gdi.patBlt(dc, 0, 0, 5, 5, WHITENESS));
    EXPECT_FALSE(gdi.deleteObject(gdi.getStockObject(BLACK_PEN)));
    EXPECT_TRUE(gdi.deleteDC(dc));
    EXPECT_FALSE(gdi.deleteDC(dc));
    EXPECT_EQ(gdi.selectObject(dc, stock), 0u);
    EXPECT_EQ(gdi.objectCount(), base);

    Surface window(4, 4, White);
    // This context draws straight into a surface the test owns, not into a bitmap held by the Gdi.
    const Handle wdc = gdi.surfaceDC(&window);
    gdi.patBlt(wdc, 0, 0, 1, 1, BLACKNESS);
    EXPECT_EQ(window.at(0, 0), Black);
    // From here the context no longer reaches the window: drawing still returns true, but (3, 3)
    // keeps its white. The call has to come before the surface goes away.
    gdi.forgetSurface(&window);
    EXPECT_TRUE(gdi.patBlt(wdc, 0, 0, 4, 4, BLACKNESS));
    EXPECT_EQ(window.at(3, 3), White);
    EXPECT_TRUE(gdi.releaseDC(wdc));
    EXPECT_EQ(gdi.objectCount(), base);
}

TEST(Gdi, PalettesAreKeptAsData) {
    Gdi gdi;
    const Handle dc = gdi.createCompatibleDC(0);
    EXPECT_EQ(gdi.getDeviceCaps(dc, BITSPIXEL), 32);
    EXPECT_EQ(gdi.getDeviceCaps(dc, SIZEPALETTE), 0);
    PaletteEntry system[256];
    EXPECT_EQ(gdi.getSystemPaletteEntries(dc, 0, 256, system), 0u);

    gdi.setScreenBits(8);
    std::vector<PaletteEntry> table(256);
    // This table rises in red and the logical palette below rises in green, so entries from the
    // wrong one are easy to tell apart.
    for (int i = 0; i < 256; ++i)
        table[std::size_t(i)] = PaletteEntry{std::uint8_t(i), 1, 2, 0};
    gdi.setSystemPalette(table);
    EXPECT_EQ(gdi.getDeviceCaps(dc, SIZEPALETTE), 256);
    ASSERT_EQ(gdi.getSystemPaletteEntries(dc, 0, 256, system), 256u);
    EXPECT_EQ(system[200].peRed, 200);

    LogPalette logical;
    logical.palNumEntries = 256;
    for (int i = 0; i < 256; ++i)
        logical.palPalEntry[i] = PaletteEntry{0, std::uint8_t(i), 0, 0};
    const Handle pal = gdi.createPalette(logical);
    ASSERT_NE(pal, 0u);
    EXPECT_EQ(gdi.createPalette(LogPalette{}), 0u);
    const Handle previous = gdi.selectPalette(dc, pal, true);
    EXPECT_EQ(previous, gdi.getStockObject(DEFAULT_PALETTE));
    EXPECT_EQ(gdi.realizePalette(dc), 256u);
    EXPECT_TRUE(gdi.unrealizeObject(pal));
    // Ten entries are offered from index 250, but a palette of 256 has room for six. Entry 251
    // receives system[1], hence red 1 and green 1 below.
    EXPECT_EQ(gdi.setPaletteEntries(pal, 250, 10, system), 6u);
    PaletteEntry read[256];
    EXPECT_EQ(gdi.getPaletteEntries(pal, 0, 256, read), 256u);
    EXPECT_EQ(read[251].peRed, 1);
    EXPECT_EQ(read[251].peGreen, 1);
    EXPECT_EQ(gdi.realizePalette(0), GDI_ERROR);

    // Reading back at 8 bits takes the colour table from the selected palette.
    const Handle bmp = gdi.createCompatibleBitmap(dc, 2, 1);
    gdi.selectObject(dc, bmp);
    // Green 7 is exactly entry 7 of the palette and the untouched pixel beside it is entry 0, so
    // the row reads back as 0, 7 plus two padding bytes.
    gdi.bitmapSurface(bmp)->set(1, 0, pixelFromRgb(0, 7, 0));
    BitmapInfo info{};
    info.bmiHeader.biWidth = 2;
    info.bmiHeader.biHeight = 1;
    info.bmiHeader.biBitCount = 8;
    std::vector<std::uint8_t> bits(4);
    ASSERT_EQ(gdi.getDIBits(dc, bmp, 0, 1, bits, info), 1);
    EXPECT_EQ(info.bmiColors[7].rgbGreen, 7);
    EXPECT_EQ(bits[0], 0);
    EXPECT_EQ(bits[1], 7);
    gdi.deleteDC(dc);
    gdi.deleteObject(bmp);
    EXPECT_TRUE(gdi.deleteObject(pal));
}

} // namespace

// Pictures of two megapixels and more are copied (by a blit or as a whole bitmap) in row bands on
// several threads and their blocks are kept for the next large bitmap: no band may be lost and
// no old pixel may show.
TEST(Gdi, LargePicturesCopyWholeAndReusedBlocksStartBlack) {
    Gdi gdi;
    // 2.2 million pixels, enough for the banded copy; one row less, used further down, is still
    // above two million.
    const int w = 2000, h = 1100;
    const Handle first = gdi.createCompatibleBitmap(0, w, h);
    Surface& s = *gdi.bitmapSurface(first);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            s.set(x, y, 0xFF000000u | Pixel((y * 7919 + x) & 0xFFFFFF));
    const Handle src = gdi.createCompatibleDC(0), dst = gdi.createCompatibleDC(0);
    gdi.selectObject(src, first);
    const Handle copy = gdi.createCompatibleBitmap(0, w, h);
    gdi.selectObject(dst, copy);
    ASSERT_TRUE(gdi.bitBlt(dst, 0, 0, w, h, src, 0, 0, SRCCOPY));
    // Compared inside EXPECT_TRUE so that a failure does not print millions of pixels.
    EXPECT_TRUE(gdi.bitmapSurface(copy)->pixels == s.pixels);
    const Handle duplicate = gdi.copyBitmap(first);
    ASSERT_NE(duplicate, 0u);
    EXPECT_TRUE(gdi.bitmapSurface(duplicate)->pixels == s.pixels);
    gdi.deleteObject(duplicate);
    EXPECT_EQ(gdi.copyBitmap(src), 0u) << "a drawing context is no bitmap";

    gdi.deleteDC(src);
    gdi.deleteDC(dst);
    gdi.deleteObject(first);
    gdi.deleteObject(copy);
    // Asked for after both large bitmaps are deleted, and one row shorter, so a reused block is
    // larger than needed and must still start black.
    const Handle fresh = gdi.createCompatibleBitmap(0, w, h - 1);
    const Surface& f = *gdi.bitmapSurface(fresh);
    EXPECT_TRUE(std::all_of(f.pixels.begin(), f.pixels.end(), [](Pixel p) { return p == Black; }));
    gdi.deleteObject(fresh);
}

// A description converted into a kept block that still holds an old picture: complete rows
// overwrite every pixel; rows missing from a short buffer come out black, not old.
TEST(Gdi, DescriptionsOnReusedBlocksShowNoOldPixels) {
    Gdi gdi;
    const int w = 2000, h = 1100;
    BitmapInfo info{};
    info.bmiHeader.biWidth = w;
    info.bmiHeader.biHeight = h;
    info.bmiHeader.biBitCount = 24;
    const std::size_t row = std::size_t(dibRowBytes(24, w));
    std::vector<std::uint8_t> bits(row * h);
    for (std::size_t i = 0; i < bits.size(); ++i)
        bits[i] = std::uint8_t(i * 31 / 7);
    // The reference picture is decoded from the complete buffer, without going through a Gdi
    // bitmap.
    const Surface expected = *decodeDib(info, bits);
    // The first pass supplies all 1100 rows, the second only 550.
    for (const std::size_t rows : {std::size_t(h), std::size_t(h / 2)}) {
        SCOPED_TRACE(rows);
        const Handle old = gdi.createCompatibleBitmap(0, w, h);
        // White differs from the black expected for missing rows, so old pixels left in the block
        // would be seen.
        gdi.bitmapSurface(old)->fill(White);
        gdi.deleteObject(old); // its block is kept for the next bitmap
        const Handle bmp =
            gdi.createDIBitmap(0, info.bmiHeader, CBM_INIT, {bits.data(), row * rows}, info);
        const Surface& s = *gdi.bitmapSurface(bmp);
        // Rows are bottom-up: the buffer's rows are the lowest ones of the picture.
        for (int y = 0; y < h; ++y) {
            // With 550 rows given, y from 550 to 1099 must match the reference and y from 0 to 549
            // must be black.
            const bool given = std::size_t(h - 1 - y) < rows;
            for (int x = 0; x < w; x += 13)
                ASSERT_EQ(s.at(x, y), given ? expected.at(x, y) : Black) << x << "," << y;
        }
        gdi.deleteObject(bmp);
    }
}
