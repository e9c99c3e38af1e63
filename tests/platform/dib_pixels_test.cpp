/*
 * Checks the conversion between DIB scans and Surface pixels in both directions. decodeDib() and
 * decodeDibScans() read, encodeDibScans() writes, and DibSampler picks chosen columns of a row
 * without decoding the whole picture. The cases take their header from describe(), whose colour
 * table gives each index its own colour, so that entry() can name the expected pixel. Scan 0 is
 * the bottom row for a positive height and the top row for a negative one, and uncompressed rows
 * are padded to a multiple of four bytes.
 */
#include "platform/DibPixels.h"

#include <cstring>
#include <gtest/gtest.h>
#include <vector>

using namespace platform;

namespace {

using Bytes = std::vector<std::uint8_t>;

// biClrUsed stays 0, which puts the full table for the bit count in use; a case that needs fewer
// colours sets it afterwards.
BitmapInfo describe(int w, int h, int bits, std::uint32_t compression = BI_RGB) {
    BitmapInfo info{};
    info.bmiHeader.biWidth = w;
    info.bmiHeader.biHeight = h;
    info.bmiHeader.biBitCount = std::uint16_t(bits);
    info.bmiHeader.biCompression = compression;
    for (int i = 0; i < 256; ++i) // entry i: red i, green 255 - i, blue 7
        info.bmiColors[i] = RgbQuad{7, std::uint8_t(255 - i), std::uint8_t(i), 0};
    return info;
}

// The pixel that index i of describe()'s table must decode to, such as red 1, green 254, blue 7
// for index 1. The two formulas have to change together.
Pixel entry(int i) {
    return pixelFromRgb(std::uint8_t(i), std::uint8_t(255 - i), 7);
}

// With BI_BITFIELDS the three masks stand where the colour table would begin, so they overwrite
// its first three entries. Bitmaps of 16 and 32 bits do not look up their pixels there.
void setMasks(BitmapInfo& info, std::uint32_t r, std::uint32_t g, std::uint32_t b) {
    const std::uint32_t m[3] = {r, g, b};
    std::memcpy(info.bmiColors, m, sizeof m);
}

std::vector<Pixel> rowOf(const Surface& s, int y) {
    return {s.row(y), s.row(y) + s.width};
}

TEST(DibDecode, EveryBitCountBottomUp) {
    struct Case {
        const char* name;
        BitmapInfo info;
        Bytes bits; // scan 0 (the bottom row) first
        std::vector<Pixel> bottom, top;
    };
    BitmapInfo f565 = describe(2, 2, 16, BI_BITFIELDS);
    setMasks(f565, 0xF800, 0x07E0, 0x001F);
    BitmapInfo f32 = describe(2, 2, 32, BI_BITFIELDS);
    setMasks(f32, 0x000000FF, 0x0000FF00, 0x00FF0000); // red in the low byte
    // The leftmost pixel sits in the highest bits: 0xA0 is 1010 0000, so three 1-bit pixels read
    // 1, 0, 1. Words are little-endian, and a 5-bit blue of 1 widens to 8, a 6-bit green of 1 to
    // 4. Bytes 1, 2, 3 are blue, green, red, and the fourth byte of a 32-bit pixel, 99 or 0,
    // leaves no trace in the result.
    const Case cases[] = {
        {"1 bit",
         describe(3, 2, 1),
         {0xA0, 0, 0, 0, 0x40, 0, 0, 0},
         {entry(1), entry(0), entry(1)},
         {entry(0), entry(1), entry(0)}},
        {"4 bits",
         describe(3, 2, 4),
         {0x12, 0x30, 0, 0, 0xFE, 0xD0, 0, 0},
         {entry(1), entry(2), entry(3)},
         {entry(15), entry(14), entry(13)}},
        {"8 bits",
         describe(3, 2, 8),
         {0, 200, 255, 0, 9, 8, 7, 0},
         {entry(0), entry(200), entry(255)},
         {entry(9), entry(8), entry(7)}},
        {"16 bits 5-5-5",
         describe(2, 2, 16),
         {0x00, 0x7C, 0x01, 0x00, 0xE0, 0x03, 0xFF, 0x7F},
         {pixelFromRgb(255, 0, 0), pixelFromRgb(0, 0, 8)},
         {pixelFromRgb(0, 255, 0), pixelFromRgb(255, 255, 255)}},
        {"16 bits 5-6-5",
         f565,
         {0x00, 0xF8, 0xE0, 0x07, 0x1F, 0x00, 0x20, 0x00},
         {pixelFromRgb(255, 0, 0), pixelFromRgb(0, 255, 0)},
         {pixelFromRgb(0, 0, 255), pixelFromRgb(0, 4, 0)}},
        {"24 bits",
         describe(2, 2, 24),
         {1, 2, 3, 4, 5, 6, 0, 0, 7, 8, 9, 10, 11, 12, 0, 0},
         {pixelFromRgb(3, 2, 1), pixelFromRgb(6, 5, 4)},
         {pixelFromRgb(9, 8, 7), pixelFromRgb(12, 11, 10)}},
        {"32 bits",
         describe(2, 2, 32),
         {1, 2, 3, 99, 4, 5, 6, 99, 7, 8, 9, 0, 10, 11, 12, 0},
         {pixelFromRgb(3, 2, 1), pixelFromRgb(6, 5, 4)},
         {pixelFromRgb(9, 8, 7), pixelFromRgb(12, 11, 10)}},
        {"32 bit fields",
         f32,
         {1, 2, 3, 0, 4, 5, 6, 0, 7, 8, 9, 0, 10, 11, 12, 0},
         {pixelFromRgb(1, 2, 3), pixelFromRgb(4, 5, 6)},
         {pixelFromRgb(7, 8, 9), pixelFromRgb(10, 11, 12)}},
    };
    for (const Case& c : cases) {
        const auto s = decodeDib(c.info, c.bits);
        ASSERT_TRUE(s) << c.name;
        EXPECT_EQ(rowOf(*s, 1), c.bottom) << c.name;
        EXPECT_EQ(rowOf(*s, 0), c.top) << c.name;
    }
}

TEST(DibDecode, TopDownRowsComeFirst) {
    // One index byte and three bytes of padding per row.
    const Bytes bits = {1, 0, 0, 0, 2, 0, 0, 0};
    const auto s = decodeDib(describe(1, -2, 8), bits);
    ASSERT_TRUE(s);
    EXPECT_EQ(s->at(0, 0), entry(1));
    EXPECT_EQ(s->at(0, 1), entry(2));
}

TEST(DibDecode, ColoursBeyondTheUsedEntriesAreBlack) {
    BitmapInfo info = describe(2, 1, 8);
    // Entries 0 to 3 are in use. The table still holds a colour at index 4, but the decoder must
    // give opaque black instead.
    info.bmiHeader.biClrUsed = 4;
    const auto s = decodeDib(info, Bytes{3, 4, 0, 0});
    EXPECT_EQ(s->at(0, 0), entry(3));
    EXPECT_EQ(s->at(1, 0), 0xFF000000u);
}

TEST(DibDecode, ShortBufferSetsOnlyWholeRows) {
    Surface s(2, 3, 0xFFFFFFFFu);
    const Bytes bits = {5, 6, 0, 0, 7}; // one whole row and one byte
    // A row takes 4 bytes, so 5 bytes hold one row and the result is 1. That scan lands in row 2,
    // the bottom one; the row above keeps its white.
    EXPECT_EQ(decodeDibScans(describe(2, 3, 8), bits, 0, 3, s), 1);
    EXPECT_EQ(s.at(0, 2), entry(5));
    EXPECT_EQ(s.at(0, 1), 0xFFFFFFFFu);
}

TEST(DibDecode, RefusesDescriptionsItCannotConvert) {
    // Refused are empty sizes, an odd bit count, an unknown compression, a compression that does
    // not match the bit count, and run-length data stored top-down. The last two are limits of
    // arithmetic: 65536 x 65536 needs 2 to the power 32 bytes, and INT32_MIN has no positive
    // counterpart in 32 bits.
    struct Case {
        int w, h, bits;
        std::uint32_t compression;
    } const cases[] = {
        {0, 1, 8, BI_RGB},         {1, 0, 8, BI_RGB},  {1, 1, 3, BI_RGB},
        {1, 1, 4, BI_RLE8},        {1, 1, 8, BI_RLE4}, {1, -1, 8, BI_RLE8},
        {1, 1, 24, BI_BITFIELDS},  {1, 1, 8, 7},       {65536, 65536, 8, BI_RGB},
        {1, INT32_MIN, 8, BI_RGB},
    };
    for (const Case& c : cases)
        EXPECT_FALSE(dibLayout(describe(c.w, c.h, c.bits, c.compression).bmiHeader))
            << c.w << "x" << c.h << " " << c.bits << " " << c.compression;
}

TEST(DibDecode, Rle8RunsEndOfLineDeltaAndAbsolute) {
    const Bytes rle = {3, 1,          // bottom row: three of colour 1
                       0, 0,          // end of line
                       0, 2, 2, 1,    // move right 2, up 1
                       0, 3, 5, 6, 7, // absolute: 5 6 at x 2, 3; 7 falls off the row
                       0,             // pad to 16 bits
                       0, 1};         // end of bitmap
    // After the end of line the position is x 0 on the middle row; the move makes it x 2 on the
    // top row. Pixels that no code reaches take colour 0: the last one of the bottom row, the
    // whole middle row and the first two of the top row.
    const auto s = decodeDib(describe(4, 3, 8, BI_RLE8), rle);
    ASSERT_TRUE(s);
    EXPECT_EQ(rowOf(*s, 2), (std::vector<Pixel>{entry(1), entry(1), entry(1), entry(0)}));
    EXPECT_EQ(rowOf(*s, 1), std::vector<Pixel>(4, entry(0)));
    EXPECT_EQ(rowOf(*s, 0), (std::vector<Pixel>{entry(0), entry(0), entry(5), entry(6)}));
}

TEST(DibDecode, Rle4AlternatesNibbles) {
    // The run of 4 repeats the nibbles 1 and 2. After the end of line, the absolute code takes
    // three nibbles, 3, 4 and 5, from two bytes; the last nibble is unused, and two bytes need no
    // padding.
    const Bytes rle = {4, 0x12, 0, 0, 0, 3, 0x34, 0x50, 0, 1};
    const auto s = decodeDib(describe(5, 2, 4, BI_RLE4), rle);
    ASSERT_TRUE(s);
    EXPECT_EQ(rowOf(*s, 1), (std::vector<Pixel>{entry(1), entry(2), entry(1), entry(2), entry(0)}));
    EXPECT_EQ(rowOf(*s, 0), (std::vector<Pixel>{entry(3), entry(4), entry(5), entry(0), entry(0)}));
}

TEST(DibDecode, HostileRunLengthDataStaysInBounds) {
    const Bytes streams[] = {
        {},                             // nothing
        {255, 9},                       // a run far past the row
        {0, 2, 255, 255, 3, 9},         // a move past the whole bitmap
        {0, 255, 1, 2, 3},              // an absolute run cut short
        {0, 2, 1},                      // a move cut short
        {3},                            // half a code
        {0, 0, 0, 0, 0, 0, 0, 0, 4, 4}, // more lines than the bitmap has
    };
    // Damaged or short data is not an error: the decoder still returns a surface of full size, 3 x
    // 2 = 6 pixels, in both encodings.
    for (const Bytes& rle : streams) {
        for (std::uint32_t c : {BI_RLE8, BI_RLE4}) {
            const auto s = decodeDib(describe(3, 2, c == BI_RLE8 ? 8 : 4, c), rle);
            ASSERT_TRUE(s);
            EXPECT_EQ(s->pixels.size(), 6u);
        }
    }
    const auto s = decodeDib(describe(3, 2, 8, BI_RLE8), Bytes{255, 9});
    EXPECT_EQ(rowOf(*s, 1), std::vector<Pixel>(3, entry(9)));
    EXPECT_EQ(rowOf(*s, 0), std::vector<Pixel>(3, entry(0))); // the run does not wrap
}

TEST(DibEncode, RoundTripOfEveryLayout) {
    // These channel values survive the trip through 16 bits unchanged. For example, 66 is level 8
    // of 31, since 8 * 8 + 8 / 4 = 66; a value such as 65 would come back altered.
    const Pixel five[] = {pixelFromRgb(255, 0, 0), pixelFromRgb(8, 66, 16), pixelFromRgb(0, 0, 0),
                          pixelFromRgb(255, 255, 255),
                          pixelFromRgb(132, 8, 255)}; // representable in 5 bits a channel
    for (int bits : {1, 4, 8, 16, 24, 32}) {
        // One bit can address only the first two table entries.
        const int colours = bits == 1 ? 2 : 5;
        Surface picture(5, 3);
        // With five colours the rows begin at entries 0, 2 and 4, so a picture written upside down
        // would not match.
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 5; ++x)
                picture.set(x, y, five[(x + 2 * y) % colours]);
        for (int h : {3, -3}) {
            BitmapInfo info = describe(5, h, bits);
            // A Pixel keeps blue in its low byte, then green, then red, which is also the order of
            // RgbQuad. Exact entries make the nearest-colour search return the same colour.
            for (int i = 0; i < 5; ++i) // the picture's colours are table entries
                info.bmiColors[i] = RgbQuad{std::uint8_t(five[i]), std::uint8_t(five[i] >> 8),
                                            std::uint8_t(five[i] >> 16), 0};
            Bytes bytes(std::size_t(dibRowBytes(bits, 5)) * 3, 0xEE);
            ASSERT_EQ(encodeDibScans(picture, info, 0, 3, bytes), 3) << bits;
            const auto back = decodeDib(info, bytes);
            ASSERT_TRUE(back);
            EXPECT_EQ(back->pixels, picture.pixels) << bits << " bits, height " << h;
        }
    }
}

