// The handle table, the 8-bit reduction, reduced-scale JPEG decoding and header queries.
#include "imglib/Fixtures.h"

#include <cstring>
#include <gtest/gtest.h>
#include <set>
#include <thread>

using namespace imgtest;
using imglib::Handle;
using imglib::isFailure;

namespace {

// The test framework builds a new fixture for each test, so each one starts with its own folder
// and a library object that has issued no handles.
struct LibTest : ::testing::Test {
    TempDir dir;
    imglib::Library lib;

    // The file in.bmp is overwritten by each call and stays in the folder afterwards, which the
    // header query test uses. The caller owns the handle.
    Handle fromBmp(const Picture& p, int bits) {
        writeBytes(dir.file("in.bmp"), bmpFile(p, bits));
        return lib.BMPtoDIB(dir.file("in.bmp"));
    }
};

TEST_F(LibTest, HandlesAreDistinctValidAndForgottenAfterDelete) {
    writeBytes(dir.file("a.bmp"), bmpFile(gradient(4, 4), 24));
    std::set<Handle> seen;
    for (int i = 0; i < 50; ++i) {
        const Handle h = lib.ToDIB(dir.file("a.bmp"));
        ASSERT_FALSE(isFailure(h));
        // The insertion reports false for a value already in the set, so this checks that no two
        // live pictures share a handle.
        EXPECT_TRUE(seen.insert(h).second);
    }
    const Handle gone = *seen.begin();
    lib.DeleteDIB(gone);
    lib.DeleteDIB(gone);       // twice: ignored
    lib.DeleteDIB(0xDEADBEEF); // never issued: ignored
    // All four pointers start out non-null, so a null afterwards proves that the failed call
    // cleared it.
    void* info = &info;
    void* u1 = &info;
    void* bits = &info;
    void* u2 = &info;
    EXPECT_EQ(lib.MapDIB(gone, info, u1, bits, u2), imglib::ErrUnsupported);
    EXPECT_EQ(info, nullptr);
    EXPECT_EQ(bits, nullptr);
    EXPECT_EQ(lib.DIBto8Bit(gone), imglib::ErrUnsupported);
    // Fifty were made and one was deleted; the second delete and the unknown value must not lower
    // the count.
    EXPECT_EQ(lib.liveHandles(), 49u);

    // The largest handle, while the deleted one was the smallest, so this one is still live.
    const Handle live = *seen.rbegin();
    ASSERT_EQ(lib.MapDIB(live, info, u1, bits, u2), 0u);
    EXPECT_EQ(u1, nullptr);
    EXPECT_EQ(u2, nullptr);
    // The pixels follow the 40-byte header directly.
    EXPECT_EQ(static_cast<std::uint8_t*>(bits) - static_cast<std::uint8_t*>(info), 40)
        << "24-bit images carry no colour table";
}

TEST_F(LibTest, ReductionTo8BitKeepsPalettesAndQuantisesTrueColour) {
    const Picture four = palettePicture(9, 5, 4);
    const Handle h4 = fromBmp(four, 4);
    // The reduction works on the picture behind the same handle, so the view is made after it.
    ASSERT_EQ(lib.DIBto8Bit(h4, 0, 0), 0u);
    View v4(lib, h4);
    EXPECT_EQ(v4.header.biBitCount, 8);
    EXPECT_EQ(v4.header.biSizeImage, v4.rowBytes() * 5);
    // The colour table has the full 256 entries of 4 bytes, although a 4-bit source can use 16 at
    // most.
    EXPECT_EQ(static_cast<const std::uint8_t*>(v4.bits) -
                  reinterpret_cast<const std::uint8_t*>(v4.colours),
              1024);
    // The indices themselves must survive, not only the colours they lead to.
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 9; ++x)
            EXPECT_EQ(v4.index(x, y), four.index[std::size_t(y * 9 + x)]);
    EXPECT_EQ(maxDifference(v4, four), 0);

