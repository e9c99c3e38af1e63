// Encode, decode again, compare: every writer against the decoders.
#include "imglib/Fixtures.h"

#include <gtest/gtest.h>

using namespace imgtest;
using imglib::Handle;
using imglib::isFailure;

namespace {

// Sends pictures built in memory through the PNG, GIF and JPEG writers and compares what the
// decoders give back. Each test starts with load, which writes a bitmap file and reads it as a
// handle; the writers take that handle, and a View of the decoded one supplies the pixels, palette
// and header. Directory and library object are new for each test, so no file of one test is seen
// by another.
struct ImgLibTest : ::testing::Test {
    TempDir dir;
    imglib::Library lib;

    // The check is an EXPECT because gtest's ASSERT macros need a function returning void. After a
    // failed load the test therefore goes on with the failure value.
    Handle load(const Picture& p, int bitCount, const std::string& name = "in.bmp") {
        writeBytes(dir.file(name), bmpFile(p, bitCount));
        const Handle h = lib.BMPtoDIB(dir.file(name));
        EXPECT_FALSE(isFailure(h)) << std::hex << h;
        return h;
    }
};

TEST_F(ImgLibTest, TrueColourRoundTripsThroughEachWriter) {
    Picture p = gradient(37, 23); // odd sizes: row padding and partial JPEG blocks
    // 3780 pixels per metre is 96 dpi (96 / 0.0254 = 3779.5, rounded), so a density kept in whole
    // dpi can return to the same number.
    p.pelsPerMeter = 3780;
    const Handle h = load(p, 24);
    ASSERT_EQ(lib.DIBtoPNG(dir.file("a.png"), h, 0), 0u);
    ASSERT_EQ(lib.DIBtoPNG(dir.file("ai.png"), h, 1), 0u);
    ASSERT_EQ(lib.DIBtoJPG(dir.file("a.jpg"), h, 90, 0), 0u);
    ASSERT_EQ(lib.DIBtoJPG(dir.file("ap.jpg"), h, 90, 1), 0u);
    ASSERT_EQ(lib.DIBtoGIF(dir.file("a.gif"), h, 0), 0u);
    EXPECT_EQ(View(lib, h).header.biBitCount, 24) << "writing a GIF leaves the handle as it was";

    struct Case {
        std::string file;
        int bitCount;
        int tolerance;
        std::int32_t ppm;
    };
    // PNG must be exact. JPEG loses some precision, and GIF has to fit the gradient into at most
    // 256 colours, hence its wider tolerance, 8 bits and no resolution.
    const Case cases[] = {
        {"a.png", 24, 0, 3780},   {"ai.png", 24, 0, 3780}, {"a.jpg", 24, 12, 3780},
        {"ap.jpg", 24, 12, 3780}, {"a.gif", 8, 24, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const Handle back = lib.ToDIB(dir.file(c.file));
        ASSERT_FALSE(isFailure(back));
        const View v(lib, back);
        EXPECT_EQ(v.header.biWidth, 37);
        EXPECT_EQ(v.header.biHeight, 23);
        EXPECT_EQ(v.header.biBitCount, c.bitCount);
        // Rows are padded to four bytes: 37 pixels take 112 bytes at 24 bits and 40 at 8 bits.
        EXPECT_EQ(v.header.biSizeImage, v.rowBytes() * 23);
        EXPECT_EQ(v.header.biXPelsPerMeter, c.ppm); // 96 dpi in JFIF comes back as 3780
        EXPECT_LE(maxDifference(v, p), c.tolerance);
        lib.DeleteDIB(back);
    }
    lib.DeleteDIB(h);
    EXPECT_EQ(lib.liveHandles(), 0u);
}

TEST_F(ImgLibTest, PaletteImagesKeepDepthPaletteAndIndexes) {
    for (const int bits : {1, 4, 8}) {
        SCOPED_TRACE(bits);
        // A width of 13 leaves the last byte of a row partly used at the low depths: two bytes at
        // 1 bit, seven at 4 bits.
        const Picture p = palettePicture(13, 7, bits);
        const Handle h = load(p, bits);
        ASSERT_EQ(lib.DIBtoPNG(dir.file("p.png"), h, 0), 0u);
        ASSERT_EQ(lib.DIBtoGIF(dir.file("p.gif"), h, 0), 0u);

        const Handle png = lib.PNGtoDIB(dir.file("p.png"));
        const Handle gif = lib.GIFtoDIB(dir.file("p.gif"));
        ASSERT_FALSE(isFailure(png));
        ASSERT_FALSE(isFailure(gif));
        const View vp(lib, png), vg(lib, gif);
        EXPECT_EQ(vp.header.biBitCount, bits);
        EXPECT_EQ(vg.header.biBitCount, 8);
        for (std::size_t i = 0; i < p.palette.size(); ++i) {
            const Rgb c = p.palette[i];
            for (const View* v : {&vp, &vg}) {
                EXPECT_EQ(v->colours[i].rgbRed, c.r);
                EXPECT_EQ(v->colours[i].rgbGreen, c.g);
                EXPECT_EQ(v->colours[i].rgbBlue, c.b);
            }
        }
        for (int y = 0; y < p.height; ++y)
            for (int x = 0; x < p.width; ++x) {
                const int expected = p.index[std::size_t(y * p.width + x)];
                // Indexes are compared rather than colours, so a reordered palette would fail even
                // if the picture looked the same.
                ASSERT_EQ(vp.index(x, y), expected) << x << "," << y;
                ASSERT_EQ(vg.index(x, y), expected) << x << "," << y;
            }
        for (const Handle x : {h, png, gif})
            lib.DeleteDIB(x);
    }
}

TEST_F(ImgLibTest, GreyImageWritesGreyJpegAndDecodesWithGreyRamp) {
    Picture p;
    p.width = 16;
    p.height = 16;
    for (int i = 0; i < 256; ++i)
        p.palette.push_back(Rgb{std::uint8_t(i), std::uint8_t(i), std::uint8_t(i)});
    // Pixel i lies in row i / 16, so row y has the single shade 16 * y, from 0 to 240. With the
    // ramp as palette, the index is also the grey value.
    for (int i = 0; i < 256; ++i)
        p.index.push_back(std::uint8_t(i / 16 * 16));
    const Handle h = load(p, 8);
    ASSERT_EQ(lib.DIBtoJPG(dir.file("g.jpg"), h, 90, 0), 0u);
    const Handle back = lib.JPGtoDIB(dir.file("g.jpg"));
    ASSERT_FALSE(isFailure(back));
    const View v(lib, back);
    EXPECT_EQ(v.header.biBitCount, 8);
    for (int i = 0; i < 256; ++i)
        ASSERT_EQ(v.colours[i].rgbRed, i);
    EXPECT_LE(maxDifference(v, p), 6);
}

TEST_F(ImgLibTest, JpegQualityIsClampedAndChangesTheFile) {
    const Handle h = load(gradient(64, 64), 24);
    ASSERT_EQ(lib.DIBtoJPG(dir.file("q1.jpg"), h, -5, 0), 0u);
    ASSERT_EQ(lib.DIBtoJPG(dir.file("q100.jpg"), h, 500, 0), 0u);
    // Both calls succeed with qualities outside the range, and the sizes show that they end at
    // different settings.
    EXPECT_LT(readBytes(dir.file("q1.jpg")).size(), readBytes(dir.file("q100.jpg")).size());
}

TEST_F(ImgLibTest, WriterReplacesTheFileAndRefusesUnknownHandles) {
    const Handle h = load(gradient(8, 8), 24);
    writeBytes(dir.file("old.png"), Bytes{'o', 'l', 'd'});
    // The refusal must come before the target is touched, which the unchanged old bytes prove.
    EXPECT_EQ(lib.DIBtoPNG(dir.file("old.png"), h + 1000, 0), imglib::ErrUnsupported);
    EXPECT_EQ(readBytes(dir.file("old.png")), (Bytes{'o', 'l', 'd'}));
    ASSERT_EQ(lib.DIBtoPNG(dir.file("old.png"), h, 0), 0u);
    EXPECT_FALSE(isFailure(lib.PNGtoDIB(dir.file("old.png"))));
    int entries = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(
             std::filesystem::path(dir.file("old.png")).parent_path()))
        ++entries;
    // The two entries are in.bmp, written by load, and old.png.
    EXPECT_EQ(entries, 2) << "no temporary file is left behind";
}

} // namespace