TEST(DibEncode, NearestColourAndPadding) {
    Surface s(3, 1);
    s.set(0, 0, pixelFromRgb(250, 250, 250));
    s.set(1, 0, pixelFromRgb(10, 0, 0));
    s.set(2, 0, pixelFromRgb(0, 0, 255));
    BitmapInfo info = describe(3, 1, 8);
    // Limits the search to the three entries set below; the rest of describe()'s table must not be
    // chosen.
    info.bmiHeader.biClrUsed = 3;
    info.bmiColors[0] = RgbQuad{0, 0, 0, 0};
    info.bmiColors[1] = RgbQuad{255, 255, 255, 0};
    info.bmiColors[2] = RgbQuad{255, 0, 0, 0}; // pure blue
    Bytes bytes(4, 0xEE);
    ASSERT_EQ(encodeDibScans(s, info, 0, 1, bytes), 1);
    // Light grey goes to white, dark red to black and blue to its own entry. The fourth byte is
    // padding, which the encoder must set to 0 over the 0xEE.
    EXPECT_EQ(bytes, (Bytes{1, 0, 2, 0}));
}

TEST(DibEncode, WritesOnlyWholeRowsThatFitAndScansFromTheBottom) {
    Surface s(1, 3);
    s.set(0, 0, pixelFromRgb(1, 1, 1));
    s.set(0, 1, pixelFromRgb(2, 2, 2));
    s.set(0, 2, pixelFromRgb(3, 3, 3));
    Bytes bytes(7, 0xEE);
    // A row is 3 bytes plus 1 of padding, so 7 bytes hold one of the two scans asked for. The
    // remaining three bytes must stay untouched.
    EXPECT_EQ(encodeDibScans(s, describe(1, 3, 24), 1, 3, bytes), 1); // scan 1 is the middle
    EXPECT_EQ(bytes, (Bytes{2, 2, 2, 0, 0xEE, 0xEE, 0xEE}));
    // Run-length output is not supported; -1 sets this apart from 0 rows written.
    EXPECT_EQ(encodeDibScans(s, describe(4, 1, 8, BI_RLE8), 0, 1, bytes), -1);
}

} // namespace

