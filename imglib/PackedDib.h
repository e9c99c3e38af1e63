#pragma once
// The packed bitmap behind a handle and the helpers the codecs share.
#include "imglib/ImgLib.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace imglib::detail {

class PackedDib {
public:
    // A zero-filled bitmap of the given size; colour tables start black. Refuses sizes beyond the
    // limits (ErrTooLarge) and bit counts other than 1, 4, 8 and 24 (ErrUnsupported).
    Status create(std::int64_t width, std::int64_t height, int bitCount, const Limits& limits);

    platform::BitmapInfoHeader header() const;
    void setResolution(std::int32_t xPelsPerMeter, std::int32_t yPelsPerMeter);

    int width() const { return header().biWidth; }
    int height() const { return header().biHeight; }
    int bitCount() const { return header().biBitCount; }
    int colourCount() const { return colourCount_; }
    std::size_t rowBytes() const { return rowBytes_; }

    platform::RgbQuad* colours();
    const platform::RgbQuad* colours() const;
    void setColour(int index, std::uint8_t r, std::uint8_t g, std::uint8_t b);
    void setGreyRamp();
    bool hasGreyRamp() const;

    std::uint8_t* bits() { return data_.data() + bitsOffset(); }
    const std::uint8_t* bits() const { return data_.data() + bitsOffset(); }
    // Row y counted from the top of the picture.
    std::uint8_t* rowFromTop(int y) { return bits() + std::size_t(height() - 1 - y) * rowBytes_; }
    const std::uint8_t* rowFromTop(int y) const {
        return bits() + std::size_t(height() - 1 - y) * rowBytes_;
    }

    std::uint8_t* data() { return data_.data(); }

private:
    std::size_t bitsOffset() const { return 40 + 4 * std::size_t(colourCount_); }

    std::vector<std::uint8_t> data_;
    int colourCount_ = 0;
    std::size_t rowBytes_ = 0;
};

// Palette index of pixel x in a row of 1, 4 or 8 bits.
inline int paletteIndex(const std::uint8_t* row, int x, int bitCount) {
    switch (bitCount) {
    case 1:
        return (row[x >> 3] >> (7 - (x & 7))) & 1;
    case 4:
        return (x & 1) ? (row[x >> 1] & 0x0F) : (row[x >> 1] >> 4);
    default:
        return row[x];
    }
}

// A top-down row of blue, green, red triples for any bitmap this library holds.
void rowToBgr(const PackedDib& dib, int yFromTop, std::uint8_t* bgr);

// Sizes guarded before allocation.
Status checkSize(std::int64_t width, std::int64_t height, const Limits& limits);

// A file opened for reading; a non-regular file or a failed open leaves file() null.
class InputFile {
public:
    explicit InputFile(const std::string& path);
    ~InputFile();
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;
    std::FILE* file() const { return file_; }
    std::uint64_t size() const { return size_; }

private:
    std::FILE* file_ = nullptr;
    std::uint64_t size_ = 0;
};

} // namespace imglib::detail
