// Decoding the variants of each format into the library's layouts.
#include "imglib/Fixtures.h"

#include <gtest/gtest.h>
#include <png.h>

using namespace imgtest;
using imglib::Handle;
using imglib::isFailure;

namespace {

// firstRow may be shorter than the picture is wide. Only the listed pixels are compared, and the
// rows below the top one are not looked at.
struct Expected {
    int bitCount;
    std::vector<Rgb> firstRow; // colours of the top row from the left
};

// Takes over the handle: a decoded picture is deleted at the end, so callers pass the decoder's
// result straight in. The ASSERT leaves only this helper when h is a failure value, so the
// caller's loop still goes on to its next case.
void expectPicture(imglib::Library& lib, Handle h, const Expected& e) {
    ASSERT_FALSE(isFailure(h)) << std::hex << h;
    const View v(lib, h);
    EXPECT_EQ(v.header.biBitCount, e.bitCount);
    for (std::size_t x = 0; x < e.firstRow.size(); ++x) {
        const Rgb c = v.at(int(x), 0);
        EXPECT_EQ(c, e.firstRow[x])
            << "x " << x << ": " << int(c.r) << "," << int(c.g) << "," << int(c.b);
    }
    lib.DeleteDIB(h);
}

struct PngCase {
    std::string name;
    PngSpec spec;
    Expected expected;
};

TEST(PngDecode, ColourTypesAndDepths) {
    const Rgb white{255, 255, 255}, black{0, 0, 0}, red{255, 0, 0};
    const std::vector<Rgb> four{{10, 20, 30}, {40, 50, 60}, {70, 80, 90}, {1, 2, 3}};
    // The samples are raw PNG bytes, packed from the high bit down: 0b00011011 holds the indices
    // 0, 1, 2, 3, and 0xF5 holds the greys 15 and 5, which scale by 17 to 255 and 85. Alpha is
    // blended onto white: grey 100 at alpha 128 gives (100 * 128 + 255 * 127) / 255 = 177, and a
    // pixel of alpha 0 becomes plain white.
    const PngCase cases[] = {
        {"palette 2-bit widened to 4",
         {4, 1, PNG_COLOR_TYPE_PALETTE, 2, false, four, {0b00011011}},
         {4, {four[0], four[1], four[2], four[3]}}},
        {"grey 1-bit",
         {2, 1, PNG_COLOR_TYPE_GRAY, 1, false, {}, {0b10000000}},
         {1, {white, black}}},
        {"grey 4-bit",
         {2, 1, PNG_COLOR_TYPE_GRAY, 4, false, {}, {0xF5}},
         {8, {white, {85, 85, 85}}}},
        {"grey 16-bit",
         {1, 1, PNG_COLOR_TYPE_GRAY, 16, false, {}, {0x80, 0x80}},
         {8, {{128, 128, 128}}}},
        {"grey and alpha onto white",
         {3, 1, PNG_COLOR_TYPE_GRAY_ALPHA, 8, false, {}, {0, 0, 0, 255, 100, 128}},
         {8, {white, black, {177, 177, 177}}}},
        {"rgb 16-bit",
         {1, 1, PNG_COLOR_TYPE_RGB, 16, false, {}, {0xFF, 0xFF, 0, 0, 0x10, 0x00}},
         {24, {{255, 0, 16}}}},
        {"rgba interlaced onto white",
         {2, 3, PNG_COLOR_TYPE_RGB_ALPHA, 8, true, {}, {255, 0, 0, 255, 0,   0, 255, 0,
                                                        255, 0, 0, 255, 255, 0, 0,   255,
                                                        255, 0, 0, 255, 255, 0, 0,   255}},
         {24, {red, white}}},
    };
    TempDir dir;
    imglib::Library lib;
    for (const PngCase& c : cases) {
        SCOPED_TRACE(c.name);
        // One file name serves every case, so each write must come before its own decode.
        writeBytes(dir.file("x.png"), pngFile(c.spec));
        expectPicture(lib, lib.PNGtoDIB(dir.file("x.png")), c.expected);
    }
}

TEST(GifDecode, FirstFrameOnItsScreen) {
    std::vector<Rgb> palette;
    // Each index gets a colour of its own. Red is the index times 16, which is why entry 3 must
    // show 48 below.
    for (int i = 0; i < 16; ++i)
        palette.push_back(Rgb{std::uint8_t(i * 16), std::uint8_t(i), std::uint8_t(255 - i)});
    TempDir dir;
    imglib::Library lib;

    // A 3 x 2 frame at (2, 1) on a 6 x 4 screen, with background index 5 and transparent index 3.
    GifSpec placed{6, 4, 2, 1, 3, 2, 5, 3, false, palette, {1, 2, 3, 4, 3, 6}};
    writeBytes(dir.file("placed.gif"), gifFile(placed));
    Handle h = lib.GIFtoDIB(dir.file("placed.gif"));
    ASSERT_FALSE(isFailure(h));
    View v(lib, h);
    EXPECT_EQ(v.header.biWidth, 6);
    EXPECT_EQ(v.header.biHeight, 4);
    // Outside the frame the background index 5 fills the screen. Inside it the transparent index 3
    // is kept as 3 and not replaced by 5.
    const int expected[4][6] = {
        {5, 5, 5, 5, 5, 5}, {5, 5, 1, 2, 3, 5}, {5, 5, 4, 3, 6, 5}, {5, 5, 5, 5, 5, 5}};
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 6; ++x)
            EXPECT_EQ(v.index(x, y), expected[y][x]) << x << "," << y;
    EXPECT_EQ(v.colours[3].rgbRed, 48) << "the transparent index stays an ordinary colour";
    lib.DeleteDIB(h);

