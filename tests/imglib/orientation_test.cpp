// Photos with an EXIF orientation leave every JPEG call upright: full, reduced, into a caller's
// block and in the header query.
#include "imglib/Fixtures.h"

#include <algorithm>
#include <cstring>
#include <gtest/gtest.h>

using namespace imgtest;
using imglib::Handle;
using imglib::isFailure;

namespace {

// The upright picture: 16 x 16 blocks of their own colour (whole chroma blocks of the JPEG, so
// that the colours survive the encoder), 5 blocks across and 3 down.
constexpr int W = 80, H = 48;
Rgb uprightColour(int x, int y, bool grey) {
    const int bx = x / 16, by = y / 16;
    if (grey)
        return {std::uint8_t(20 + 15 * (bx + 5 * by)), std::uint8_t(20 + 15 * (bx + 5 * by)),
                std::uint8_t(20 + 15 * (bx + 5 * by))};
    return {std::uint8_t(30 + 50 * bx), std::uint8_t(40 + 90 * by), std::uint8_t(200 - 40 * bx)};
}

Picture stored(int orientation, bool grey) {
    return storedUpright(orientation, W, H,
                         [grey](int x, int y) { return uprightColour(x, y, grey); });
}

// Largest difference from the upright picture inside the blocks, away from their edges, where
// the decoder's smooth chroma upsampling blends neighbouring colours.
int blockDifference(const View& v, bool grey) {
    int worst = 0;
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            if (x % 16 < 3 || x % 16 > 12 || y % 16 < 3 || y % 16 > 12)
                continue;
            const Rgb a = v.at(x, y);
            const Rgb b = uprightColour(x, y, grey);
            worst =
                std::max({worst, std::abs(a.r - b.r), std::abs(a.g - b.g), std::abs(a.b - b.b)});
        }
    return worst;
}

// An APP1 segment with an EXIF block whose first directory holds one entry: a short (type 3)
// or a long (type 4).
Bytes exifSegment(bool bigEndian, std::uint16_t tag, std::uint16_t type, std::uint32_t value) {
    Bytes seg{0xFF, 0xE1, 0, 0, 'E', 'x', 'i', 'f', 0, 0}; // the TIFF block follows
    const auto u16 = [&](std::uint32_t v) {
        if (bigEndian)
            seg.insert(seg.end(), {std::uint8_t(v >> 8), std::uint8_t(v)});
        else
            seg.insert(seg.end(), {std::uint8_t(v), std::uint8_t(v >> 8)});
    };
    const auto u32 = [&](std::uint32_t v) {
        bigEndian ? (u16(v >> 16), u16(v)) : (u16(v), u16(v >> 16));
    };
    const std::uint8_t order = bigEndian ? 'M' : 'I';
    seg.push_back(order);
    seg.push_back(order);
    u16(42);
    u32(8); // the first directory
    u16(1);
    u16(tag);
    u16(type);
    u32(1);
    if (type == 3)
        u16(value), u16(0);
    else
        u32(value);
    u32(0); // no next directory
    const std::size_t length = seg.size() - 2;
    seg[2] = std::uint8_t(length >> 8);
    seg[3] = std::uint8_t(length);
    return seg;
}

// The JPEG with the segment right after its start marker.
Bytes withSegment(Bytes jpeg, const Bytes& segment) {
    jpeg.insert(jpeg.begin() + 2, segment.begin(), segment.end());
    return jpeg;
}

struct OrientationTest : ::testing::Test {
    TempDir dir;
    imglib::Library lib;

    // The stored picture as a JPEG of the best quality, with the orientation in its EXIF block.
    std::string photo(int orientation, bool grey, bool bigEndian = true) {
        Picture p = stored(orientation, grey);
        if (grey) {
            // An 8-bit picture with a grey ramp is written as a grey JPEG.
            for (int i = 0; i < 256; ++i)
                p.palette.push_back({std::uint8_t(i), std::uint8_t(i), std::uint8_t(i)});
            for (const Rgb& c : p.colour)
                p.index.push_back(c.r);
        }
        writeBytes(dir.file("in.bmp"), bmpFile(p, grey ? 8 : 24));
        const Handle h = lib.BMPtoDIB(dir.file("in.bmp"));
        EXPECT_FALSE(isFailure(h));
        const std::string plain = dir.file("plain.jpg");
        EXPECT_EQ(lib.DIBtoJPG(plain, h, 100, 0), 0u);
        lib.DeleteDIB(h);
        const std::string path = dir.file(std::string("o") + std::to_string(orientation) + ".jpg");
        writeBytes(path, withSegment(readBytes(plain), exifSegment(bigEndian, 0x0112, 3,
                                                                   std::uint32_t(orientation))));
        return path;
    }
};