// Rows of 13 pixels: the word-wise 24-bit paths run four at a time and finish one by one.
TEST(DibSampler, AgreesWithTheFullDecodeForEveryLayout) {
    BitmapInfo f565 = describe(13, 5, 16, BI_BITFIELDS);
    setMasks(f565, 0xF800, 0x07E0, 0x001F);
    BitmapInfo f32 = describe(13, 5, 32, BI_BITFIELDS);
    setMasks(f32, 0x000000FF, 0x0000FF00, 0x00FF0000);
    const BitmapInfo layouts[] = {describe(13, 5, 1),
                                  describe(13, 5, 4),
                                  describe(13, 5, 8),
                                  describe(13, 5, 16),
                                  describe(13, 5, 24),
                                  describe(13, -5, 24),
                                  describe(13, 5, 32),
                                  f565,
                                  f32};
    // Starts with the last column and ends with a repeated one, so the sampler cannot rely on
    // rising or distinct columns.
    const std::vector<int> columns{12, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 5};
    for (const BitmapInfo& info : layouts) {
        SCOPED_TRACE(testing::Message()
                     << info.bmiHeader.biBitCount << " bits, height " << info.bmiHeader.biHeight);
        Bytes bits(dibRowBytes(info.bmiHeader.biBitCount, 13) * 5);
        // The product is formed before the shift, so each byte is bits 24 to 31 of it. The pattern
        // is the same in each run and fills the padding too, where a misread would show.
        for (std::size_t i = 0; i < bits.size(); ++i)
            bits[i] = std::uint8_t(i * 2654435761u >> 24);
        const std::optional<Surface> full = decodeDib(info, bits);
        ASSERT_TRUE(full);
        const DibSampler sampler(info, bits);
        ASSERT_TRUE(sampler.usable());
        // Rows are counted from the top as in Surface::at(), for both signs of the height; the
        // sampler finds the matching scan itself.
        for (int y = 0; y < 5; ++y) {
            std::vector<Pixel> got(columns.size());
            ASSERT_TRUE(sampler.sampleRow(y, columns, got.data()));
            for (std::size_t i = 0; i < columns.size(); ++i)
                EXPECT_EQ(got[i], full->at(columns[i], y)) << "row " << y << " column " << i;
        }
    }
}

