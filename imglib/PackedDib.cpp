/*
 * Builds and reads a device-independent bitmap kept in one byte vector: a 40-byte header, the
 * colour table, then the pixel rows, bottom row first. create() has to succeed before the other
 * members are used, because they read the header and colours straight out of that vector. The
 * header is copied out, changed and copied back, while colour entries are written in place. Beside
 * the class stand a size check shared with the codecs, a helper that fills in a header without
 * pixels, and the owner of a file opened for reading.
 */
#include "imglib/PackedDib.h"

#include "imglib/Codecs.h"
#include "platform/LargeBlocks.h"

#include <cstring>
#include <new>
#include <sys/stat.h>

namespace imglib::detail {

Status checkSize(std::int64_t width, std::int64_t height, const Limits& limits) {
    if (width < 1 || height < 1)
        return ErrBadData;
    // The sides are tested first, so the product is formed only for sides within maxSide; two
    // sides of 2^31 - 1 still multiply to less than 2^62.
    if (width > limits.maxSide || height > limits.maxSide || width * height > limits.maxPixels)
        return ErrTooLarge;
    return 0;
}

Status PackedDib::create(std::int64_t width, std::int64_t height, int bitCount,
                         const Limits& limits) {
    if (Status s = checkSize(width, height, limits))
        return s;
    if (bitCount != 1 && bitCount != 4 && bitCount != 8 && bitCount != 24)
        return ErrUnsupported;
    // Set before bitsOffset() is called below, which counts four bytes per colour: 8 bits give 256
    // colours, so the pixels start at 40 + 1024 = 1064.
    colourCount_ = bitCount == 24 ? 0 : 1 << bitCount;
    rowBytes_ = std::size_t(platform::dibRowBytes(bitCount, width));
    const std::size_t imageBytes = rowBytes_ * std::size_t(height);
    try {
        data_.clear();
        platform::reserveLarge(data_, bitsOffset() + imageBytes);
        data_.assign(bitsOffset() + imageBytes, 0);
    } catch (const std::bad_alloc&) {
        data_.clear();
        return ErrTooLarge;
    }
    platform::BitmapInfoHeader h;
    h.biWidth = std::int32_t(width);
    h.biHeight = std::int32_t(height);
    h.biBitCount = std::uint16_t(bitCount);
    h.biSizeImage = std::uint32_t(imageBytes);
    std::memcpy(data_.data(), &h, sizeof h);
    return 0;
}

platform::BitmapInfoHeader PackedDib::header() const {
    platform::BitmapInfoHeader h;
    std::memcpy(&h, data_.data(), sizeof h);
    return h;
}

void PackedDib::setResolution(std::int32_t xPelsPerMeter, std::int32_t yPelsPerMeter) {
    platform::BitmapInfoHeader h = header();
    h.biXPelsPerMeter = xPelsPerMeter;
    h.biYPelsPerMeter = yPelsPerMeter;
    std::memcpy(data_.data(), &h, sizeof h);
}

platform::RgbQuad* PackedDib::colours() {
    return reinterpret_cast<platform::RgbQuad*>(data_.data() + 40);
}

const platform::RgbQuad* PackedDib::colours() const {
    return reinterpret_cast<const platform::RgbQuad*>(data_.data() + 40);
}

void PackedDib::setColour(int index, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    // Indexes outside the table are ignored, which at 24 bits means all of them.
    if (index >= 0 && index < colourCount_)
        colours()[index] = platform::RgbQuad{b, g, r, 0};
}

void PackedDib::setGreyRamp() {
    const int last = colourCount_ - 1;
    for (int i = 0; i <= last; ++i) {
        // With 16 colours the step is 17 (entry 5 is 85). At 24 bits last is -1, so the loop never
        // divides.
        const auto v = std::uint8_t(i * 255 / last);
        setColour(i, v, v, v);
    }
}

bool PackedDib::hasGreyRamp() const {
    const int last = colourCount_ - 1;
    for (int i = 0; i <= last; ++i) {
        const auto v = std::uint8_t(i * 255 / last);
        const platform::RgbQuad& c = colours()[i];
        if (c.rgbRed != v || c.rgbGreen != v || c.rgbBlue != v)
            return false;
    }
    return last > 0;
}

void describe(std::int32_t width, std::int32_t height, int bitCount, platform::BitmapInfo& out) {
    out.bmiHeader = platform::BitmapInfoHeader{};
    out.bmiHeader.biWidth = width;
    out.bmiHeader.biHeight = height;
    out.bmiHeader.biBitCount = std::uint16_t(bitCount);
    out.bmiHeader.biSizeImage = std::uint32_t(platform::dibRowBytes(bitCount, width) * height);
}

void rowToBgr(const PackedDib& dib, int yFromTop, std::uint8_t* bgr) {
    const std::uint8_t* row = dib.rowFromTop(yFromTop);
    const int width = dib.width();
    if (dib.bitCount() == 24) {
        // Copies the pixels without the padding that may end the stored row.
        std::memcpy(bgr, row, std::size_t(width) * 3);
        return;
    }
    const platform::RgbQuad* table = dib.colours();
    for (int x = 0; x < width; ++x) {
        const platform::RgbQuad& c = table[paletteIndex(row, x, dib.bitCount())];
        bgr[3 * x] = c.rgbBlue;
        bgr[3 * x + 1] = c.rgbGreen;
        bgr[3 * x + 2] = c.rgbRed;
    }
}

InputFile::InputFile(const std::string& path) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f)
        return;
    struct stat st {};
    // Asks the open handle, not the path, so type and size belong to the very file that is read.
    if (fstat(fileno(f), &st) != 0 || !S_ISREG(st.st_mode)) {
        std::fclose(f);
        return;
    }
    file_ = f;
    size_ = std::uint64_t(st.st_size);
}

InputFile::~InputFile() {
    if (file_)
        std::fclose(file_);
}

} // namespace imglib::detail
