/*
 * Decodes a TGA held in memory into a bitmap description and its rows. readHeader fills and checks
 * the Header on which the rest relies; decode then finds the map and the pixels and takes memory
 * only once enough data is known to be there. describe writes the bitmap header and colours, and
 * each row goes, through RunReader if it is run-length encoded, to placeRow, which mirrors it or
 * lays it on white as the header asks. A failure or abort during the rows leaves the output partly
 * filled.
 */
#include "tga/TgaDecoder.h"

#include <algorithm>
#include <cstring>

namespace tga {

namespace {

std::uint16_t le16(const std::uint8_t* p) {
    return std::uint16_t(p[0] | p[1] << 8);
}

void put16(std::uint8_t* p, std::uint32_t v) {
    p[0] = std::uint8_t(v);
    p[1] = std::uint8_t(v >> 8);
}

void put32(std::uint8_t* p, std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
        p[i] = std::uint8_t(v >> (8 * i));
}

bool trueColourBits(int bits) {
    return bits == 15 || bits == 16 || bits == 24 || bits == 32;
}

std::int32_t checkType(const Header& h) {
    switch (h.imageType) {
    case 1:
    case 9:
        if (h.colourMapType != 1)
            return PLUGIN_ERR_CORRUPT;
        return h.pixelBits == 8 ? PLUGIN_OK : PLUGIN_ERR_UNSUPPORTED;
    case 2:
    case 10:
        return trueColourBits(h.pixelBits) ? PLUGIN_OK : PLUGIN_ERR_CORRUPT;
    case 3:
    case 11:
        return h.pixelBits == 8 || h.pixelBits == 16 ? PLUGIN_OK : PLUGIN_ERR_UNSUPPORTED;
    case 0:  // no picture in the file
    case 32: // Huffman-coded variants
    case 33:
        return PLUGIN_ERR_UNSUPPORTED;
    default:
        return PLUGIN_ERR_UNKNOWN_FORMAT;
    }
}

// A true-colour or grey file may carry a map too; its colours go unused there, but its bytes still
// lie before the pixels and have to be skipped.
std::size_t mapBytes(const Header& h) {
    return h.colourMapType == 1 ? std::size_t(h.mapLength) * std::size_t(h.mapEntryBytes()) : 0;
}

// One colour-map entry as blue, green, red.
void mapColour(const std::uint8_t* e, int entryBits, std::uint8_t* quad) {
    if (entryBits <= 16) {
        const unsigned v = le16(e);
        // Spreads 0 to 31 over 0 to 255 by repeating the top bits: 16 becomes 128 | 4 = 132, and
        // 31 becomes 248 | 7 = 255.
        const auto five = [](unsigned x) { return std::uint8_t((x << 3) | (x >> 2)); };
        quad[0] = five(v & 31);
        quad[1] = five((v >> 5) & 31);
        quad[2] = five((v >> 10) & 31);
    } else {
        quad[0] = e[0];
        quad[1] = e[1];
        quad[2] = e[2];
    }
    quad[3] = 0;
}

// Built here rather than by Picture::create: TGA sides run to 65535 within the pixel limit, and
// the colour count stays 0 (all 256) as this plug-in has always delivered it.
void describe(const Header& h, const std::uint8_t* map, std::vector<std::uint8_t>& d) {
    const int bits = h.outputBits();
    d.assign(40 + (bits == 8 ? 1024 : 0), 0);
    put32(&d[0], 40);
    put32(&d[4], h.width);
    // A positive height means rows stored from the bottom up, which decode follows when it picks
    // dibRow.
    put32(&d[8], h.height);
    put16(&d[12], 1);
    put16(&d[14], std::uint32_t(bits));
    put32(&d[20], std::uint32_t(plugin::dibStride(h.width, bits) * h.height));
    std::uint8_t* colours = d.data() + 40;
    if (h.grey()) {
        for (int i = 0; i < 256; ++i)
            std::memset(colours + 4 * i, i, 3);
    } else if (bits == 8) {
        // Pixel values index the map from its first entry on; values outside it stay black.
        for (int v = h.mapFirst; v < 256 && v - h.mapFirst < h.mapLength; ++v)
            mapColour(map + std::size_t(v - h.mapFirst) * std::size_t(h.mapEntryBytes()),
                      h.mapEntryBits, colours + 4 * v);
    }
}

// Run-length packets may run across rows, so the packet state carries over between rows.
class RunReader {
public:
    // pixelBytes must not exceed 4, the size of value_; checkType lets no deeper pixel through.
    RunReader(const std::uint8_t* p, const std::uint8_t* end, int pixelBytes)
        : p_(p), end_(end), bytes_(std::size_t(pixelBytes)) {}