    // Ten rows put at least one row into each of the four interlace passes: 0 and 8, then 4, then
    // 2 and 6, then the odd ones. Each row is filled with its own number, so a row put in the
    // wrong place shows up as a wrong index.
    GifSpec interlaced{3, 10, 0, 0, 3, 10, 0, -1, true, palette, {}};
    for (int y = 0; y < 10; ++y)
        interlaced.index.insert(interlaced.index.end(), 3, std::uint8_t(y));
    writeBytes(dir.file("interlaced.gif"), gifFile(interlaced));
    h = lib.GIFtoDIB(dir.file("interlaced.gif"));
    ASSERT_FALSE(isFailure(h));
    const View vi(lib, h);
    for (int y = 0; y < 10; ++y)
        EXPECT_EQ(vi.index(1, y), y);
}

// Streams of other writers: a code table used full without a clear, and files that end right
// after the picture's data, without the block end and the trailer. Data cut inside the picture
// is still refused.
TEST(GifDecode, StreamsOtherReadersShow) {
    std::vector<Rgb> palette;
    for (int i = 0; i < 256; ++i)
        palette.push_back(Rgb{std::uint8_t(i), std::uint8_t(255 - i), std::uint8_t(i * 7)});
    Bytes index(100 * 100);
    // The fixed seed gives the same noise on every run. Unsigned arithmetic wraps by definition,
    // and the top byte is taken because the low bits of such a generator repeat after short
    // periods.
    std::uint32_t seed = 1;
    for (std::uint8_t& p : index) { // noise: short strings, so the 4096 codes run out
        seed = seed * 1103515245u + 12345u;
        p = std::uint8_t(seed >> 24);
    }
    const Bytes whole = gifWithDeferredClear(100, 100, palette, index);
    // A whole file ends in the zero byte that closes the sub-blocks and the trailer 0x3B. Dropping
    // one byte loses the trailer, two lose the block end as well, and both must still decode. A
    // third byte belongs to the picture's data, and there the decoder must refuse.
    struct Case {
        const char* name;
        Bytes file;
        bool shown;
    } const cases[] = {
        {"deferred clear", whole, true},
        {"deferred clear sent late", gifWithDeferredClear(100, 100, palette, index, 300), true},
        {"no trailer", {whole.begin(), whole.end() - 1}, true},
        {"no block end", {whole.begin(), whole.end() - 2}, true},
        {"a trailer but no block end",
         [&] {
             // The 0x3B now stands where a sub-block length is due. Read as a length it promises
             // 59 bytes, and none follow.
             Bytes f(whole.begin(), whole.end() - 2);
             f.push_back(0x3B);
             return f;
         }(),
         true},
        {"stray bytes after the data",
         [&] {
             // Read as a sub-block length, 0xFF promises 255 bytes while only two follow. The
             // picture is complete by then, so this must not spoil it.
             Bytes f(whole.begin(), whole.end() - 2);
             f.insert(f.end(), {0xFF, 0x13, 0x00});
             return f;
         }(),
         true},
        {"cut inside the data",
         {whole.begin(), whole.begin() + std::ptrdiff_t(whole.size() / 2)},
         false},
        {"cut before the last sub-block", {whole.begin(), whole.end() - 3}, false},
    };
    TempDir dir;
    imglib::Library lib;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeBytes(dir.file("x.gif"), c.file);
        const Handle h = lib.GIFtoDIB(dir.file("x.gif"));
        ASSERT_EQ(isFailure(h), !c.shown) << std::hex << h;
        // A refused file left a failure value in h, so there is nothing to view or delete.
        if (!c.shown)
            continue;
        const View v(lib, h);
        // Mismatches are counted and checked once, as a bad decode would otherwise print up to
        // 10000 failures.
        int wrong = 0;
        for (int y = 0; y < 100; ++y)
            for (int x = 0; x < 100; ++x)
                wrong += v.index(x, y) != index[std::size_t(y * 100 + x)];
        EXPECT_EQ(wrong, 0);
        EXPECT_EQ(v.colours[200].rgbRed, 200);
        lib.DeleteDIB(h);
    }
    // One pixel wide, the last row is its last pixel alone.
    GifSpec narrow{
        1, 5, 0, 0, 1, 5, 0, -1, false, {palette.begin(), palette.begin() + 16}, {1, 2, 3, 4, 5}};
    Bytes file = gifFile(narrow);
    // Removes the block end and the trailer, as in the cases above.
    file.resize(file.size() - 2);
    writeBytes(dir.file("narrow.gif"), file);
    const Handle h = lib.GIFtoDIB(dir.file("narrow.gif"));
    ASSERT_FALSE(isFailure(h));
    const View v(lib, h);
    for (int y = 0; y < 5; ++y)
        EXPECT_EQ(v.index(0, y), y + 1);
    lib.DeleteDIB(h);
}

