// BMPREAD: header checks in order, the header-only purpose, colour tables and pixel offsets, and
// hostile files that must be refused without reading outside the file.
#include "bmp_fixtures.h"
#include "imaging/BmpFile.h"
#include "imaging/ImagingState.h"
#include "support/AllocationMeter.h"

#include <cstdio>
#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <optional>
#include <unistd.h>

using namespace imaging_test;

namespace {

// One state serves every read within a test, so a test can check what a second file leaves of the
// first. Googletest builds a new fixture, and so a new state and folder, for each test.
struct ReadFixture : ::testing::Test {
    ScratchFolder dir;
    ImagingState st;

    // Reads the file as a loader would: failure flag cleared first.
    bool read(const std::vector<std::uint8_t>& bytes, std::uint8_t purpose = 0) {
        st.Load.SourceFileName = dir.write("in.bmp", bytes);
        // Purpose 3 asks for the header alone; the default of 0 also loads colours and pixels.
        st.Load.LoadPurpose = purpose;
        st.Load.LoadFailed = 0;
        imaging::BMPREAD(st);
        return st.Load.LoadFailed == 0;
    }
    const platform::BitmapInfoHeader& header() const { return st.Slots.Description[0].bmiHeader; }
    const std::uint8_t* buffer() const { return st.Slots.PixelBuf.data(); }
};

// The spec is built by a function, so that each row of the table can describe its file in place
// and the file is made only when its turn comes.
struct HeaderCase {
    const char* name;
    std::function<BmpSpec()> make;
    bool accepted;
};

// Takes the spec by value and hands back the changed copy, which lets a table entry be a single
// expression: a valid picture with one thing wrong.
BmpSpec with(BmpSpec s, const std::function<void(BmpSpec&)>& change) {
    change(s);
    return s;
}

} // namespace

