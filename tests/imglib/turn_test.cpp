// Lossless turning of JPEGs: the picture as shown turned, the EXIF orientation folded in and reset
// to 1, and refusals where the turn would cut partial edge blocks off.
#include "imglib/Fixtures.h"
#include "imglib/Orientation.h"
#include "imglib/Turn.h"

#include <algorithm>
#include <cstring>
#include <gtest/gtest.h>

using namespace imgtest;
using imglib::Turn;
using imglib::TurnRefusal;

namespace {

// Blocks of 16 x 16 in their own colour, whole chroma blocks of a 2 x 2 sampled JPEG.
Rgb blockColour(int x, int y) {
    const int bx = x / 16, by = y / 16;
    return {std::uint8_t(30 + 60 * bx), std::uint8_t(40 + 150 * by), std::uint8_t(220 - 50 * bx)};
}

// An APP1 EXIF segment whose first directory holds a comment tag and then the orientation.
Bytes exifSegment(bool bigEndian, int orientation) {
    Bytes seg{0xFF, 0xE1, 0, 0, 'E', 'x', 'i', 'f', 0, 0};
    const auto u16 = [&](unsigned v) {
        if (bigEndian)
            seg.insert(seg.end(), {std::uint8_t(v >> 8), std::uint8_t(v)});
        else
            seg.insert(seg.end(), {std::uint8_t(v), std::uint8_t(v >> 8)});
    };
    const auto u32 = [&](unsigned v) {
        bigEndian ? (u16(v >> 16), u16(v)) : (u16(v), u16(v >> 16));
    };
    const std::uint8_t order = bigEndian ? 'M' : 'I';
    seg.insert(seg.end(), {order, order});
    u16(42), u32(8), u16(2);
    u16(0x0131), u16(3), u32(1), u16(7), u16(0); // a software entry, left alone
    u16(0x0112), u16(3), u32(1), u16(unsigned(orientation)), u16(0);
    u32(0);
    seg[2] = std::uint8_t((seg.size() - 2) >> 8);
    seg[3] = std::uint8_t(seg.size() - 2);
    return seg;
}

// The upright w x h picture stored with the orientation, as a 2 x 2 sampled JPEG with EXIF.
Bytes photo(int w, int h, int orientation, bool bigEndian = false) {
    const Picture p = storedUpright(orientation, w, h, blockColour);
    Bytes jpeg = jpegFile(p, {.h = 2, .v = 2, .progressive = false, .quality = 100});
    const Bytes exif = exifSegment(bigEndian, orientation);
    jpeg.insert(jpeg.begin() + 2, exif.begin(), exif.end());
    return jpeg;
}

// Where pixel (x, y) of the turned picture was in the upright w x h one.
void beforeTurn(Turn turn, int x, int y, int w, int h, int& ux, int& uy) {
    switch (turn) {
    case Turn::Right:
        ux = y, uy = h - 1 - x;
        break;
    case Turn::Left:
        ux = w - 1 - y, uy = x;
        break;
    case Turn::Flip:
        ux = w - 1 - x, uy = y;
        break;
    }
}

// The EXIF orientation of the file's EXIF block; 0 when it has none.
int storedOrientation(const Bytes& jpeg) {
    const char tag[] = "Exif\0\0";
    const auto at = std::search(jpeg.begin(), jpeg.end(), tag, tag + 6);
    if (at == jpeg.end())
        return 0;
    return imglib::detail::exifOrientation(&*at, std::size_t(jpeg.end() - at));
}

struct TurnCase {
    int orientation;
    Turn turn;
    bool bigEndian;
};

class TurnTest : public ::testing::TestWithParam<TurnCase> {};

TEST_P(TurnTest, GivesTheShownPictureTurnedWithOrientationOne) {
    const auto [orientation, turn, bigEndian] = GetParam();
    constexpr int W = 48, H = 32;
    const imglib::TurnedJpeg t = imglib::turnJpeg(photo(W, H, orientation, bigEndian), turn);
    ASSERT_EQ(t.refusal, TurnRefusal::None);
    EXPECT_EQ(storedOrientation(t.bytes), 1);
    Decoded d;
    ASSERT_TRUE(libjpegDecode(t.bytes, 1, d));
    const bool quarter = turn != Turn::Flip;
    ASSERT_EQ(d.width, quarter ? H : W);
    ASSERT_EQ(d.height, quarter ? W : H);
    int worst = 0;
    for (int y = 0; y < d.height; ++y)
        for (int x = 0; x < d.width; ++x) {
            int ux = 0, uy = 0;
            beforeTurn(turn, x, y, W, H, ux, uy);
            if (ux % 16 < 3 || ux % 16 > 12 || uy % 16 < 3 || uy % 16 > 12)
                continue; // the decoder blends chroma across block edges
            const Rgb want = blockColour(ux, uy);
            const std::uint8_t* bgr = &d.samples[(std::size_t(y) * std::size_t(d.width) + x) * 3];
            worst = std::max({worst, std::abs(bgr[2] - want.r), std::abs(bgr[1] - want.g),
                              std::abs(bgr[0] - want.b)});
        }
    EXPECT_LE(worst, 12);
}

INSTANTIATE_TEST_SUITE_P(
    OrientationsAndTurns, TurnTest,
    ::testing::Values(TurnCase{1, Turn::Right, false}, TurnCase{1, Turn::Left, true},
                      TurnCase{1, Turn::Flip, false}, TurnCase{6, Turn::Right, true},
                      TurnCase{6, Turn::Left, false}, TurnCase{3, Turn::Flip, false},
                      TurnCase{5, Turn::Right, false}, TurnCase{7, Turn::Flip, true},
                      TurnCase{8, Turn::Left, false}, TurnCase{2, Turn::Right, true}));

TEST(TurnJpeg, PartialEdgeBlocksAreRefusedOnlyWhereTheTurnMovesThem) {
    struct Case {
        int w, h, orientation;
        Turn turn;
        bool refused;
    } cases[] = {
        {40, 32, 1, Turn::Right, false}, // the partial right column becomes the bottom row
        {40, 32, 1, Turn::Left, true},   {40, 32, 1, Turn::Flip, true},
        {32, 40, 1, Turn::Right, true},  {32, 40, 1, Turn::Flip, false},
        {40, 32, 6, Turn::Left, false}, // upright again: nothing moves
        {40, 32, 6, Turn::Right, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << " orientation " << c.orientation
                                        << " turn " << int(c.turn));
        const imglib::TurnedJpeg t = imglib::turnJpeg(photo(c.w, c.h, c.orientation), c.turn);
        EXPECT_EQ(t.refusal, c.refused ? TurnRefusal::PartialBlocks : TurnRefusal::None);
        EXPECT_EQ(t.bytes.empty(), c.refused);
        if (c.refused) {
            EXPECT_EQ(t.blockWidth, 16);
            EXPECT_EQ(t.blockHeight, 16);
        }
    }
}

TEST(TurnJpeg, WhatIsNoJpegIsRefused) {
    const Bytes whole = photo(32, 32, 1);
    const Bytes cases[] = {
        {}, {0xFF, 0xD8}, Bytes(whole.begin(), whole.begin() + 40), Bytes(200, 0x41)};
    for (const Bytes& bytes : cases) {
        const imglib::TurnedJpeg t = imglib::turnJpeg(bytes, Turn::Right);
        EXPECT_EQ(t.refusal, TurnRefusal::BadData) << bytes.size() << " bytes";
        EXPECT_TRUE(t.bytes.empty());
    }
}

TEST(TurnJpeg, OrientationResetLeavesOtherEntriesAndCutBlocksAlone) {
    Bytes jpeg = photo(16, 16, 6, true);
    imglib::resetExifOrientation(jpeg);
    EXPECT_EQ(storedOrientation(jpeg), 1);
    const char software[] = {0x01, 0x31, 0x00, 0x03, 0x00, 0x00, 0x00, 0x01, 0x00, 0x07};
    EXPECT_NE(std::search(jpeg.begin(), jpeg.end(), software, software + 10), jpeg.end());
    // A directory that runs past its segment is not written into.
    Bytes cut = photo(16, 16, 6, true);
    cut[4] = 0, cut[5] = 20; // the first entry no longer fits
    const Bytes before = cut;
    imglib::resetExifOrientation(cut);
    EXPECT_EQ(cut, before) << "a 20-byte segment holds no whole directory";
}

} // namespace
