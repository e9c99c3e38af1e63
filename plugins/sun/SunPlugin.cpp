// Sun raster files: 1, 8, 24 and 32 bits, plain or byte-encoded (run-length), with or without
// an RGB colour map. 1-bit pictures stay 1-bit, 8-bit ones 8-bit, the others become 24-bit.
#include "common/Plugin.h"

namespace plugin {

namespace {

constexpr std::uint32_t Magic = 0x59A66A95;
constexpr std::size_t HeaderBytes = 32;
enum { TypeOld = 0, TypeStandard = 1, TypeEncoded = 2, TypeRgb = 3 };
enum { MapNone = 0, MapRgb = 1 };

struct Header {
    std::uint32_t width = 0, height = 0, depth = 0, length = 0, type = 0, mapType = 0,
                  mapLength = 0;

    int outBits() const { return depth == 1 ? 1 : depth == 8 ? 8 : 24; }
    // Rows are padded to 16 bits.
    std::size_t rowBytes() const { return (std::size_t(width) * depth + 15) / 16 * 2; }
};

bool supported(const std::uint8_t* h, std::size_t n) {
    return n >= 4 && (std::uint32_t(h[0]) << 24 | h[1] << 16 | h[2] << 8 | h[3]) == Magic;
}

std::int32_t readHeader(Bytes in, Header& h) {
    if (!supported(in.data, in.size))
        return PLUGIN_ERR_UNKNOWN_FORMAT;
    Reader r(in, 4);
    h.width = r.be32();
    h.height = r.be32();
    h.depth = r.be32();
    h.length = r.be32();
    h.type = r.be32();
    h.mapType = r.be32();
    h.mapLength = r.be32();
    if (!r.ok())
        return PLUGIN_ERR_CORRUPT;
    if (h.type > TypeRgb || h.mapType > MapRgb ||
        !(h.depth == 1 || h.depth == 8 || h.depth == 24 || h.depth == 32))
        return PLUGIN_ERR_UNSUPPORTED;
    if (h.width == 0 || h.height == 0)
        return PLUGIN_ERR_CORRUPT;
    if (!sizeAllowed(h.width, h.height))
        return PLUGIN_ERR_NO_MEMORY;
    if (h.mapLength > in.size - HeaderBytes || (h.mapType == MapRgb && h.mapLength % 3 != 0) ||
        h.mapLength > 3 * 256)
        return PLUGIN_ERR_CORRUPT;
    return PLUGIN_OK;
}

std::int32_t info(Bytes in, PluginPictureInfo& out) {
    Header h;
    if (const std::int32_t r = readHeader(in, h); r != PLUGIN_OK)
        return r;
    describe(out, std::int32_t(h.width), std::int32_t(h.height), h.outBits());
    return PLUGIN_OK;
}

// Byte-encoded data: 0x80 n v is n + 1 times v, 0x80 0 a single 0x80.
class Runs {
public:
    Runs(Reader& r, bool encoded) : r_(r), encoded_(encoded) {}

    bool read(std::uint8_t* out, std::size_t n) {
        if (!encoded_) {
            const std::uint8_t* p = r_.take(n);
            if (p != nullptr)
                std::copy(p, p + n, out);
            return p != nullptr;
        }
        for (std::size_t i = 0; i < n; ++i) {
            if (left_ == 0 && !packet())
                return false;
            out[i] = value_;
            --left_;
        }
        return true;
    }

private:
    bool packet() {
        if (!r_.has(1))
            return false;
        value_ = r_.u8();
        left_ = 1;
        if (value_ == 0x80) {
            const std::uint8_t n = r_.u8();
            if (n != 0) {
                left_ = n + 1;
                value_ = r_.u8();
            }
        }
        return r_.ok();
    }

    Reader& r_;
    bool encoded_;
    int left_ = 0;
    std::uint8_t value_ = 0;
};

// True-colour pictures keep no colour table, whatever map the file carries.
void setColours(const Header& h, const std::uint8_t* map, Picture& pic) {
    if (h.depth > 8)
        return;
    const int n = int(h.mapLength / 3);
    if (h.mapType == MapRgb && n > 0) {
        for (int i = 0; i < n && i < (1 << h.depth); ++i)
            pic.setColour(i, map[i], map[n + i], map[2 * n + i]);
    } else if (h.depth == 1) {
        pic.setColour(0, 255, 255, 255); // set bits are black
    } else {
        pic.setGreyColours();
    }
}

void placeRow(const Header& h, const std::uint8_t* src, std::uint8_t* dst) {
    if (h.depth <= 8) {
        std::copy(src, src + (std::size_t(h.width) * h.depth + 7) / 8, dst);
        return;
    }
    // Blue, green, red in storage order; the RGB type reverses it. 32-bit pixels lead with a
    // pad byte.
    const std::size_t step = h.depth / 8, skip = h.depth == 32 ? 1 : 0;
    const bool rgb = h.type == TypeRgb;
    for (std::size_t x = 0; x < h.width; ++x, src += step, dst += 3) {
        const std::uint8_t* p = src + skip;
        dst[0] = rgb ? p[2] : p[0];
        dst[1] = p[1];
        dst[2] = rgb ? p[0] : p[2];
    }
}

std::int32_t decode(Bytes in, Picture& pic, Progress& progress) {
    Header h;
    if (const std::int32_t r = readHeader(in, h); r != PLUGIN_OK)
        return r;
    const bool encoded = h.type == TypeEncoded;
    const std::size_t total = h.rowBytes() * h.height;
    const std::size_t data = in.size - HeaderBytes - h.mapLength;
    // A three-byte packet gives at most 256 bytes.
    if (encoded ? total / 256 * 3 > data : total > data)
        return PLUGIN_ERR_CORRUPT;
    const int colours = h.depth == 1 ? 2 : h.depth == 8 ? 256 : 0;
    if (!pic.create(std::int32_t(h.width), std::int32_t(h.height), h.outBits(), colours))
        return PLUGIN_ERR_NO_MEMORY;
    setColours(h, in.data + HeaderBytes, pic);
    Reader r(in, HeaderBytes + h.mapLength);
    Runs runs(r, encoded);
    std::vector<std::uint8_t> row(h.rowBytes());
    for (std::uint32_t y = 0; y < h.height; ++y) {
        if (!runs.read(row.data(), row.size()))
            return PLUGIN_ERR_CORRUPT;
        placeRow(h, row.data(), pic.row(std::int32_t(y)));
        if ((y & 63) == 63 && !progress.rows(y + 1, h.height))
            return PLUGIN_ERR_ABORTED;
    }
    return PLUGIN_OK;
}

// The header, the colour map and the rows, run-length data at worst two bytes for one; what
// follows is no part of the picture.
std::uint64_t neededBytes(Bytes head, const PluginPictureInfo&) {
    Header h;
    if (readHeader(head, h) != PLUGIN_OK)
        return 0;
    const std::uint64_t rows = std::uint64_t(h.rowBytes()) * h.height;
    return HeaderBytes + h.mapLength + (h.type == TypeEncoded ? 2 : 1) * rows;
}

} // namespace

const Format ThisFormat = {.description = "Sun raster (1, 8, 24 and 32 bits; run-length encoded)",
                           .patterns = "*.ras;*.sun",
                           .formatName = "Sun raster",
                           .supported = supported,
                           .info = info,
                           .decode = decode,
                           .infoBytes = HeaderBytes + 3 * 256,
                           .neededBytes = neededBytes};

} // namespace plugin
