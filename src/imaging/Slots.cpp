/*
 * Derives byte sizes from bitmap headers and keeps the shared pixel buffer matched to them. The
 * header's dimensions decide the buffer size, and the mark records whether the buffer is
 * oversized. Code that fills the buffer for a slot calls BUFFIT first, as pixelStringToBuffer
 * does.
 */
#include "imaging/Slots.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace imaging {

std::int64_t computedImageSize(const platform::BitmapInfoHeader& h) {
    const std::int64_t height = std::llabs(std::int64_t(h.biHeight));
    const std::int64_t width = h.biWidth > 0 ? h.biWidth : 0;
    return platform::dibRowBytes(h.biBitCount, width) * height;
}

platform::BitmapInfoHeader bgrHeader(std::int32_t width, std::int32_t height) {
    platform::BitmapInfoHeader h{};
    h.biSize = 40;
    h.biWidth = width;
    h.biHeight = height;
    h.biPlanes = 1;
    h.biBitCount = 24;
    h.biCompression = platform::BI_RGB;
    h.biSizeImage = std::uint32_t(computedImageSize(h));
    return h;
}

std::size_t bufferSizeFor(std::int64_t bytes) {
    return bytes > std::int64_t(PixelBuffer::StandardSize) ? std::size_t(bytes)
                                                           : PixelBuffer::StandardSize;
}

// While the mark is 0, an image that fits the standard size leaves the buffer and its content
// untouched.
void BUFFIT(SlotTables& slots, int s) {
    const std::int64_t bytes = computedImageSize(slots.Description.at(s).bmiHeader);
    if (bytes > std::int64_t(PixelBuffer::StandardSize)) {
        slots.PixelBuf.recreate(std::size_t(bytes));
        slots.PixelBufferMark = 1;
    } else if (slots.PixelBufferMark) {
        slots.PixelBuf.recreate(PixelBuffer::StandardSize);
        slots.PixelBufferMark = 0;
    }
}

void pixelStringToBuffer(SlotTables& slots, int s) {
    BUFFIT(slots, s);
    const auto& string = slots.PixelString.at(std::size_t(s));
    const std::size_t size = slots.Description.at(std::size_t(s)).bmiHeader.biSizeImage;
    // BUFFIT sized the buffer from the dimensions, not from biSizeImage, so the copy is bounded by
    // all three lengths. With biSizeImage 100 and a string of 60 bytes, 60 are copied and 40
    // zeroed.
    const std::size_t n = std::min({size, string.size(), slots.PixelBuf.size()});
    std::memcpy(slots.PixelBuf.data(), string.data(), n);
    std::memset(slots.PixelBuf.data() + n, 0, std::min(size, slots.PixelBuf.size()) - n);
}

} // namespace imaging