// Each case departs from an acceptable file in one respect, and the side limits are tested on both
// sides of the edge: 10000 passes, 10001 does not. The state is not reset between cases, so the
// header checks after each read also show that the refused file replaced the header of the case
// before.
TEST_F(ReadFixture, HeaderChecks) {
    const HeaderCase cases[] = {
        {"10000 wide", [] { return plainSpec(10000, 1, 24); }, true},
        {"10001 wide", [] { return plainSpec(10001, 1, 24); }, false},
        {"10000 high", [] { return plainSpec(1, 10000, 1); }, true},
        {"10001 high", [] { return plainSpec(1, 10001, 1); }, false},
        {"top-down", [] { return with(plainSpec(4, 4, 8), [](BmpSpec& s) { s.height = -4; }); },
         true},
        {"top-down 10001 high",
         [] { return with(plainSpec(1, 10001, 1), [](BmpSpec& s) { s.height = -10001; }); }, false},
        {"top-down without end",
         [] { return with(plainSpec(4, 4, 8), [](BmpSpec& s) { s.height = INT32_MIN; }); }, false},
        {"top-down run-length data",
         [] {
             // The same negative height is accepted for uncompressed rows; it is the combination
             // with run-length data that must be refused.
             return with(plainSpec(4, 4, 8), [](BmpSpec& s) {
                 s.height = -4;
                 s.compression = platform::BI_RLE8;
             });
         },
         false},
        {"zero width", [] { return with(plainSpec(4, 4, 8), [](BmpSpec& s) { s.width = 0; }); },
         false},
        {"57-byte header",
         [] { return with(plainSpec(4, 4, 8), [](BmpSpec& s) { s.headerSize = 57; }); }, false},
        {"header beyond the file",
         [] { return with(plainSpec(4, 4, 8), [](BmpSpec& s) { s.headerSize = 124000; }); }, false},
        {"not BM",
         [] { return with(plainSpec(4, 4, 8), [](BmpSpec& s) { s.signature[0] = 'X'; }); }, true},
        {"41 bits", [] { return with(plainSpec(4, 4, 8), [](BmpSpec& s) { s.bits = 41; }); },
         false},
        {"2 bits", [] { return with(plainSpec(4, 4, 8), [](BmpSpec& s) { s.bits = 2; }); }, false},
        {"257 colours",
         [] { return with(plainSpec(4, 4, 8), [](BmpSpec& s) { s.clrUsed = 257; }); }, false},
        {"RLE8 on 24 bits",
         [] { return with(plainSpec(4, 4, 24), [](BmpSpec& s) { s.compression = 1; }); }, false},
        {"JPEG inside",
         [] { return with(plainSpec(4, 4, 24), [](BmpSpec& s) { s.compression = 4; }); }, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const BmpSpec spec = c.make();
        EXPECT_EQ(read(makeBmp(spec)), c.accepted);
        // A rejected header is still what slot 0 holds afterwards, top-down turned around.
        EXPECT_EQ(header().biWidth, spec.width);
        // INT32_MIN has no positive counterpart in 32 bits, so std::abs must not see it; the
        // reader is expected to store INT32_MAX instead. A height of -10001 simply comes back as
        // 10001, although the file is refused.
        EXPECT_EQ(header().biHeight, spec.height == INT32_MIN ? INT32_MAX : std::abs(spec.height));
    }
}

// The first file leaves known values behind: colour entry 9 holds the bytes 253, 4, 11, 18 and the
// first pixel is 5. The refused file carries 0xEE throughout, so a single byte copied from it into
// either place would show.
TEST_F(ReadFixture, RejectedHeaderLeavesColoursAndPixels) {
    ASSERT_TRUE(read(makeBmp(plainSpec(4, 4, 8))));
    const platform::RgbQuad colour = st.Slots.Description[0].bmiColors[9];
    const std::uint8_t firstPixel = buffer()[0];
    BmpSpec bad = plainSpec(4, 4, 8);
    bad.headerSize = 57;
    bad.colours.assign(1024, 0xEE);
    bad.pixels.assign(bad.pixels.size(), 0xEE);
    EXPECT_FALSE(read(makeBmp(bad)));
    EXPECT_EQ(std::memcmp(&st.Slots.Description[0].bmiColors[9], &colour, 4), 0);
    EXPECT_EQ(buffer()[0], firstPixel);
}

// Rows are padded to a multiple of four bytes. Three 24-bit pixels take 9 bytes, padded to 12, and
// two such rows give 24; one 1-bit pixel still takes 4 bytes a row, so five rows give 20.
TEST_F(ReadFixture, FillsComputedImageSize) {
    struct Case {
        int w, h, bits;
        std::uint32_t size;
    } cases[] = {{40, 30, 8, 1200}, {3, 2, 24, 24}, {1, 5, 1, 20}, {5, 2, 32, 40}};
    for (const auto& c : cases) {
        ASSERT_TRUE(read(makeBmp(plainSpec(c.w, c.h, c.bits))));
        EXPECT_EQ(header().biSizeImage, c.size) << c.w << "x" << c.h << "x" << c.bits;
    }
}

// Each row is 9 bytes padded to 12. The file really holds the 5000 bytes it declares, so the
// smaller size can come only from the reader's own computation and not from the file running out.
TEST_F(ReadFixture, CapsUncompressedImageSizeToTheComputedOne) {
    BmpSpec s = plainSpec(3, 3, 24); // 36 bytes
    s.sizeImage = 5000;
    s.pixels.resize(5000, 0);
    ASSERT_TRUE(read(makeBmp(s)));
    EXPECT_EQ(header().biSizeImage, 36u);
}

// The second picture needs 1200 bytes and the first only 16, so comparing 64 bytes also catches a
// write past the end of the old picture. Just the header may change.
TEST_F(ReadFixture, HeaderOnlyKeepsColoursAndPixels) {
    ASSERT_TRUE(read(makeBmp(plainSpec(4, 4, 8))));
    const auto colours = st.Slots.Description[0];
    std::vector<std::uint8_t> before(buffer(), buffer() + 64);
    BmpSpec next = plainSpec(40, 30, 8);
    next.colours.assign(1024, 0xAA);
    next.pixels.assign(next.pixels.size(), 0xAA);
    ASSERT_TRUE(read(makeBmp(next), 3));
    EXPECT_EQ(header().biWidth, 40);
    EXPECT_EQ(header().biHeight, 30);
    EXPECT_EQ(std::memcmp(st.Slots.Description[0].bmiColors, colours.bmiColors, 1024), 0);
    EXPECT_TRUE(std::equal(before.begin(), before.end(), buffer()));
}

// The table in the file has 16 entries of four bytes, hence 64 bytes of colours. Entry 16 is
// planted in the slot before the read, and its red of 3 must survive, because the reader may touch
// entries 0 to 15 only.
TEST_F(ReadFixture, UsedColoursAndPixelOffset) {
    BmpSpec s = plainSpec(4, 2, 8);
    s.clrUsed = 16;
    s.colours.assign(64, 0x11);
    s.gap = 100; // whatever lies between is skipped: the pixels start at bfOffBits
    st.Slots.Description[0].bmiColors[16] = {1, 2, 3, 4};
    ASSERT_TRUE(read(makeBmp(s)));
    EXPECT_EQ(st.Slots.Description[0].bmiColors[15].rgbRed, 0x11);
    EXPECT_EQ(st.Slots.Description[0].bmiColors[16].rgbRed, 3); // beyond the count: kept
    EXPECT_EQ(st.Load.ColourCount, 16);
    EXPECT_TRUE(std::equal(s.pixels.begin(), s.pixels.end(), buffer()));
}

// The three masks arrive in the first three colour entries as raw 32-bit values, which is why they
// are copied out with memcpy and not read as colours. The bytes 00 F8 00 00 give 0xF800 in
// little-endian order.
TEST_F(ReadFixture, BitFieldMasksAreRead) {
    BmpSpec s = plainSpec(2, 2, 16);
    s.compression = platform::BI_BITFIELDS;
    s.colours = {0x00, 0xF8, 0, 0, 0xE0, 0x07, 0, 0, 0x1F, 0, 0, 0}; // 5-6-5
    ASSERT_TRUE(read(makeBmp(s)));
    const auto* masks = st.Slots.Description[0].bmiColors;
    std::uint32_t red = 0, green = 0, blue = 0;
    std::memcpy(&red, &masks[0], 4);
    std::memcpy(&green, &masks[1], 4);
    std::memcpy(&blue, &masks[2], 4);
    EXPECT_EQ(red, 0xF800u);
    EXPECT_EQ(green, 0x07E0u);
    EXPECT_EQ(blue, 0x001Fu);
    EXPECT_EQ(st.Load.ColourCount, 3); // the masks are not a palette to be replaced
    EXPECT_TRUE(std::equal(s.pixels.begin(), s.pixels.end(), buffer()));
}

// The stream is 16 bytes long while the unpacked picture would take 8. The declared size must
// therefore stand as it is here, unlike that of an uncompressed file, which is cut to the computed
// size.
TEST_F(ReadFixture, RunLengthDataStaysCompressed) {
    // 4 x 2, RLE8: a run, a delta, an end of line, literal pixels, end of bitmap.
    const std::vector<std::uint8_t> stream = {2, 7, 0, 2, 1, 0, 0, 0, 0, 3, 1, 2, 3, 0, 0, 1};
    BmpSpec s = plainSpec(4, 2, 8);
    s.compression = platform::BI_RLE8;
    s.sizeImage = std::uint32_t(stream.size());
    s.pixels = stream;
    ASSERT_TRUE(read(makeBmp(s)));
    EXPECT_EQ(header().biCompression, platform::BI_RLE8);
    EXPECT_EQ(header().biSizeImage, stream.size());
    EXPECT_TRUE(std::equal(stream.begin(), stream.end(), buffer()));
}

// The state is carried from case to case, and the buffer must still have its standard size after
// every one. A reader that made room for the declared picture before checking the file's length
// would fail this even if it refused the file in the end.
TEST_F(ReadFixture, HostileFilesAreRefused) {
    struct Case {
        const char* name;
        std::vector<std::uint8_t> bytes;
    };
    std::vector<Case> cases;
    auto full = makeBmp(plainSpec(16, 16, 8));
    cases.push_back({"empty", {}});
    // The two headers take 14 + 40 = 54 bytes, so this file is one byte short of them.
    cases.push_back({"shorter than the headers", {full.begin(), full.begin() + 53}});
    // An 8-bit table takes 1024 bytes, of which 500 are present.
    cases.push_back({"colour table cut", {full.begin(), full.begin() + 54 + 500}});
    cases.push_back({"pixels cut", {full.begin(), full.end() - 1}});
    BmpSpec farOffset = plainSpec(16, 16, 8);
    // Adding the 256 bytes of pixels to this offset in 32 bits would wrap round to 240, which lies
    // inside the file, so the sum has to be made in a wider type or avoided.
    farOffset.offBits = 0xFFFFFFF0;
    cases.push_back({"pixel offset past the end", makeBmp(farOffset)});
    BmpSpec manyColours = plainSpec(2, 2, 24);
    manyColours.clrUsed = 256; // a 256-entry table the file does not hold
    cases.push_back({"colour table past the end", makeBmp(manyColours)});
    BmpSpec rle = plainSpec(4, 4, 8);
    rle.compression = platform::BI_RLE8;
    rle.sizeImage = 0xFFFFFF00; // a stream far past the end of the file (and of the buffer)
    rle.pixels = {0, 1};
    cases.push_back({"RLE stream past the end", makeBmp(rle)});
    BmpSpec huge = plainSpec(1, 1, 32);
    huge.width = huge.height = 10000; // 400 MB promised, 4 bytes present
    cases.push_back({"huge dimensions", makeBmp(huge)});

    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(read(c.bytes));
        EXPECT_EQ(st.Slots.PixelBuf.size(), imaging::PixelBuffer::StandardSize);
    }
}