    // False when the data ends before the row is full. With a width of 10 and a first packet of 16
    // pixels, left_ is 6 on return, and the next call goes on with those.
    bool readRow(std::uint8_t* row, int width) {
        for (int x = 0; x < width; ++x) {
            if (left_ == 0 && !startPacket())
                return false;
            std::uint8_t* out = row + std::size_t(x) * bytes_;
            if (repeat_) {
                std::memcpy(out, value_, bytes_);
            } else {
                if (std::size_t(end_ - p_) < bytes_)
                    return false;
                std::memcpy(out, p_, bytes_);
                p_ += bytes_;
            }
            --left_;
        }
        return true;
    }

    // A packet that reaches beyond the last pixel.
    bool overrun() const { return left_ != 0; }

private:
    // The low seven bits hold the count less one and the top bit the kind: 0x83 repeats the next
    // pixel 4 times, 0x03 announces 4 separate pixels. A repeated pixel is read into value_ at
    // once; separate ones are left for readRow.
    bool startPacket() {
        if (p_ >= end_)
            return false;
        const std::uint8_t c = *p_++;
        left_ = (c & 0x7F) + 1;
        repeat_ = (c & 0x80) != 0;
        if (repeat_) {
            if (std::size_t(end_ - p_) < bytes_)
                return false;
            std::memcpy(value_, p_, bytes_);
            p_ += bytes_;
        }
        return true;
    }