TEST(JpegDecode, AdobeCmykBecomesBgr) {
    TempDir dir;
    imglib::Library lib;
    const std::uint8_t red[4] = {255, 0, 0, 255}; // inverted: no cyan ink, full magenta and yellow
    writeBytes(dir.file("cmyk.jpg"), cmykJpegFile(16, 8, red));
    const Handle h = lib.JPGtoDIB(dir.file("cmyk.jpg"));
    ASSERT_FALSE(isFailure(h));
    const View v(lib, h);
    EXPECT_EQ(v.header.biBitCount, 24);
    // A pixel away from the borders, compared with a tolerance of 5 because JPEG is lossy.
    const Rgb c = v.at(5, 5);
    EXPECT_GE(c.r, 250);
    EXPECT_LE(c.g, 5);
    EXPECT_LE(c.b, 5);
}

// A bitmap file from raw parts: header fields, then masks or colours, then the pixel bytes.
Bytes rawBmp(int width, int height, int bits, std::uint32_t compression, const Bytes& table,
             const Bytes& pixels) {
    testsupport::BmpSpec s;
    s.width = width;
    s.height = height;
    s.bits = std::uint16_t(bits);
    s.compression = compression;
    // Run-length data has no size that follows from width and height, so the header states the
    // real byte count.
    s.sizeImage = std::uint32_t(pixels.size());
    s.pelsPerMeter = 0;
    // One field serves both uses: the masks of a bit-field file go where a palette would.
    s.colours = table;
    s.pixels = pixels;
    return testsupport::makeBmp(s);
}

TEST(BmpDecode, CompressedTopDownAndBitFieldFiles) {
    // Entries are blue, green, red and a spare byte, so the indices 0 to 3 are black, blue, green
    // and red.
    const Bytes fourColours{0, 0, 0, 0, 255, 0, 0, 0, 0, 255, 0, 0, 0, 0, 255, 0};
    Bytes sixteen = fourColours;
    // A 4-bit file has 16 entries of 4 bytes; those after the first four are black.
    sixteen.resize(64, 0);
    const Rgb blue{0, 0, 255}, green{0, 255, 0}, red{255, 0, 0};
    struct Case {
        std::string name;
        Bytes file;
        Expected expected;
    };
    // Rows are stored from the bottom up unless the height is negative. In the first case {4, 1}
    // fills the bottom row with blue and {0, 0} ends it; {0, 3, 2, 3, 2, 0} gives three literal
    // pixels and a padding byte, {1, 3} one more red, and {0, 1} ends the picture. In the delta
    // case {0, 2, 200, 200} moves far outside, so the run after it is dropped and the first pixel
    // keeps index 0.
    const Case cases[] = {
        {"rle8 with runs, end of line and an absolute run",
         rawBmp(4, 2, 8, 1, fourColours, {4, 1, 0, 0, 0, 3, 2, 3, 2, 0, 1, 3, 0, 1}),
         {8, {green, red, green, red}}},
        {"rle4 run of alternating nibbles",
         rawBmp(4, 1, 4, 2, sixteen, {4, 0x12, 0, 1}),
         {4, {blue, green, blue, green}}},
        {"rle8 delta past the picture is clipped",
         rawBmp(2, 1, 8, 1, fourColours, {0, 2, 200, 200, 2, 1, 0, 1}),
         {8, {{0, 0, 0}}}},
        {"16-bit 565 bit fields",
         rawBmp(2, 1, 16, 3, {0, 0xF8, 0, 0, 0xE0, 0x07, 0, 0, 0x1F, 0, 0, 0},
                {0, 0xF8, 0xE0, 0x07}),
         {24, {red, green}}},
        {"16-bit default 555", rawBmp(1, 1, 16, 0, {}, {0x1F, 0x00, 0, 0}), {24, {blue}}},
        {"16-bit levels to the nearest eight-bit level",
         rawBmp(2, 1, 16, 0, {}, {0xF8, 0x0C, 0xE1, 0x73}),
         {24, {{25, 58, 197}, {230, 255, 8}}}},
        {"32-bit", rawBmp(1, 1, 32, 0, {}, {0, 0, 255, 0}), {24, {red}}},
        {"top-down 24-bit", rawBmp(1, -2, 24, 0, {}, {0, 0, 255, 0, 0, 255, 0, 0}), {24, {red}}},
    };
    TempDir dir;
    imglib::Library lib;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeBytes(dir.file("x.bmp"), c.file);
        // The case of nearest levels tells rounding from copying bits: 0x0CF8 holds the five-bit
        // levels 3, 7 and 24, and 3 * 255 / 31 = 24.7 gives 25, where repeating the top bits would
        // give 24.
        expectPicture(lib, lib.BMPtoDIB(dir.file("x.bmp")), c.expected);
    }
}

} // namespace