TEST(DibSampler, RefusesRunLengthDataAndRowsBeyondTheBuffer) {
    const Bytes rle{2, 1, 0, 1};
    EXPECT_FALSE(DibSampler(describe(2, 1, 8, BI_RLE8), rle).usable());
    // Three pixels take 9 bytes, padded to 12. The buffer therefore covers scan 0 of the two-row
    // picture, and row 0 would need bytes 12 to 23.
    const Bytes oneRow(dibRowBytes(24, 3));
    const DibSampler sampler(describe(3, 2, 24), oneRow);
    std::vector<Pixel> out{1};
    EXPECT_TRUE(sampler.sampleRow(1, std::vector<int>{0}, out.data())); // bottom row: scan 0
    // Decoded pixels carry 0xFF in their top byte, so a remaining 1 proves that the refused calls
    // wrote nothing. Row 2 is refused because the picture ends at row 1.
    out[0] = 1;
    EXPECT_FALSE(sampler.sampleRow(0, std::vector<int>{0}, out.data()));
    EXPECT_FALSE(sampler.sampleRow(2, std::vector<int>{0}, out.data()));
    EXPECT_EQ(out[0], 1u);
}

TEST(DibEncode, WideRowsOf24BitsRoundTrip) {
    const BitmapInfo info = describe(13, 3, 24);
    Bytes bits(dibRowBytes(24, 13) * 3, 0);
    // A row has 39 colour bytes and 1 of padding. The padding must stay 0, as the encoder writes
    // zeros there and the whole buffers are compared.
    for (std::size_t i = 0; i < bits.size(); ++i)
        if (i % dibRowBytes(24, 13) < 39)
            bits[i] = std::uint8_t(i * 2654435761u >> 24);
    const std::optional<Surface> s = decodeDib(info, bits);
    ASSERT_TRUE(s);
    Bytes back(bits.size(), 0xEE);
    EXPECT_EQ(encodeDibScans(*s, info, 0, 3, back), 3);
    EXPECT_EQ(back, bits);
}