    const std::uint8_t* p_;
    const std::uint8_t* end_;
    std::size_t bytes_;
    int left_ = 0;
    bool repeat_ = false;
    std::uint8_t value_[4] = {};
};

// For v = 100 and alpha = 128 a plain value gives (12800 + 32385 + 127) / 255 = 177, the 127
// rounding to nearest, and a premultiplied one 100 + 127 = 227. The min catches premultiplied
// values above their alpha, which would otherwise pass 255 and wrap.
std::uint8_t onWhite(const Header& h, unsigned v, unsigned alpha) {
    if (h.premultiplied())
        return std::uint8_t(std::min(255u, v + 255 - alpha));
    return std::uint8_t((v * alpha + 255 * (255 - alpha) + 127) / 255);
}

// Grey and alpha pairs as grey on white.
void placeGreyAlpha(const Header& h, const std::uint8_t* src, std::uint8_t* dst) {
    for (int x = 0; x < h.width; ++x, src += 2) {
        // Alpha that does not count is taken as 255, for which onWhite returns the grey unchanged.
        const unsigned alpha = h.alphaCounts() ? src[1] : 255;
        dst[h.rightToLeft() ? h.width - 1 - x : x] = onWhite(h, src[0], alpha);
    }
}

// Blue, green, red and alpha as the colour on white, the alpha byte kept.
void placeBgrAlpha(const Header& h, const std::uint8_t* src, std::uint8_t* dst) {
    for (int x = 0; x < h.width; ++x, src += 4) {
        std::uint8_t* out = dst + 4 * std::size_t(h.rightToLeft() ? h.width - 1 - x : x);
        for (int i = 0; i < 3; ++i)
            out[i] = onWhite(h, src[i], src[3]);
        out[3] = src[3];
    }
}

void placeRow(const Header& h, const std::uint8_t* src, std::uint8_t* dst) {
    if (h.greyAlpha()) {
        placeGreyAlpha(h, src, dst);
        return;
    }
    if (h.pixelBits == 32 && h.alphaCounts()) {
        placeBgrAlpha(h, src, dst);
        return;
    }
    // From here on a pixel takes as many bytes in the output as in the file (15-bit ones take 2,
    // like 16-bit), so pixels are copied whole.
    const std::size_t n = std::size_t(h.pixelBytes());
    if (!h.rightToLeft()) {
        std::memcpy(dst, src, n * h.width);
        return;
    }
    for (int x = 0; x < h.width; ++x)
        std::memcpy(dst + n * std::size_t(h.width - 1 - x), src + n * std::size_t(x), n);
}

// The attributes type of a TGA 2.0 file's extension area (found through the footer), or -1.
int attributesType(plugin::Bytes in) {
    constexpr std::size_t FooterBytes = 26, ExtensionBytes = 495;
    static const char signature[] = "TRUEVISION-XFILE.";
    if (in.size < HeaderBytes + FooterBytes)
        return -1;
    const std::uint8_t* footer = in.data + in.size - FooterBytes;
    // sizeof takes in the closing zero, so 18 bytes are compared, up to the footer's end.
    if (std::memcmp(footer + 8, signature, sizeof signature) != 0)
        return -1;
    const std::size_t at = std::size_t(le16(footer)) | std::size_t(le16(footer + 2)) << 16;
    // The order matters: at is first held to the data before the footer, so the subtraction that
    // follows cannot wrap. The area's own length, in its first two bytes, must also cover the byte
    // read below.
    if (at < HeaderBytes || at > in.size - FooterBytes ||
        in.size - FooterBytes - at < ExtensionBytes || le16(in.data + at) < ExtensionBytes)
        return -1;
    return in.data[at + 494];
}

} // namespace

std::int32_t readHeader(plugin::Bytes in, Header& h) {
    // Assures the 18 bytes taken below, so the reader is not asked afterwards whether it ran out.
    if (in.data == nullptr || in.size < HeaderBytes)
        return PLUGIN_ERR_CORRUPT;
    plugin::Reader r(in);
    h.idLength = r.u8();
    h.colourMapType = r.u8();
    h.imageType = r.u8();
    h.mapFirst = r.le16();
    h.mapLength = r.le16();
    h.mapEntryBits = r.u8();
    h.xOrigin = r.le16();
    h.yOrigin = r.le16();
    h.width = r.le16();
    h.height = r.le16();
    h.pixelBits = r.u8();
    h.descriptor = r.u8();
    if (h.colourMapType > 1)
        return PLUGIN_ERR_UNKNOWN_FORMAT;
    if (const std::int32_t s = checkType(h); s != PLUGIN_OK)
        return s;
    // Applies to unused maps as well, since the entry size decides where the pixels start.
    if (h.colourMapType == 1 && !trueColourBits(h.mapEntryBits))
        return PLUGIN_ERR_CORRUPT;
    if (h.width == 0 || h.height == 0)
        return PLUGIN_ERR_CORRUPT;
    // Widened before multiplying, as 65535 x 65535 does not fit a 32-bit int.
    if (std::int64_t(h.width) * h.height > plugin::MaxPixels)
        return PLUGIN_ERR_NO_MEMORY;
    // Looks at the end of the data, so the result depends on in reaching the end of the file. It
    // affects how alpha is treated, not the size or the output depth.
    h.attributes = attributesType(in);
    return PLUGIN_OK;
}

std::size_t pixelOffset(const Header& h) {
    return HeaderBytes + h.idLength + mapBytes(h);
}

std::int32_t decode(plugin::Bytes in, plugin::Picture& out, plugin::Progress& progress) {
    Header h;
    if (const std::int32_t s = readHeader(in, h); s != PLUGIN_OK)
        return s;
    // Comes before the pointers below are formed; it also lets describe read the map without
    // checks of its own.
    if (pixelOffset(h) > in.size)
        return PLUGIN_ERR_CORRUPT;
    const std::uint8_t* map = in.data + HeaderBytes + h.idLength;
    const std::uint8_t* pixels = map + mapBytes(h);
    const std::uint8_t* end = in.data + in.size;
    const std::size_t available = std::size_t(end - pixels);
    const std::size_t bpp = std::size_t(h.pixelBytes());
    const std::uint64_t count = std::uint64_t(h.width) * h.height;
    // Enough data must be there before the picture's memory is taken: every pixel for plain
    // files, and for run-length files at least one shortest packet per 128 pixels.
    const std::uint64_t needed = h.runLength() ? (count + 127) / 128 * (1 + bpp) : count * bpp;
    // 300 run-length pixels of 3 bytes need at least 3 packets of 4 bytes, 12 in all.
    if (needed > available)
        return PLUGIN_ERR_CORRUPT;

    describe(h, map, out.description());
    const std::size_t dstRow = plugin::dibStride(h.width, h.outputBits());
    std::vector<std::uint8_t>& bits = out.bits();
    bits.assign(dstRow * h.height, 0);
    std::vector<std::uint8_t> row(h.runLength() ? bpp * h.width : 0);
    RunReader runs(pixels, end, h.pixelBytes());
    for (int r = 0; r < h.height; ++r) {
        const std::uint8_t* src = row.data();
        if (!h.runLength())
            src = pixels + std::size_t(r) * bpp * h.width;
        else if (!runs.readRow(row.data(), h.width))
            return PLUGIN_ERR_CORRUPT;
        // In a top-down file 10 rows high, the first row read goes to row 9, the last one stored.
        const int dibRow = h.topDown() ? h.height - 1 - r : r;
        placeRow(h, src, bits.data() + std::size_t(dibRow) * dstRow);
        if ((r % 64 == 63 || r == h.height - 1) && !progress.rows(r + 1, h.height))
            return PLUGIN_ERR_ABORTED;
    }
    // Uncompressed files start no packet and pass here. In run-length files a count left over
    // means that the packets do not match the picture's size.
    if (runs.overrun())
        return PLUGIN_ERR_CORRUPT;
    return PLUGIN_OK;
}

} // namespace tga