    Picture few;
    few.width = 20;
    few.height = 10;
    const Rgb colours[] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {250, 250, 250}, {10, 10, 10}};
    // Runs of seven pixels do not divide the row of 20, so the stripes shift from row to row. With
    // only five colours a palette of 256 has ample room, which is why a difference of 2 is all
    // that is allowed.
    for (int i = 0; i < 200; ++i)
        few.colour.push_back(colours[(i / 7) % 5]);
    const Handle h24 = fromBmp(few, 24);
    ASSERT_EQ(lib.DIBto8Bit(h24), 0u);
    const View v24(lib, h24);
    EXPECT_EQ(v24.header.biBitCount, 8);
    EXPECT_LE(maxDifference(v24, few), 2);
}

// Decoding into the caller's block gives what the handle holds: the same description and the
// same rows, the row padding cleared whatever the block held before. A refused block and a
// truncated file are failures.
TEST_F(LibTest, JpegIntoTheCallersBlockMatchesItsHandle) {
    // A width of 33 makes the row padding matter: 99 bytes of colour are padded to 100, and 33
    // bytes of grey to 36.
    writeBytes(dir.file("c.bmp"), bmpFile(gradient(33, 7), 24));
    const Handle colour = lib.BMPtoDIB(dir.file("c.bmp"));
    ASSERT_EQ(lib.DIBtoJPG(dir.file("c.jpg"), colour, 90, 0), 0u);
    // Colour type 0 is grey, so this picture takes the 8-bit path with a palette, while the other
    // one takes the 24-bit path.
    PngSpec grey{33, 7, 0, 8, false, {}, {}};
    for (int i = 0; i < 33 * 7; ++i)
        grey.samples.push_back(std::uint8_t(i * 5));
    writeBytes(dir.file("g.png"), pngFile(grey));
    const Handle greyHandle = lib.PNGtoDIB(dir.file("g.png"));
    ASSERT_EQ(lib.DIBtoJPG(dir.file("g.jpg"), greyHandle, 90, 0), 0u);
    lib.DeleteDIB(colour);
    lib.DeleteDIB(greyHandle);

    for (const char* name : {"c.jpg", "g.jpg"}) {
        SCOPED_TRACE(name);
        const Handle h = lib.JPGtoDIB(dir.file(name));
        const View v(lib, h);
        // The 0xAB filling makes padding that was not cleared differ from the handle's rows. The 8
        // spare bytes show that a block larger than needed is accepted.
        std::vector<std::uint8_t> block(v.header.biSizeImage + 8, 0xAB);
        platform::BitmapInfo d{};
        // The library hands over the description and gets back the memory to decode into, so the
        // size can be checked here before any row is compared.
        const auto place = [&](const platform::BitmapInfo& info) {
            EXPECT_EQ(info.bmiHeader.biSizeImage, v.header.biSizeImage);
            return std::span<std::uint8_t>(block);
        };
        ASSERT_EQ(lib.JPGtoBlock(dir.file(name), place, d), 0u);
        EXPECT_EQ(std::memcmp(&d.bmiHeader, &v.header, sizeof d.bmiHeader), 0);
        // A 24-bit picture has no colour table, so the comparison below covers zero bytes and
        // passes.
        const int colours = v.header.biBitCount == 8 ? 256 : 0;
        EXPECT_EQ(std::memcmp(d.bmiColors, v.colours, 4 * std::size_t(colours)), 0);
        EXPECT_EQ(std::memcmp(block.data(), v.bits, v.header.biSizeImage), 0);
        lib.DeleteDIB(h);
    }

    platform::BitmapInfo d{};
    // An empty span is how the caller refuses, and it is reported as ErrTooLarge.
    const auto refuse = [](const platform::BitmapInfo&) { return std::span<std::uint8_t>(); };
    EXPECT_EQ(lib.JPGtoBlock(dir.file("c.jpg"), refuse, d), imglib::ErrTooLarge);
    Bytes cut = readBytes(dir.file("c.jpg"));
    // Keeping three fifths leaves the headers readable, so the failure comes from the missing
    // picture data.
    cut.resize(cut.size() * 3 / 5);
    writeBytes(dir.file("cut.jpg"), cut);
    // 924 bytes, more than the 700 that seven padded colour rows need, so the block's size cannot
    // be the cause of a failure.
    std::vector<std::uint8_t> block(33 * 7 * 4);
    const auto place = [&](const platform::BitmapInfo&) { return std::span<std::uint8_t>(block); };
    EXPECT_EQ(lib.JPGtoBlock(dir.file("cut.jpg"), place, d), imglib::ErrBadData);
    EXPECT_EQ(lib.JPGtoBlock(dir.file("missing.jpg"), place, d), imglib::ErrOpen);
    // Decoding into a block must issue no handle, whether it succeeds or fails. The handles made
    // above were all deleted.
    EXPECT_EQ(lib.liveHandles(), 0u);
}

