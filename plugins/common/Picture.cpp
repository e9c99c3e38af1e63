/*
 * Builds uncompressed bitmaps as two byte vectors, a 40-byte header with its colour table and the
 * padded pixel rows, and converts decoded pixels into them. A picture must be created successfully
 * before colours, densities or rows are written to it. Decoders reach it by two routes: RGB or
 * RGBA rows are converted one at a time, or BGRA is written straight into an enlarged buffer and
 * packed in place. Alpha is blended onto white on both. For thumbnails, blocks of 24-bit pixels
 * are averaged, either from a finished picture or directly from the source rows.
 */
#include "common/Picture.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <utility>

namespace plugin {

namespace {

// Writes the low byte first whatever the machine's own order: 0x1234 becomes 34 12.
void put16(std::uint8_t* p, std::uint32_t v) {
    p[0] = std::uint8_t(v);
    p[1] = std::uint8_t(v >> 8);
}

void put32(std::uint8_t* p, std::uint32_t v) {
    put16(p, v);
    put16(p + 2, v >> 16);
}

} // namespace

// Both sides are bounded before they are multiplied, so the product is formed from checked values.
bool sizeAllowed(std::int64_t width, std::int64_t height) {
    return width > 0 && height > 0 && width <= MaxSide && height <= MaxSide &&
           width * height <= MaxPixels;
}

// When fewer than n bytes are left, none are handed out: the reader is marked failed and moved to
// the end of the input. The caller has to test for null before using the bytes.
const std::uint8_t* Reader::take(std::size_t n) {
    if (!has(n)) {
        ok_ = false;
        pos_ = in_.size;
        return nullptr;
    }
    const std::uint8_t* p = here();
    pos_ += n;
    return p;
}

// Answers false for a refused size or when memory runs out; in the latter case both vectors are
// emptied, so no description remains without its rows.
bool Picture::create(std::int32_t width, std::int32_t height, int bitCount, int colours) {
    if (!sizeAllowed(width, height))
        return false;
    width_ = width;
    height_ = height;
    stride_ = dibStride(width, bitCount);
    try {
        description_.assign(40 + 4 * std::size_t(colours), 0);
        bits_.assign(stride_ * std::size_t(height), 0);
    } catch (const std::bad_alloc&) {
        description_.clear();
        bits_.clear();
        return false;
    }
    std::uint8_t* d = description_.data();
    put32(d, 40);
    put32(d + 4, std::uint32_t(width));
    // A positive height in this header means that the bottom row comes first. Fields not written
    // here, such as the compression at offset 16, stay 0 from the assign above, which stands for
    // uncompressed.
    put32(d + 8, std::uint32_t(height));
    put16(d + 12, 1);
    put16(d + 14, std::uint32_t(bitCount));
    put32(d + 20, std::uint32_t(bits_.size()));
    put32(d + 32, std::uint32_t(colours));
    return true;
}

// The header already describes 24 bits while the buffer has room for 4 bytes per pixel. Once the
// decoder has filled it with unpadded BGRA rows, packBgra must run to make the two agree.
bool Picture::createForBgra(std::int32_t width, std::int32_t height) {
    if (!create(width, height, 24, 0))
        return false;
    try {
        bits_.resize(std::max(bits_.size(), std::size_t(width) * 4 * std::size_t(height)));
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

// Blends onto white and packs in place. At width 5 the source rows are 20 bytes apart and the
// packed ones 16, so the writing position stays at or behind the reading one.
void Picture::packBgra() {
    const std::size_t from = std::size_t(width_) * 4;
    // Row by row from the start: a pixel's three bytes never land beyond its unread four.
    for (std::int32_t y = 0; y < height_; ++y) {
        const std::uint8_t* src = bits_.data() + std::size_t(y) * from;
        std::uint8_t* dst = bits_.data() + std::size_t(y) * stride_;
        for (std::int32_t x = 0; x < width_; ++x, src += 4, dst += 3) {
            const std::uint32_t b = src[0], g = src[1], r = src[2], a = src[3];
            const std::uint32_t under = 255 * (255 - a);
            dst[0] = std::uint8_t((b * a + under + 127) / 255);
            dst[1] = std::uint8_t((g * a + under + 127) / 255);
            dst[2] = std::uint8_t((r * a + under + 127) / 255);
        }
        // The padding still holds old BGRA bytes and is cleared.
        std::fill(dst, bits_.data() + std::size_t(y + 1) * stride_, 0);
    }
    bits_.resize(stride_ * std::size_t(height_));
}

// Entries are stored blue, green, red, reserved. The index is not checked, so it must be below the
// colour count given to create.
void Picture::setColour(int index, std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
    std::uint8_t* q = description_.data() + 40 + 4 * index;
    q[0] = blue;
    q[1] = green;
    q[2] = red;
    q[3] = 0;
}

// Spreads the greys evenly from black to white over the table's size: 4 entries become 0, 85, 170
// and 255. A single entry is black, which also avoids dividing by zero.
void Picture::setGreyColours() {
    const int n = int(description_.size() - 40) / 4;
    for (int i = 0; i < n; ++i) {
        const auto v = std::uint8_t(n > 1 ? i * 255 / (n - 1) : 0);
        setColour(i, v, v, v);
    }
}

void Picture::setDensity(std::int32_t xPelsPerMeter, std::int32_t yPelsPerMeter) {
    put32(description_.data() + 24, std::uint32_t(xPelsPerMeter));
    put32(description_.data() + 28, std::uint32_t(yPelsPerMeter));
}

// Turns red-first pixels into blue-first ones. A channel count other than 3 is read as 4 bytes
// with alpha last and blended onto white: 200 at alpha 128 gives (25600 + 32385 + 127) / 255 =
// 227.
void putRgbRow(const std::uint8_t* src, int channels, std::int32_t width, std::uint8_t* dst) {
    if (channels == 3) {
        for (std::int32_t x = 0; x < width; ++x, src += 3, dst += 3) {
            dst[0] = src[2];
            dst[1] = src[1];
            dst[2] = src[0];
        }
        return;
    }
    for (std::int32_t x = 0; x < width; ++x, src += 4, dst += 3) {
        const std::uint32_t a = src[3];
        const std::uint32_t under = 255 * (255 - a);
        dst[0] = std::uint8_t((src[2] * a + under + 127) / 255);
        dst[1] = std::uint8_t((src[1] * a + under + 127) / 255);
        dst[2] = std::uint8_t((src[0] * a + under + 127) / 255);
    }
}

void putRgbRows(Picture& pic, const std::uint8_t* src, std::size_t rowBytes, int channels) {
    for (std::int32_t y = 0; y < pic.height(); ++y)
        putRgbRow(src + std::size_t(y) * rowBytes, channels, pic.width(), pic.row(y));
}

// The largest whole factor that keeps both sides at least as large as asked. For 4000 x 3000 and a
// minimum of 256 x 256 the quotients are 15 and 11, so 11 is taken. Minimums below 1 count as 1,
// and a picture that is already too small gives 1.
int reductionFactor(std::int64_t width, std::int64_t height, int minWidth, int minHeight) {
    const std::int64_t k = std::min(width / std::max(minWidth, 1), height / std::max(minHeight, 1));
    return int(std::max<std::int64_t>(k, 1));
}

namespace {

// The sums of the blocks of k source rows of a 24-bit picture, k pixels wide, for one reduced row.
class BlockSums {
public:
    // Rounds up so that a partial last block gets a pixel of its own: width 10 with k 4 gives 3
    // blocks, the last 2 pixels wide.
    BlockSums(std::int32_t width, int k)
        : width_(width), k_(k), reduced_((width + k - 1) / k), sums_(std::size_t(reduced_) * 3) {}

    void add(const std::uint8_t* src) {
        std::uint32_t* sum = sums_.data();
        for (std::int32_t x = 0; x < reduced_; ++x) {
            const std::int32_t n = std::min(k_, width_ - x * k_);
            std::uint32_t b = 0, g = 0, red = 0;
            for (std::int32_t i = 0; i < n; ++i, src += 3) {
                b += src[0];
                g += src[1];
                red += src[2];
            }
            sum[3 * x] += b;
            sum[3 * x + 1] += g;
            sum[3 * x + 2] += red;
        }
    }

    // The averages of the blocks of the rows added, which are then forgotten.
    void put(std::int32_t rows, std::uint8_t* dst) {
        for (std::int32_t x = 0; x < reduced_; ++x) {
            // Divides by the pixels really added, so narrow edge blocks are not darkened. Two rows
            // of a block 2 wide make n 4, and a sum of 10 becomes (10 + 2) / 4 = 3.
            const std::uint32_t n = std::uint32_t(rows * std::min(k_, width_ - x * k_));
            for (int c = 0; c < 3; ++c)
                dst[3 * x + c] = std::uint8_t((sums_[3 * x + c] + n / 2) / n);
        }
        std::fill(sums_.begin(), sums_.end(), 0);
    }

private:
    std::int32_t width_;
    std::int32_t k_;
    std::int32_t reduced_;
    std::vector<std::uint32_t> sums_;
};

} // namespace

// Pictures that are not 24-bit are left alone, since averaging palette indexes would give
// meaningless colours. If the smaller picture cannot be created, the full-size one stays in place.
void reduceFor(Picture& pic, int minWidth, int minHeight) {
    const std::vector<std::uint8_t>& d = pic.description();
    if (d.size() < 40 || (d[14] | d[15] << 8) != 24)
        return;
    const int k = reductionFactor(pic.width(), pic.height(), minWidth, minHeight);
    if (k < 2)
        return;
    Picture out;
    if (!out.create((pic.width() + k - 1) / k, (pic.height() + k - 1) / k, 24, 0))
        return;
    BlockSums sums(pic.width(), k);
    for (std::int32_t y = 0; y < out.height(); ++y) {
        const std::int32_t rows = std::min(k, pic.height() - y * k);
        for (std::int32_t r = 0; r < rows; ++r)
            sums.add(pic.row(y * k + r));
        sums.put(rows, out.row(y));
    }
    pic = std::move(out);
}

// Gives the averages without a full-size bitmap: one converted row at a time is held and added to
// the sums. k must be at least 1, and rowBytes is the distance between source rows, padding
// included.
bool putReducedRgbRows(Picture& pic, const std::uint8_t* src, std::size_t rowBytes, int channels,
                       std::int32_t width, std::int32_t height, int k) {
    if (!pic.create((width + k - 1) / k, (height + k - 1) / k, 24, 0))
        return false;
    std::vector<std::uint8_t> row(std::size_t(width) * 3);
    BlockSums sums(width, k);
    for (std::int32_t y = 0; y < pic.height(); ++y) {
        const std::int32_t rows = std::min(k, height - y * k);
        for (std::int32_t r = 0; r < rows; ++r) {
            putRgbRow(src + std::size_t(y * k + r) * rowBytes, channels, width, row.data());
            sums.add(row.data());
        }
        sums.put(rows, pic.row(y));
    }
    return true;
}

void describe(PluginPictureInfo& info, std::int32_t width, std::int32_t height, int bitCount) {
    // Zeroes position, densities and text information too, so a density the caller does not fill
    // in reads as not given.
    std::memset(&info, 0, sizeof info);
    info.width = width;
    info.height = height;
    info.colourDepth = std::uint16_t(bitCount);
}

void convertColours(Picture& pic, const imglib::colour::Conversion& conversion) {
    if (conversion && pic.height() > 0)
        conversion.convertRows(pic.bits().data(), std::ptrdiff_t(pic.stride()), pic.height(),
                               pic.width());
}

} // namespace plugin
