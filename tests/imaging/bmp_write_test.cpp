// BMPWRITE's header fields and its round trips through BMPREAD and BMPREADSTR.
#include "bmp_fixtures.h"
#include "imaging/BmpFile.h"
#include "imaging/ImagingState.h"

#include <cstring>
#include <gtest/gtest.h>

using namespace imaging_test;

namespace {

// Joins four bytes, lowest first, so 0x46 0x00 0x00 0x00 gives 70. There is no bounds check: at +
// 3 has to lie inside the file, so check the size before calling.
std::uint32_t le32(const std::vector<std::uint8_t>& f, std::size_t at) {
    return std::uint32_t(f[at]) | std::uint32_t(f[at + 1]) << 8 | std::uint32_t(f[at + 2]) << 16 |
           std::uint32_t(f[at + 3]) << 24;
}

// Fills the given slot's description, but the pixels go into the one buffer shared by the slots,
// so a second call overwrites the first picture's pixels.
void describe(ImagingState& st, int slot, int w, int h, int bits, std::uint32_t compression = 0) {
    auto& hdr = st.Slots.Description[slot].bmiHeader;
    hdr = {};
    hdr.biWidth = w;
    hdr.biHeight = h;
    hdr.biBitCount = std::uint16_t(bits);
    hdr.biCompression = compression;
    hdr.biSizeImage = std::uint32_t(rowBytes(bits, w) * std::size_t(h));
    for (int i = 0; i < 256; ++i)
        st.Slots.Description[slot].bmiColors[i] = {std::uint8_t(i), std::uint8_t(255 - i), 9, 0};
    // 31 is odd, so the byte values repeat only after 256 bytes, and data moved by a byte or a row
    // would not compare equal.
    for (std::size_t i = 0; i < hdr.biSizeImage; ++i)
        st.Slots.PixelBuf.data()[i] = std::uint8_t(i * 31);
}

} // namespace

TEST(BmpWrite, HeaderFields) {
    // The pixel offset is 14 + 40 header bytes plus what stands before the pixels: 256 * 4 = 1024
    // for 8 bits (1078), 16 * 4 for 4 bits, 2 * 4 for 1 bit, nothing for 24 and 32, and three
    // 4-byte masks for 16 bits with compression 3.
    struct Case {
        int bits;
        std::uint32_t compression;
        std::uint32_t offBits;
    } cases[] = {{8, 0, 1078}, {4, 0, 118}, {1, 0, 62}, {24, 0, 54}, {32, 0, 54}, {16, 3, 66}};
    ScratchFolder dir;
    ImagingState st;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bits);
        describe(st, 5, 13, 7, c.bits, c.compression);
        imaging::BMPWRITE(st, dir.path("out.bmp"), 5);
        const auto f = readBytes(dir.path("out.bmp"));
        const std::uint32_t sizeImage = st.Slots.Description[5].bmiHeader.biSizeImage;
        // An assertion, because the reads below index into the file and need its full length.
        ASSERT_EQ(f.size(), c.offBits + sizeImage);
        EXPECT_EQ(f[0], 'B');
        EXPECT_EQ(f[1], 'M');
        EXPECT_EQ(le32(f, 2), c.offBits + sizeImage);
        EXPECT_EQ(le32(f, 6), 0u); // both reserved fields
        EXPECT_EQ(le32(f, 10), c.offBits);
        EXPECT_EQ(std::memcmp(f.data() + 14, &st.Slots.Description[5].bmiHeader, 40), 0);
        EXPECT_EQ(std::memcmp(f.data() + c.offBits, st.Slots.PixelBuf.data(), sizeImage), 0);
    }
}

TEST(BmpWrite, ReadBackByBothReaders) {
    ScratchFolder dir;
    ImagingState st;
    describe(st, 3, 21, 5, 8);
    // Taken by value, together with the pixels, so that the readers are compared with what was
    // written and not with the live slot.
    const auto written = st.Slots.Description[3];
    std::vector<std::uint8_t> pixels(st.Slots.PixelBuf.data(),
                                     st.Slots.PixelBuf.data() + written.bmiHeader.biSizeImage);
    const std::string file = dir.path("WK@OT_F1.BMP");
    imaging::BMPWRITE(st, file, 3);

    ASSERT_TRUE(imaging::BMPREADSTR(st, file, 7));
    EXPECT_EQ(std::memcmp(&st.Slots.Description[7], &written, sizeof written), 0);
    EXPECT_EQ(st.Slots.PixelString[7], pixels);

    // The written pixels are still in the buffer, and without clearing it the last check would
    // pass even if BMPREAD stored nothing.
    std::memset(st.Slots.PixelBuf.data(), 0, pixels.size());
    st.Load.SourceFileName = file;
    imaging::BMPREAD(st);
    EXPECT_EQ(st.Load.LoadFailed, 0);
    EXPECT_EQ(std::memcmp(&st.Slots.Description[0], &written, sizeof written), 0);
    EXPECT_TRUE(std::equal(pixels.begin(), pixels.end(), st.Slots.PixelBuf.data()));
}

TEST(BmpWrite, ReplacesAnExistingFile) {
    ScratchFolder dir;
    ImagingState st;
    // The old content is far longer than the 70 bytes written over it, so a leftover tail would
    // show in the size. A row of two 24-bit pixels is 6 bytes padded to 8, and two rows make 16.
    const std::string file = dir.write("out.bmp", std::vector<std::uint8_t>(100000, 0xFF));
    describe(st, 1, 2, 2, 24);
    imaging::BMPWRITE(st, file, 1);
    EXPECT_EQ(readBytes(file).size(), 54u + 16u);
}

TEST(BmpReadStr, ShortOrBrokenWorkFileLeavesTheSlot) {
    ScratchFolder dir;
    ImagingState st;
    describe(st, 1, 8, 8, 24);
    const std::string file = dir.path("cache.bmp");
    imaging::BMPWRITE(st, file, 1);
    auto bytes = readBytes(file);
    // Marks that differ from the 8 x 8 picture in the file, so a partial store by a failed read
    // would show.
    st.Slots.PixelString[2] = {1, 2, 3};
    st.Slots.Description[2].bmiHeader.biWidth = 77;

    // One byte short is enough: the header still promises 8 * 24 = 192 pixel bytes and 191 are
    // left.
    bytes.pop_back();
    EXPECT_FALSE(imaging::BMPREADSTR(st, dir.write("cut.bmp", bytes), 2));
    EXPECT_FALSE(imaging::BMPREADSTR(st, dir.path("absent.bmp"), 2));
    EXPECT_EQ(st.Slots.PixelString[2], (std::vector<std::uint8_t>{1, 2, 3}));
    EXPECT_EQ(st.Slots.Description[2].bmiHeader.biWidth, 77);
}