TEST_F(LibTest, ReducedScaleJpegPicksTheSmallestScaleThatStillFits) {
    const Handle src = fromBmp(gradient(800, 600), 24);
    ASSERT_EQ(lib.DIBtoJPG(dir.file("big.jpg"), src, 90, 0), 0u);
    struct Case {
        int minWidth, minHeight, width, height;
    };
    // The reduced sizes are 100 x 75, 200 x 150 and 400 x 300, and both sides must reach their
    // minimum. A minimum of 101 x 75 therefore needs 200 x 150, and 401 x 1 needs the full picture
    // because of its width alone. A minimum beyond the picture gives full size, as does 0 x 0,
    // while 1 x 1 gives the smallest.
    const Case cases[] = {
        {100, 75, 100, 75}, {101, 75, 200, 150},    {100, 76, 200, 150}, {400, 300, 400, 300},
        {401, 1, 800, 600}, {1000, 1000, 800, 600}, {0, 0, 800, 600},    {1, 1, 100, 75},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.minWidth) + "x" + std::to_string(c.minHeight));
        const Handle h = lib.JPGtoDIBScaled(dir.file("big.jpg"), c.minWidth, c.minHeight);
        ASSERT_FALSE(isFailure(h));
        const View v(lib, h);
        EXPECT_EQ(v.header.biWidth, c.width);
        EXPECT_EQ(v.header.biHeight, c.height);
        lib.DeleteDIB(h);
    }
    // The second limit counts pixels: 100 x 75 is 7500 and fits into 10000, while the full 480000
    // do not.
    imglib::Library small(imglib::Limits{30000, 10000});
    EXPECT_FALSE(isFailure(small.JPGtoDIBScaled(dir.file("big.jpg"), 100, 75)))
        << "the limits apply to the reduced result";
    EXPECT_EQ(small.JPGtoDIB(dir.file("big.jpg")), imglib::ErrTooLarge);
}

TEST_F(LibTest, HeaderQueryMatchesTheDecoderWithoutDecoding) {
    Picture p = gradient(30, 20);
    // A resolution other than zero lets the header comparison cover those fields too.
    p.pelsPerMeter = 3780;
    const Handle src = fromBmp(p, 24);
    const Picture pal = palettePicture(30, 20, 4);
    writeBytes(dir.file("pal.bmp"), bmpFile(pal, 4));
    const Handle src4 = lib.BMPtoDIB(dir.file("pal.bmp"));
    ASSERT_EQ(lib.DIBtoJPG(dir.file("h.jpg"), src, 90, 0), 0u);
    ASSERT_EQ(lib.DIBtoPNG(dir.file("h.png"), src, 0), 0u);
    ASSERT_EQ(lib.DIBtoPNG(dir.file("h4.png"), src4, 0), 0u);
    ASSERT_EQ(lib.DIBtoGIF(dir.file("h.gif"), src4, 0), 0u);
    for (const std::string name : {"h.jpg", "h.png", "h4.png", "h.gif", "pal.bmp", "in.bmp"}) {
        SCOPED_TRACE(name);
        platform::BitmapInfo info{};
        ASSERT_EQ(lib.headerOf(dir.file(name), info), 0u);
        const Handle h = lib.ToDIB(dir.file(name));
        const View v(lib, h);
        // All 40 header bytes are compared, so sizes, depth and resolution must agree with the
        // decoder's result.
        EXPECT_EQ(std::memcmp(&info.bmiHeader, &v.header, 40), 0);
        if (v.header.biBitCount <= 8) {
            // 4 << bits is the table's size in bytes: 64 for 4 bits and 1024 for 8.
            EXPECT_EQ(std::memcmp(info.bmiColors, v.colours, 4u << v.header.biBitCount), 0);
        }
    }

    // A header that promises far too much is still described; only decoding refuses it.
    Bytes png = readBytes(dir.file("h.png"));
    png[16] = 0x00, png[17] = 0x01, png[18] = 0x86, png[19] = 0xA0; // 100000 wide
    // The width is covered by the chunk's checksum, which has to be made anew or the file would
    // count as corrupt instead of too large. It runs over the 4 bytes of type and 13 of data,
    // offsets 12 to 28, and is stored from 29 on, highest byte first.
    std::uint32_t c = 0xFFFFFFFF;
    for (std::size_t i = 12; i < 29; ++i) {
        c ^= png[i];
        for (int k = 0; k < 8; ++k)
            c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1)));
    }
    c = ~c;
    for (int i = 0; i < 4; ++i)
        png[29 + std::size_t(i)] = std::uint8_t(c >> (24 - 8 * i));
    writeBytes(dir.file("wide.png"), png);
    platform::BitmapInfo info{};
    ASSERT_EQ(lib.headerOf(dir.file("wide.png"), info), 0u);
    EXPECT_EQ(info.bmiHeader.biWidth, 100000);
    EXPECT_EQ(lib.PNGtoDIB(dir.file("wide.png")), imglib::ErrTooLarge);
    EXPECT_EQ(lib.headerOf(dir.file("none.png"), info), imglib::ErrOpen);
}

