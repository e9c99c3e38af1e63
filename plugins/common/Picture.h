#pragma once
// Building blocks of the plug-in decoders: the input as a bounded byte range, readers that never
// step past it, the size limits, and the bottom-up bitmap a decoder fills.
#include "PluginApi.h"
#include "imglib/ColourProfile.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace plugin {

// A picture larger than this on a side or in total is refused before memory is taken.
inline constexpr std::int64_t MaxSide = 30000;
inline constexpr std::int64_t MaxPixels = std::int64_t(1) << 27;

// Whether width x height is a picture size the plug-ins accept.
bool sizeAllowed(std::int64_t width, std::int64_t height);

struct Bytes {
    const std::uint8_t* data = nullptr;
    std::size_t size = 0;
};

// Sequential reads over a byte range; a read past the end yields zeros and clears ok().
class Reader {
public:
    explicit Reader(Bytes in, std::size_t at = 0) : in_(in), pos_(at <= in.size ? at : in.size) {
        ok_ = at <= in.size;
    }

    bool ok() const { return ok_; }
    std::size_t pos() const { return pos_; }
    std::size_t left() const { return in_.size - pos_; }
    bool has(std::size_t n) const { return n <= left(); }
    const std::uint8_t* here() const { return in_.data + pos_; }

    std::uint8_t u8() { return has(1) ? in_.data[pos_++] : fail(); }
    std::uint16_t be16() { return std::uint16_t(u8() << 8 | u8()); }
    std::uint32_t be32() { return std::uint32_t(be16()) << 16 | be16(); }
    std::uint16_t le16() { return std::uint16_t(u8() | u8() << 8); }
    std::uint32_t le32() { return le16() | std::uint32_t(le16()) << 16; }
    // The next n bytes, or nullptr (and not ok) when fewer are left.
    const std::uint8_t* take(std::size_t n);
    bool skip(std::size_t n) { return take(n) != nullptr; }

private:
    std::uint8_t fail() {
        ok_ = false;
        return 0;
    }

    Bytes in_;
    std::size_t pos_;
    bool ok_ = true;
};

// The progress callback of GetPicture; rows() answers false once the host asks to stop.
class Progress {
public:
    Progress() = default;
    Progress(PluginProgress callback, std::intptr_t userData)
        : callback_(callback), userData_(userData) {}

    bool rows(std::int64_t done, std::int64_t total) const {
        return callback_ == nullptr ||
               callback_(std::int32_t(done), std::int32_t(total), userData_) == 0;
    }

private:
    PluginProgress callback_ = nullptr;
    std::intptr_t userData_ = 0;
};

// A bitmap description (40-byte header, colour table) and bottom-up rows padded to 4 bytes.
class Picture {
public:
    // Takes the memory for a width x height picture of bitCount bits (1, 4, 8 or 24) with
    // colours table entries, all zero. False when the memory is not to be had.
    bool create(std::int32_t width, std::int32_t height, int bitCount, int colours);
    // A 24-bit picture whose bits first hold rows of four bytes a pixel (blue, green, red, alpha;
    // bottom row first, 4 * width bytes apart) for a decoder that cannot write three; packBgra
    // then makes them the picture's own rows in the same memory.
    bool createForBgra(std::int32_t width, std::int32_t height);
    void packBgra();

    std::int32_t width() const { return width_; }
    std::int32_t height() const { return height_; }
    std::size_t stride() const { return stride_; }
    // Row y counted from the top of the picture.
    std::uint8_t* row(std::int32_t y) {
        return bits_.data() + std::size_t(height_ - 1 - y) * stride_;
    }
    void setColour(int index, std::uint8_t red, std::uint8_t green, std::uint8_t blue);
    void setGreyColours();
    void setDensity(std::int32_t xPelsPerMeter, std::int32_t yPelsPerMeter);

    std::vector<std::uint8_t>& description() { return description_; }
    std::vector<std::uint8_t>& bits() { return bits_; }

private:
    std::vector<std::uint8_t> description_;
    std::vector<std::uint8_t> bits_;
    std::int32_t width_ = 0;
    std::int32_t height_ = 0;
    std::size_t stride_ = 0;
};

// Row bytes of a bitmap: whole 32-bit words.
inline std::size_t dibStride(std::int64_t width, int bitCount) {
    return std::size_t((width * bitCount + 31) / 32 * 4);
}

// The largest whole factor by which a width x height picture may be reduced and still be at least
// minWidth x minHeight; 1 when it may not be reduced.
int reductionFactor(std::int64_t width, std::int64_t height, int minWidth, int minHeight);

// A 24-bit picture at least twice minWidth x minHeight reduced by reductionFactor (its sides
// rounded up), each pixel the average of its block; others stay as they are.
void reduceFor(Picture& pic, int minWidth, int minHeight);

// Fills a picture information record for the host.
void describe(PluginPictureInfo& info, std::int32_t width, std::int32_t height, int bitCount);

// A row of 8-bit samples, red first, with channels 3 (RGB) or 4 (RGBA, not premultiplied) into
// the blue, green, red of a 24-bit row; transparent pixels are laid on white.
void putRgbRow(const std::uint8_t* src, int channels, std::int32_t width, std::uint8_t* dst);

// Fills a 24-bit picture from rows of 8-bit samples (top row first, rowBytes apart).
void putRgbRows(Picture& pic, const std::uint8_t* src, std::size_t rowBytes, int channels);

// Makes pic the width x height picture of those rows reduced k times as reduceFor reduces it,
// without the whole 24-bit picture in memory; false when pic cannot be made.
bool putReducedRgbRows(Picture& pic, const std::uint8_t* src, std::size_t rowBytes, int channels,
                       std::int32_t width, std::int32_t height, int k);

// The colours of a 24-bit picture converted (to sRGB) in place; an empty conversion changes
// nothing.
void convertColours(Picture& pic, const imglib::colour::Conversion& conversion);

// Scales a sample of 0..maxValue to 0..255, rounding to nearest.
inline std::uint8_t scaleSample(std::uint32_t v, std::uint32_t maxValue) {
    if (v >= maxValue)
        return 255;
    return std::uint8_t((v * 255u + maxValue / 2) / maxValue);
}

} // namespace plugin