// A small picture in a file made sparse far beyond it: padded after its pixels, or with its
// pixels moved far from the header. Only the picture is read.
TEST_F(ReadFixture, AFileFarLargerThanItsPictureCostsThePictureOnly) {
    constexpr std::uint32_t Far = std::uint32_t(3) << 29; // 1.5 GB
    const BmpSpec plain = plainSpec(10, 10, 24);
    ASSERT_TRUE(read(makeBmp(plain)));
    // Copied now because the buffer is cleared and filled again for each layout below. The picture
    // has ten rows of 30 bytes padded to 32, 320 bytes in all.
    const std::vector<std::uint8_t> expected(buffer(), buffer() + plain.pixels.size());
    BmpSpec moved = plain;
    moved.offBits = Far;
    std::vector<std::uint8_t> headerOnly = makeBmp(moved);
    // The pixels are cut off the end, leaving the headers with an offset that points to Far; the
    // second layout writes the pixels there.
    headerOnly.resize(headerOnly.size() - plain.pixels.size());
    const std::string path = dir.write("in.bmp", {});
    const std::pair<const char*, std::function<void()>> layouts[] = {
        {"padded",
         [&] {
             dir.write("in.bmp", makeBmp(plain));
             // Growing a file with truncate adds a hole that reads as zeros, so no 1.5 GB has to
             // be written.
             ASSERT_EQ(truncate(path.c_str(), Far), 0);
         }},
        {"pixels far from the header",
         [&] {
             dir.write("in.bmp", headerOnly);
             std::FILE* f = std::fopen(path.c_str(), "r+b");
             ASSERT_NE(f, nullptr);
             // Writing after a seek past the end leaves a gap in the same way; fseeko takes an
             // off_t for the position.
             fseeko(f, Far, SEEK_SET);
             std::fwrite(plain.pixels.data(), 1, plain.pixels.size(), f);
             std::fclose(f);
         }},
    };
    for (const auto& [what, make] : layouts) {
        SCOPED_TRACE(what);
        make();
        // Without this the pixels of the previous read would still be there and would match even
        // if nothing had been loaded.
        std::memset(st.Slots.PixelBuf.data(), 0, expected.size());
        st.Load.SourceFileName = path;
        st.Load.LoadFailed = 0;
        std::optional<testsupport::AllocationMeter> meter;
        if (testsupport::AllocationMeter::available())
            meter.emplace();
        // The meter is started just before this call and ended right after its peak is checked, so
        // that it covers the read and not the making of the file. One megabyte leaves ample room
        // for 320 bytes of picture but none for reading the file whole.
        imaging::BMPREAD(st);
        if (meter) {
            EXPECT_LT(meter->peak(), std::size_t(1) << 20);
        }
        meter.reset();
        ASSERT_EQ(st.Load.LoadFailed, 0);
        EXPECT_TRUE(std::equal(expected.begin(), expected.end(), buffer()));
    }
}

