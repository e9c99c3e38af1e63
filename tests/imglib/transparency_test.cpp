// PNG's tRNS chunk (a palette's alpha, a transparent grey or colour) lies on white, as alpha does.
#include "imglib/Fixtures.h"
#include "support/TestImages.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <png.h>

using namespace imgtest;

namespace {

// The result of one decode, copied out of the DIB so that it can still be compared after the
// handle is deleted.
struct Decoded {
    int bitCount = 0;
    std::vector<Rgb> pixels;
};

// Loads the PNG through a Library of its own. A failure handle is reported here and returns an
// empty Decoded, which the size check of the table test then stops at.
Decoded decode(const std::string& path) {
    imglib::Library lib;
    const imglib::Handle h = lib.PNGtoDIB(path);
    Decoded d;
    EXPECT_FALSE(imglib::isFailure(h)) << std::hex << h;
    if (imglib::isFailure(h))
        return d;
    const View v(lib, h);
    d.bitCount = v.header.biBitCount;
    // Pixels are appended row by row from y = 0, the order in which a PPM stores them, so the
    // second test can walk both with one index.
    for (int y = 0; y < v.header.biHeight; ++y)
        for (int x = 0; x < v.header.biWidth; ++x)
            d.pixels.push_back(v.at(x, y));
    // Everything needed from v has been copied by now; the handle must not be read through after
    // this.
    lib.DeleteDIB(h);
    return d;
}

TEST(PngTransparency, TrnsLiesOnWhite) {
    const Rgb white{255, 255, 255};
    const struct {
        const char* name;
        PngSpec spec;
        int bitCount;
        std::vector<Rgb> expected;
    } cases[] = {
        {"palette alphas",
         {3,
          1,
          PNG_COLOR_TYPE_PALETTE,
          8,
          false,
          {{0, 0, 255}, {0, 0, 255}, {255, 0, 0}},
          {0, 1, 2},
          {},
          0,
          {},
          false,
          {},
          {255, 0, 128}},
         8,
         {{0, 0, 255}, white, {255, 127, 127}}},
        {"1-bit grey key",
         {2, 1, PNG_COLOR_TYPE_GRAY, 1, false, {}, {0b01000000}, {}, 0, {}, false, {}, {0}},
         1,
         {white, white}},
        {"8-bit grey key",
         {2, 1, PNG_COLOR_TYPE_GRAY, 8, false, {}, {50, 51}, {}, 0, {}, false, {}, {50}},
         8,
         {white, {51, 51, 51}}},
        {"16-bit grey key",
         {2,
          1,
          PNG_COLOR_TYPE_GRAY,
          16,
          false,
          {},
          {0x12, 0x34, 0x12, 0x35},
          {},
          0,
          {},
          false,
          {},
          {0x1234}},
         8,
         {white, {18, 18, 18}}},
        {"colour key, interlaced",
         {2,
          1,
          PNG_COLOR_TYPE_RGB,
          8,
          true,
          {},
          {10, 20, 30, 10, 20, 31},
          {},
          0,
          {},
          false,
          {},
          {10, 20, 30}},
         24,
         {white, {10, 20, 31}}},
    };
    // The 128 alpha over red gives 0 * 128/255 + 255 * 127/255 = 127 in green and blue. The 16-bit
    // samples 0x1234 and 0x1235 both shrink to 0x12 = 18, so the key has to be compared before the
    // low byte is dropped. In the 1-bit case the keyed black turns white beside a pixel that is
    // white already.
    for (const auto& c : cases) {
        TempDir dir;
        writeBytes(dir.file("t.png"), pngFile(c.spec));
        const Decoded d = decode(dir.file("t.png"));
        EXPECT_EQ(d.bitCount, c.bitCount) << c.name;
        // Fatal, because the loop below indexes d.pixels by the expected count.
        ASSERT_EQ(d.pixels.size(), c.expected.size()) << c.name;
        for (std::size_t i = 0; i < c.expected.size(); ++i)
            EXPECT_EQ(d.pixels[i], c.expected[i])
                << c.name << " " << i << ": " << int(d.pixels[i].r) << "," << int(d.pixels[i].g)
                << "," << int(d.pixels[i].b);
    }
}

// PngSuite's picture of three levels of palette transparency as ImageMagick lays it on white
// (its other tRNS pictures have a gAMA of 1.0, which ImageMagick leaves unapplied).
TEST(PngTransparency, PngSuiteAsFlattenedOnWhite) {
    const auto folder = testsupport::testImages() / "pngsuite";
    if (!std::filesystem::exists(folder / "tm3n3p02.png"))
        GTEST_SKIP() << "no PngSuite";
    TempDir dir;
    for (const char* name : {"tm3n3p02"}) {
        const std::string png = (folder / (std::string(name) + ".png")).string();
        const std::string flat = dir.file(std::string(name) + ".ppm");
        // With -depth 8 each sample takes one byte, which the three bytes per pixel below rely on.
        ASSERT_EQ(
            std::system(("convert '" + png + "' -background white -flatten -depth 8 '" + flat + "'")
                            .c_str()),
            0);
        const Bytes ppm = readBytes(flat);
        const Decoded d = decode(png);
        ASSERT_GE(ppm.size(), d.pixels.size() * 3) << name;
        // The PPM header varies in length, so the samples are found from the end: a picture of 4
        // pixels would use the last 12 bytes. The size check above keeps the pointer inside the
        // buffer.
        const std::uint8_t* p = ppm.data() + ppm.size() - d.pixels.size() * 3;
        int worst = 0;
        for (const Rgb& c : d.pixels) {
            worst =
                std::max({worst, std::abs(c.r - p[0]), std::abs(c.g - p[1]), std::abs(c.b - p[2])});
            p += 3;
        }
        // One level of difference is let through, so a blend may be rounded either way.
        EXPECT_LE(worst, 1) << name;
    }
}

} // namespace
