// BUFFIT: growth for large images, return to the standard size, and the mark.
#include "imaging/ImagingState.h"
#include "imaging/Slots.h"

#include <gtest/gtest.h>

namespace {

void describe(ImagingState& st, int slot, int w, int h, int bits) {
    auto& hdr = st.Slots.Description[slot].bmiHeader;
    hdr.biWidth = w;
    hdr.biHeight = h;
    hdr.biBitCount = std::uint16_t(bits);
}

} // namespace

TEST(Buffit, GrowsAndReturns) {
    struct Step {
        int w, h, bits;
        std::size_t size;
        std::uint8_t mark;
    } steps[] = {
        {640, 480, 24, 16'000'000, 0},   // standard buffer left alone
        {3000, 2000, 24, 18'000'000, 1}, // row 9000 bytes
        {3000, 2001, 24, 18'009'000, 1}, // regrown to the exact size again
        {640, 480, 24, 16'000'000, 0},   // back to the standard size
        {4000, 1000, 32, 16'000'000, 0}, // exactly 16,000,000 bytes fits
    };
    ImagingState st;
    EXPECT_EQ(st.Slots.PixelBuf.size(), 16'000'000u);
    for (const auto& s : steps) {
        SCOPED_TRACE(s.w * 10000 + s.h);
        describe(st, 3, s.w, s.h, s.bits);
        imaging::BUFFIT(st.Slots, 3);
        EXPECT_EQ(st.Slots.PixelBuf.size(), s.size);
        EXPECT_EQ(st.Slots.PixelBufferMark, s.mark);
    }
}

TEST(Buffit, KeepsTheBufferWhenItFits) {
    ImagingState st;
    st.Slots.PixelBuf.data()[0] = 42;
    describe(st, 0, 2300, 2300, 24); // 15,870,000 bytes
    imaging::BUFFIT(st.Slots, 0);
    EXPECT_EQ(st.Slots.PixelBuf.data()[0], 42);
}
