// MAG (MAKI02) pictures of 16 or 256 colours. The picture is coded in units of two bytes: a
// flag per unit, kept as the exclusive-or of the flags one line up, says whether the unit is new
// pixel data or a copy of a unit nearby. 16 colours come out as 4-bit pictures, 256 as 8-bit.
#include "common/Plugin.h"

#include <algorithm>

namespace plugin {

namespace {

constexpr std::size_t SignatureBytes = 8;
constexpr std::size_t HeaderBytes = 32;

// Where a unit with flag f is copied from: units to the left and lines up.
constexpr int CopyLeft[16] = {0, 1, 2, 4, 0, 1, 0, 1, 2, 0, 1, 2, 0, 1, 2, 0};
constexpr int CopyUp[16] = {0, 0, 0, 0, 1, 1, 2, 2, 2, 4, 4, 4, 8, 8, 8, 16};

struct Header {
    std::size_t start = 0; // offsets in the header count from here
    bool colours256 = false;
    int left = 0, top = 0, right = 0, bottom = 0;
    std::uint32_t flagA = 0, flagB = 0, flagBSize = 0, pixels = 0, pixelSize = 0;

    // Pixels of a flag byte (two units).
    int flagPixels() const { return colours256 ? 4 : 8; }
    int alignedLeft() const { return left / flagPixels() * flagPixels(); }
    int alignedWidth() const {
        const int end = (right / flagPixels() + 1) * flagPixels();
        return end - alignedLeft();
    }
    int width() const { return right - left + 1; }
    int height() const { return bottom - top + 1; }
    int bitCount() const { return colours256 ? 8 : 4; }
    int colours() const { return colours256 ? 256 : 16; }
};

bool supported(const std::uint8_t* h, std::size_t n) {
    return n >= SignatureBytes && std::equal(h, h + SignatureBytes, "MAKI02  ");
}

std::int32_t readHeader(Bytes in, Header& h) {
    if (!supported(in.data, in.size))
        return PLUGIN_ERR_UNKNOWN_FORMAT;
    // Machine code, user name and comment run up to the end-of-text mark.
    const std::uint8_t* mark = std::find(in.data + SignatureBytes, in.data + in.size, 0x1A);
    if (mark == in.data + in.size)
        return PLUGIN_ERR_CORRUPT;
    h.start = std::size_t(mark - in.data) + 1;
    Reader r(in, h.start);
    r.skip(3);
    h.colours256 = (r.u8() & 0x80) != 0;
    h.left = r.le16();
    h.top = r.le16();
    h.right = r.le16();
    h.bottom = r.le16();
    h.flagA = r.le32();
    h.flagB = r.le32();
    h.flagBSize = r.le32();
    h.pixels = r.le32();
    h.pixelSize = r.le32();
    if (!r.ok() || !r.has(3 * std::size_t(h.colours())))
        return PLUGIN_ERR_CORRUPT;
    if (h.right < h.left || h.bottom < h.top)
        return PLUGIN_ERR_CORRUPT;
    if (!sizeAllowed(h.alignedWidth(), h.height()))
        return PLUGIN_ERR_NO_MEMORY;
    const std::size_t body = in.size - h.start;
    const auto within = [&](std::uint64_t at, std::uint64_t n) {
        return at <= body && n <= body - at;
    };
    if (h.flagA > h.flagB || !within(h.flagA, h.flagB - h.flagA) || !within(h.flagB, h.flagBSize) ||
        !within(h.pixels, h.pixelSize))
        return PLUGIN_ERR_CORRUPT;
    return PLUGIN_OK;
}

std::int32_t info(Bytes in, PluginPictureInfo& out) {
    Header h;
    if (const std::int32_t r = readHeader(in, h); r != PLUGIN_OK)
        return r;
    describe(out, h.width(), h.height(), h.bitCount());
    out.left = h.left;
    out.top = h.top;
    return PLUGIN_OK;
}

class BitReader {
public:
    BitReader(const std::uint8_t* p, std::size_t n) : p_(p), n_(n) {}
    bool bit(bool& out) {
        if (pos_ >= n_ * 8)
            return false;
        out = (p_[pos_ >> 3] >> (7 - (pos_ & 7)) & 1) != 0;
        ++pos_;
        return true;
    }

private:
    const std::uint8_t* p_;
    std::size_t n_;
    std::size_t pos_ = 0;
};

std::int32_t decode(Bytes in, Picture& pic, Progress& progress) {
    Header h;
    if (const std::int32_t r = readHeader(in, h); r != PLUGIN_OK)
        return r;
    const std::size_t lineBytes = std::size_t(h.alignedWidth()) * std::size_t(h.bitCount()) / 8;
    const std::size_t flagBytes = std::size_t(h.alignedWidth() / h.flagPixels());
    // The first line has no line above to copy from: it is all new data.
    if (h.pixelSize < lineBytes)
        return PLUGIN_ERR_CORRUPT;
    if (!pic.create(h.width(), h.height(), h.bitCount(), h.colours()))
        return PLUGIN_ERR_NO_MEMORY;
    const std::uint8_t* palette = in.data + h.start + HeaderBytes;
    for (int i = 0; i < h.colours(); ++i)
        pic.setColour(i, palette[3 * i + 1], palette[3 * i], palette[3 * i + 2]);

    const std::uint8_t* body = in.data + h.start;
    BitReader flagA(body + h.flagA, h.flagB - h.flagA);
    Reader flagB(Bytes{body + h.flagB, h.flagBSize});
    Reader pixels(Bytes{body + h.pixels, h.pixelSize});
    std::vector<std::uint8_t> flags(flagBytes, 0);
    // The last 17 lines, so that copies can look 16 lines up.
    const std::size_t keep = 17;
    std::vector<std::uint8_t> lines(lineBytes * keep);
    const int shift = (h.left - h.alignedLeft()) * h.bitCount();
    for (int y = 0; y < h.height(); ++y) {
        std::uint8_t* line = lines.data() + std::size_t(y) % keep * lineBytes;
        for (std::size_t i = 0; i < flagBytes; ++i) {
            bool changed = false;
            if (!flagA.bit(changed))
                return PLUGIN_ERR_CORRUPT;
            if (changed)
                flags[i] ^= flagB.u8();
        }
        if (!flagB.ok())
            return PLUGIN_ERR_CORRUPT;
        for (std::size_t unit = 0; unit < 2 * flagBytes; ++unit) {
            const int f = unit & 1 ? flags[unit / 2] & 15 : flags[unit / 2] >> 4;
            std::uint8_t* out = line + 2 * unit;
            if (f == 0) {
                const std::uint8_t* p = pixels.take(2);
                if (p == nullptr)
                    return PLUGIN_ERR_CORRUPT;
                out[0] = p[0];
                out[1] = p[1];
                continue;
            }
            if (CopyUp[f] > y || std::size_t(CopyLeft[f]) > unit)
                return PLUGIN_ERR_CORRUPT;
            const std::uint8_t* from = lines.data() +
                                       std::size_t(y - CopyUp[f]) % keep * lineBytes +
                                       2 * (unit - std::size_t(CopyLeft[f]));
            out[0] = from[0];
            out[1] = from[1];
        }
        // Into the picture, cut to the picture's own left edge.
        std::uint8_t* dst = pic.row(y);
        if (shift == 0) {
            std::copy(line, line + (std::size_t(h.width()) * std::size_t(h.bitCount()) + 7) / 8,
                      dst);
        } else if (h.colours256) {
            std::copy(line + shift / 8, line + shift / 8 + std::size_t(h.width()), dst);
        } else {
            const std::size_t offset = std::size_t(h.left - h.alignedLeft());
            for (std::size_t x = 0; x < std::size_t(h.width()); ++x) {
                const std::size_t s = x + offset;
                const int v = line[s >> 1] >> (s & 1 ? 0 : 4) & 15;
                dst[x >> 1] |= std::uint8_t(x & 1 ? v : v << 4);
            }
        }
        if ((y & 63) == 63 && !progress.rows(y + 1, h.height()))
            return PLUGIN_ERR_ABORTED;
    }
    return PLUGIN_OK;
}

} // namespace

const Format ThisFormat = {
    "MAG (MAKI02) pictures of 16 and 256 colours", "*.mag", "MAG", supported, info, decode};

} // namespace plugin
