#include "tga/TgaDecoder.h"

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

Status checkType(const Header& h) {
    switch (h.imageType) {
    case 1:
    case 9:
        if (h.colourMapType != 1)
            return Status::Corrupt;
        return h.pixelBits == 8 ? Status::Ok : Status::Unsupported;
    case 2:
    case 10:
        return trueColourBits(h.pixelBits) ? Status::Ok : Status::Corrupt;
    case 3:
    case 11:
        return h.pixelBits == 8 ? Status::Ok : Status::Unsupported;
    case 0:  // no picture in the file
    case 32: // Huffman-coded variants
    case 33:
        return Status::Unsupported;
    default:
        return Status::NotTga;
    }
}

std::size_t mapBytes(const Header& h) {
    return h.colourMapType == 1 ? std::size_t(h.mapLength) * std::size_t(h.mapEntryBytes()) : 0;
}

std::size_t rowBytes(int bits, int width) {
    return std::size_t((bits * width + 31) / 32) * 4;
}

// One colour-map entry as blue, green, red.
void mapColour(const std::uint8_t* e, int entryBits, std::uint8_t* quad) {
    if (entryBits <= 16) {
        const unsigned v = le16(e);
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

std::vector<std::uint8_t> describe(const Header& h, const std::uint8_t* map) {
    const int bits = h.outputBits();
    std::vector<std::uint8_t> d(40 + (bits == 8 ? 1024 : 0), 0);
    put32(&d[0], 40);
    put32(&d[4], h.width);
    put32(&d[8], h.height);
    put16(&d[12], 1);
    put16(&d[14], std::uint32_t(bits));
    put32(&d[20], std::uint32_t(rowBytes(bits, h.width) * h.height));
    std::uint8_t* colours = d.data() + 40;
    if (h.imageType == 3 || h.imageType == 11) {
        for (int i = 0; i < 256; ++i)
            std::memset(colours + 4 * i, i, 3);
    } else if (bits == 8) {
        // Pixel values index the map from its first entry on; values outside it stay black.
        for (int v = h.mapFirst; v < 256 && v - h.mapFirst < h.mapLength; ++v)
            mapColour(map + std::size_t(v - h.mapFirst) * std::size_t(h.mapEntryBytes()),
                      h.mapEntryBits, colours + 4 * v);
    }
    return d;
}

// Run-length packets may run across rows, so the packet state carries over between rows.
class RunReader {
public:
    RunReader(const std::uint8_t* p, const std::uint8_t* end, int pixelBytes)
        : p_(p), end_(end), bytes_(std::size_t(pixelBytes)) {}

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

void placeRow(const Header& h, const std::uint8_t* src, std::uint8_t* dst) {
    const std::size_t n = std::size_t(h.pixelBytes());
    if (!h.rightToLeft()) {
        std::memcpy(dst, src, n * h.width);
        return;
    }
    for (int x = 0; x < h.width; ++x)
        std::memcpy(dst + n * std::size_t(h.width - 1 - x), src + n * std::size_t(x), n);
}

} // namespace

Status readHeader(const std::uint8_t* data, std::size_t size, Header& h) {
    if (data == nullptr || size < HeaderBytes)
        return Status::Corrupt;
    h.idLength = data[0];
    h.colourMapType = data[1];
    h.imageType = data[2];
    h.mapFirst = le16(data + 3);
    h.mapLength = le16(data + 5);
    h.mapEntryBits = data[7];
    h.xOrigin = le16(data + 8);
    h.yOrigin = le16(data + 10);
    h.width = le16(data + 12);
    h.height = le16(data + 14);
    h.pixelBits = data[16];
    h.descriptor = data[17];
    if (h.colourMapType > 1)
        return Status::NotTga;
    if (const Status s = checkType(h); s != Status::Ok)
        return s;
    if (h.colourMapType == 1 && !trueColourBits(h.mapEntryBits))
        return Status::Corrupt;
    if (h.width == 0 || h.height == 0)
        return Status::Corrupt;
    if (std::uint64_t(h.width) * h.height > MaxPixels)
        return Status::TooLarge;
    return Status::Ok;
}

std::size_t pixelOffset(const Header& h) {
    return HeaderBytes + h.idLength + mapBytes(h);
}

Status decode(const std::uint8_t* data, std::size_t size, Picture& out, const Progress& progress) {
    Header h;
    if (const Status s = readHeader(data, size, h); s != Status::Ok)
        return s;
    if (pixelOffset(h) > size)
        return Status::Corrupt;
    const std::uint8_t* map = data + HeaderBytes + h.idLength;
    const std::uint8_t* pixels = map + mapBytes(h);
    const std::uint8_t* end = data + size;
    const std::size_t available = std::size_t(end - pixels);
    const std::size_t bpp = std::size_t(h.pixelBytes());
    const std::uint64_t count = std::uint64_t(h.width) * h.height;
    // Enough data must be there before the picture's memory is taken: every pixel for plain
    // files, and for run-length files at least one shortest packet per 128 pixels.
    const std::uint64_t needed = h.runLength() ? (count + 127) / 128 * (1 + bpp) : count * bpp;
    if (needed > available)
        return Status::Corrupt;

    out.description = describe(h, map);
    const std::size_t dstRow = rowBytes(h.outputBits(), h.width);
    out.bits.assign(dstRow * h.height, 0);
    std::vector<std::uint8_t> row(h.runLength() ? bpp * h.width : 0);
    RunReader runs(pixels, end, h.pixelBytes());
    for (int r = 0; r < h.height; ++r) {
        const std::uint8_t* src = row.data();
        if (!h.runLength())
            src = pixels + std::size_t(r) * bpp * h.width;
        else if (!runs.readRow(row.data(), h.width))
            return Status::Corrupt;
        const int dibRow = h.topDown() ? h.height - 1 - r : r;
        placeRow(h, src, out.bits.data() + std::size_t(dibRow) * dstRow);
        if (progress && (r % 64 == 63 || r == h.height - 1) && !progress(r + 1, h.height))
            return Status::Aborted;
    }
    if (runs.overrun())
        return Status::Corrupt;
    return Status::Ok;
}

} // namespace tga