TEST_F(OrientationTest, EveryOrientationDecodesUprightThroughEveryCall) {
    for (const bool grey : {false, true})
        for (int o = 1; o <= 8; ++o) {
            SCOPED_TRACE((grey ? "grey, orientation " : "colour, orientation ") +
                         std::to_string(o));
            const std::string path = photo(o, grey, o % 2 == 0);
            platform::BitmapInfo header{};
            std::size_t held = 1;
            ASSERT_EQ(lib.headerOf(path, header, &held), 0u);
            EXPECT_EQ(header.bmiHeader.biWidth, W);
            EXPECT_EQ(header.bmiHeader.biHeight, H);
            // Two bands of 64 stored rows, except where rows go straight to their places.
            const std::size_t storedRow = std::size_t(o >= 5 ? H : W) * (grey ? 1 : 3);
            EXPECT_EQ(held, o == 1 || o == 4 ? 0 : 2 * 64 * storedRow);

            const Handle h = lib.JPGtoDIB(path);
            ASSERT_FALSE(isFailure(h));
            const View v(lib, h);
            ASSERT_EQ(v.header.biWidth, W);
            ASSERT_EQ(v.header.biHeight, H);
            EXPECT_EQ(v.header.biBitCount, grey ? 8 : 24);
            EXPECT_LE(blockDifference(v, grey), 4);

            // The caller's block holds the same bytes, its row padding cleared.
            std::vector<std::uint8_t> block(v.header.biSizeImage, 0xAB);
            const auto place = [&](const platform::BitmapInfo&) {
                return std::span<std::uint8_t>(block);
            };
            platform::BitmapInfo d{};
            ASSERT_EQ(lib.JPGtoBlock(path, place, d), 0u);
            EXPECT_EQ(d.bmiHeader.biWidth, W);
            EXPECT_EQ(d.bmiHeader.biHeight, H);
            EXPECT_EQ(std::memcmp(block.data(), v.bits, block.size()), 0);

            // The reduced decode reaches its minimum by the upright sides.
            const Handle half = lib.JPGtoDIBScaled(path, W / 2, H / 2);
            ASSERT_FALSE(isFailure(half));
            const View r(lib, half);
            EXPECT_EQ(r.header.biWidth, W / 2);
            EXPECT_EQ(r.header.biHeight, H / 2);
            EXPECT_LE(std::abs(r.at(1, 1).r - v.at(2, 2).r), 8) << "the top-left block";
            EXPECT_LE(std::abs(r.at(W / 2 - 2, H / 2 - 2).g - v.at(W - 3, H - 3).g), 8);
            lib.DeleteDIB(half);
            lib.DeleteDIB(h);
        }
    EXPECT_EQ(lib.liveHandles(), 0u);
}

TEST_F(OrientationTest, AbsentOrDamagedOrientationsLeaveThePictureAsStored) {
    writeBytes(dir.file("in.bmp"), bmpFile(stored(6, false), 24));
    const Handle src = lib.BMPtoDIB(dir.file("in.bmp"));
    ASSERT_EQ(lib.DIBtoJPG(dir.file("plain.jpg"), src, 100, 0), 0u);
    lib.DeleteDIB(src);
    const Bytes plain = readBytes(dir.file("plain.jpg"));
    Bytes cut = exifSegment(true, 0x0112, 3, 6);
    cut.resize(cut.size() - 10);
    cut[2] = 0, cut[3] = std::uint8_t(cut.size() - 2);
    const std::pair<const char*, Bytes> cases[] = {
        {"no EXIF block", plain},
        {"orientation 9", withSegment(plain, exifSegment(false, 0x0112, 3, 9))},
        {"orientation 0", withSegment(plain, exifSegment(true, 0x0112, 3, 0))},
        {"orientation as a long", withSegment(plain, exifSegment(true, 0x0112, 4, 6))},
        {"another tag", withSegment(plain, exifSegment(true, 0x0110, 3, 6))},
        {"block cut short", withSegment(plain, cut)},
    };
    for (const auto& [what, file] : cases) {
        SCOPED_TRACE(what);
        writeBytes(dir.file("x.jpg"), file);
        const Handle h = lib.JPGtoDIB(dir.file("x.jpg"));
        ASSERT_FALSE(isFailure(h));
        const View v(lib, h);
        EXPECT_EQ(v.header.biWidth, H);
        EXPECT_EQ(v.header.biHeight, W);
        EXPECT_EQ(v.at(5, 5), stored(6, false).at(5, 5));
        lib.DeleteDIB(h);
    }
}

} // namespace