// Files of every header kind read into the description and rows of the same picture stored
// under the 40-byte header, bottom-up.
TEST_F(ReadFixture, EveryHeaderKindGivesThePlainDescription) {
    // Each spec is read twice, first under the 40-byte header to get the expected result and then
    // under the header in question. Both reads go through the same reader, so this test shows that
    // the header kinds agree with each other.
    BmpSpec bitFields = plainSpec(5, 3, 16);
    bitFields.compression = platform::BI_BITFIELDS;
    bitFields.colours = {0x00, 0xF8, 0, 0, 0xE0, 0x07, 0, 0, 0x1F, 0, 0, 0}; // 5-6-5
    BmpSpec bitFieldsAndTable = bitFields; // a table after the masks, as in a 40-byte file
    bitFieldsAndTable.clrUsed = 5;
    // The first 12 bytes stay as the masks and 8 bytes of 0x42 follow, which makes five entries of
    // four bytes, as clrUsed says.
    bitFieldsAndTable.colours.resize(20, 0x42);
    const BmpSpec sixteen = bitFields, sixteenTable = bitFieldsAndTable;
    struct Case {
        const char* name;
        BmpSpec spec;
        std::uint32_t headerSize;
        bool topDown;
    } const cases[] = {
        {"40, top-down", plainSpec(5, 3, 8), 40, true},
        {"OS/2 1.x", plainSpec(5, 3, 8), 12, false},
        {"OS/2 1.x, 1 bit", plainSpec(9, 2, 1), 12, false},
        {"OS/2 1.x, 24 bits", plainSpec(5, 3, 24), 12, false},
        {"OS/2 2.x, 16 bytes", plainSpec(5, 3, 8), 16, false},
        {"OS/2 2.x, 64 bytes", plainSpec(5, 3, 4), 64, false},
        {"52", plainSpec(5, 3, 24), 52, false},
        {"56", sixteen, 56, false},
        {"V4", plainSpec(5, 3, 8), 108, false},
        {"V4, top-down", plainSpec(5, 3, 24), 108, true},
        {"V4, bit fields", sixteen, 108, false},
        {"V5", plainSpec(5, 3, 32), 124, false},
        {"V5, bit fields, top-down", sixteen, 124, true},
        {"V5, bit fields and a table", sixteenTable, 124, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(read(makeBmp(c.spec)));
        const platform::BitmapInfo expected = st.Slots.Description[0];
        const std::int16_t colours = st.Load.ColourCount;
        const std::vector<std::uint8_t> rows(buffer(), buffer() + header().biSizeImage);
        // The description is cleared so that a field or colour the second read fails to set cannot
        // pass with the value left by the first.
        st.Slots.Description[0] = {};

        ASSERT_TRUE(read(makeBmpWithHeader(c.spec, c.headerSize, c.topDown)));
        EXPECT_EQ(header().biSize, 40u);
        EXPECT_EQ(header().biWidth, c.spec.width);
        EXPECT_EQ(header().biHeight, c.spec.height);
        EXPECT_EQ(header().biBitCount, c.spec.bits);
        EXPECT_EQ(header().biCompression, c.spec.compression);
        EXPECT_EQ(header().biSizeImage, expected.bmiHeader.biSizeImage);
        // The headers of 12 and 16 bytes end before the resolution fields, so the reader has to
        // supply 0; the longer ones carry the 2835 written by infoHeader.
        EXPECT_EQ(header().biXPelsPerMeter, c.headerSize < 40 ? 0 : 2835);
        EXPECT_EQ(st.Load.ColourCount, colours);
        for (int i = 0; i < colours; ++i) {
            const platform::RgbQuad& got = st.Slots.Description[0].bmiColors[i];
            const platform::RgbQuad& want = expected.bmiColors[i];
            // Blue, green and red are packed into one number so that a single check covers all
            // three. The fourth byte is checked apart, since the 3-byte entries of a 12-byte
            // header do not have one and it must come out as 0.
            EXPECT_EQ(got.rgbBlue | got.rgbGreen << 8 | got.rgbRed << 16,
                      want.rgbBlue | want.rgbGreen << 8 | want.rgbRed << 16)
                << i;
            EXPECT_EQ(got.rgbReserved, c.headerSize == 12 ? 0 : want.rgbReserved) << i;
        }
        EXPECT_TRUE(std::equal(rows.begin(), rows.end(), buffer()));
    }
}

// Compression numbers mean different things in the OS/2 and Windows headers, so the reader must
// look at the header's size before it trusts the number: 3 under 64 bytes is not a set of masks.
TEST_F(ReadFixture, HeaderKindsThisReaderCannotShowAreRefused) {
    BmpSpec huffman = plainSpec(8, 2, 1);
    huffman.compression = 3; // OS/2 2.x: Huffman 1D, not bit fields
    BmpSpec rle24 = plainSpec(4, 2, 24);
    rle24.compression = 4; // OS/2 2.x: RLE24
    BmpSpec jpeg = plainSpec(4, 2, 24);
    jpeg.compression = 4; // V5: an embedded JPEG
    BmpSpec rle = plainSpec(4, 2, 8);
    rle.compression = platform::BI_RLE8;
    rle.pixels = {0, 1, 0, 0, 0, 0, 0, 0}; // an end of bitmap, padded to the two rows' size
    struct Case {
        const char* name;
        std::vector<std::uint8_t> bytes;
    } const cases[] = {
        {"Huffman", makeBmpWithHeader(huffman, 64, false)},
        {"RLE24", makeBmpWithHeader(rle24, 64, false)},
        {"JPEG", makeBmpWithHeader(jpeg, 124, false)},
        {"top-down run-length data", makeBmpWithHeader(rle, 108, true)},
        {"V5 cut inside its header",
         [] {
             auto f = makeBmpWithHeader(plainSpec(4, 2, 24), 124, false);
             // The file ends 24 bytes before its 124-byte header does.
             f.resize(14 + 100);
             return f;
         }()},
        {"OS/2 1.x colours cut",
         [] {
             auto f = makeBmpWithHeader(plainSpec(4, 2, 8), 12, false);
             // Of the 256 three-byte entries only 200 are kept.
             f.resize(14 + 12 + 3 * 200);
             return f;
         }()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(read(c.bytes));
    }
}

TEST_F(ReadFixture, MissingOrUnnamedFileFails) {
    st.Load.SourceFileName = "";
    imaging::BMPREAD(st);
    EXPECT_EQ(st.Load.LoadFailed, 1);
    // Cleared so that the second check cannot pass on the failure of the first call.
    st.Load.LoadFailed = 0;
    st.Load.SourceFileName = dir.path("absent.bmp");
    imaging::BMPREAD(st);
    EXPECT_EQ(st.Load.LoadFailed, 1);
}

// Pictures of 16 bits and more hold their colours in the pixels, so the bit count alone gives them
// no table.
TEST(ColourCount, ByBitCount) {
    const std::pair<int, int> cases[] = {{1, 2}, {4, 16}, {8, 256}, {16, 0}, {24, 0}, {32, 0}};
    for (auto [bits, count] : cases)
        EXPECT_EQ(imaging::COLORCOUNT(bits), count) << bits;
}