// A progressive JPEG is decoded from all its coefficients at once, 128 bytes for each 8 x 8 block
// of each component (30 x 20 at 2 x 2 sampling: 4 x 3 grey blocks and 2 x 2 of each colour).
TEST_F(LibTest, HeaderTellsWhatAProgressiveDecodeHolds) {
    const Handle src = fromBmp(gradient(30, 20), 24);
    ASSERT_EQ(lib.DIBtoJPG(dir.file("b.jpg"), src, 90, 0), 0u);
    ASSERT_EQ(lib.DIBtoJPG(dir.file("p.jpg"), src, 90, 1), 0u);
    writeBytes(dir.file("p.bmp"), bmpFile(gradient(30, 20), 24));
    const std::pair<const char*, std::size_t> cases[] = {
        {"b.jpg", 0}, {"p.jpg", (12 + 4 + 4) * 128}, {"p.bmp", 0}};
    for (const auto& [name, expected] : cases) {
        platform::BitmapInfo info{};
        // Starts at 99 so that an expected 0 proves the call wrote the value.
        std::size_t bytes = 99;
        ASSERT_EQ(lib.headerOf(dir.file(name), info, &bytes), 0u) << name;
        EXPECT_EQ(bytes, expected) << name;
    }
}

TEST_F(LibTest, DecodesInParallelThreads) {
    const Handle src = fromBmp(gradient(120, 90), 24);
    ASSERT_EQ(lib.DIBtoJPG(dir.file("t.jpg"), src, 90, 0), 0u);
    ASSERT_EQ(lib.DIBtoPNG(dir.file("t.png"), src, 0), 0u);
    // Deleted before the threads start, so the count at the end must come to zero.
    lib.DeleteDIB(src);
    std::vector<std::thread> threads;
    // Each thread writes only its own element, and the vector is read after the joins, so no lock
    // is needed.
    std::vector<int> failures(8, 0);
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&, t] {
            // Odd rounds decode a reduced JPEG and even ones a PNG, so both decoders run at once
            // on one shared library object.
            for (int i = 0; i < 20; ++i) {
                const Handle h = (i % 2) ? lib.JPGtoDIBScaled(dir.file("t.jpg"), 30, 20)
                                         : lib.PNGtoDIB(dir.file("t.png"));
                void *info = nullptr, *u1 = nullptr, *bits = nullptr, *u2 = nullptr;
                if (isFailure(h) || lib.MapDIB(h, info, u1, bits, u2) != 0)
                    ++failures[std::size_t(t)];
                // Also reached with a failure value, which is ignored like any handle that was not
                // issued.
                lib.DeleteDIB(h);
            }
        });
    for (std::thread& t : threads)
        t.join();
    EXPECT_EQ(failures, std::vector<int>(8, 0));
    EXPECT_EQ(lib.liveHandles(), 0u);
}

} // namespace
