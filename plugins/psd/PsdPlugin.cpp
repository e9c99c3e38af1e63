// Photoshop documents (and large documents): the merged picture at the end of the file, in
// bitmap, grey, indexed, RGB, CMYK, duotone, multichannel and Lab modes, 8 and 16 bits per
// channel, and 32-bit floating point (linear light) in grey and RGB; raw or PackBits. Layers are
// not read; extra channels are left out, but for the merged picture's transparency, laid on
// white. RGB documents with an ICC profile are converted to sRGB.
#include "common/Plugin.h"
#include "psd/PsdColours.h"

#include <array>
#include <cstring>

namespace plugin {

namespace {

enum Mode {
    Bitmap = 0,
    Grey = 1,
    Indexed = 2,
    Rgb = 3,
    Cmyk = 4,
    Multichannel = 7,
    Duotone = 8,
    Lab = 9
};

struct Header {
    int version = 1; // 2 for large documents
    int channels = 0;
    std::uint32_t width = 0, height = 0;
    int depth = 0;
    int mode = 0;
    const std::uint8_t* palette = nullptr; // 768 bytes: reds, greens, blues
    Bytes icc;                             // the ICC profile resource, if any
    bool mergedAlpha = false;              // the channel after the colours is its transparency
    std::size_t dataStart = 0;

    int used() const { return mode == Rgb || mode == Lab ? 3 : mode == Cmyk ? 4 : 1; }
    // The channels read: the colours, and the transparency where there is one.
    int read() const { return used() + (mergedAlpha ? 1 : 0); }
    int outBits() const {
        return mode == Bitmap ? 1 : mode == Rgb || mode == Cmyk || mode == Lab ? 24 : 8;
    }
    std::size_t rowBytes() const {
        return depth == 1 ? (std::size_t(width) + 7) / 8
                          : std::size_t(width) * std::size_t(depth / 8);
    }
};

bool supported(const std::uint8_t* h, std::size_t n) {
    return n >= 6 && h[0] == '8' && h[1] == 'B' && h[2] == 'P' && h[3] == 'S' && h[4] == 0 &&
           (h[5] == 1 || h[5] == 2);
}

bool modeKnown(int mode, int depth) {
    switch (mode) {
    case Bitmap:
        return depth == 1;
    case Indexed:
        return depth == 8;
    case Grey:
    case Rgb:
        return depth == 8 || depth == 16 || depth == 32;
    case Cmyk:
    case Multichannel:
    case Duotone:
    case Lab:
        return depth == 8 || depth == 16;
    default:
        return false;
    }
}

// Skips a section given by its length field (8 bytes long in large documents where wide).
bool skipSection(Reader& r, bool wide) {
    const std::uint64_t n = wide ? std::uint64_t(r.be32()) << 32 | r.be32() : r.be32();
    return r.ok() && n <= r.left() && r.skip(std::size_t(n));
}

// The ICC profile among the image resources (each "8BIM", an id, a padded Pascal name, a length
// and data padded to an even length).
Bytes iccResource(Bytes section) {
    constexpr std::uint16_t IccProfile = 1039;
    Reader r(section);
    while (r.left() >= 12 && r.be32() == 0x3842494D) {
        const std::uint16_t id = r.be16();
        const std::size_t name = r.u8();
        r.skip(name + ((name & 1) ? 0 : 1));
        const std::uint32_t length = r.be32();
        const std::uint8_t* data = r.take(length);
        if (!r.ok() || data == nullptr)
            break;
        if (id == IccProfile)
            return {data, length};
        r.skip(length & 1);
    }
    return {};
}

// A negative layer count says that the first extra channel holds the merged picture's
// transparency; only grey and colour documents of 8 and 16 bits take it.
bool mergedTransparency(const Header& h, Reader r) {
    if (h.channels <= h.used() || h.depth == 32 || h.mode == Bitmap || h.mode == Indexed ||
        h.mode == Duotone || h.mode == Multichannel)
        return false;
    const std::uint64_t section =
        h.version == 2 ? std::uint64_t(r.be32()) << 32 | r.be32() : r.be32();
    if (!r.ok() || section < (h.version == 2 ? 10u : 6u))
        return false;
    r.skip(h.version == 2 ? 8 : 4); // the layer information's length
    return r.ok() && std::int16_t(r.be16()) < 0;
}

std::int32_t readHeader(Bytes in, Header& h) {
    if (!supported(in.data, in.size))
        return PLUGIN_ERR_UNKNOWN_FORMAT;
    Reader r(in, 4);
    h.version = r.be16();
    r.skip(6);
    h.channels = r.be16();
    h.height = r.be32();
    h.width = r.be32();
    h.depth = r.be16();
    h.mode = r.be16();
    if (!r.ok())
        return PLUGIN_ERR_CORRUPT;
    if (!modeKnown(h.mode, h.depth))
        return PLUGIN_ERR_UNSUPPORTED;
    if (h.channels < h.used() || h.channels > 56 || h.width == 0 || h.height == 0)
        return PLUGIN_ERR_CORRUPT;
    if (!sizeAllowed(h.width, h.height))
        return PLUGIN_ERR_NO_MEMORY;
    const std::uint32_t colourData = r.be32();
    if (!r.ok() || colourData > r.left())
        return PLUGIN_ERR_CORRUPT;
    if (h.mode == Indexed) {
        if (colourData < 768)
            return PLUGIN_ERR_CORRUPT;
        h.palette = r.here();
    }
    r.skip(colourData);
    const std::uint32_t resources = r.be32();
    if (!r.ok() || resources > r.left())
        return PLUGIN_ERR_CORRUPT;
    h.icc = iccResource({r.here(), resources});
    r.skip(resources);
    h.mergedAlpha = mergedTransparency(h, r);
    if (!skipSection(r, h.version == 2))
        return PLUGIN_ERR_CORRUPT;
    h.dataStart = r.pos();
    return PLUGIN_OK;
}

std::int32_t info(Bytes in, PluginPictureInfo& out) {
    Header h;
    if (const std::int32_t r = readHeader(in, h); r != PLUGIN_OK)
        return r;
    describe(out, std::int32_t(h.width), std::int32_t(h.height), h.outBits());
    return PLUGIN_OK;
}

// One row of a channel at a time, raw or unpacked from PackBits.
class Channels {
public:
    Channels(const Header& h, Bytes in) : h_(h), r_(in, h.dataStart) {}

    // Checks the compression and the row lengths against the data, before any memory is taken.
    std::int32_t start() {
        compression_ = r_.be16();
        if (!r_.ok())
            return PLUGIN_ERR_CORRUPT;
        const std::size_t rows = std::size_t(h_.height) * std::size_t(h_.read());
        if (compression_ == 0)
            return rows * h_.rowBytes() <= r_.left() ? PLUGIN_OK : PLUGIN_ERR_CORRUPT;
        if (compression_ != 1)
            return PLUGIN_ERR_UNSUPPORTED;
        // Row lengths of every channel, then the packed rows in the same order.
        const std::size_t lengthBytes = h_.version == 2 ? 4 : 2;
        const std::size_t all = std::size_t(h_.height) * std::size_t(h_.channels);
        if (all * lengthBytes > r_.left())
            return PLUGIN_ERR_CORRUPT;
        lengths_ = r_.take(all * lengthBytes);
        lengthBytes_ = lengthBytes;
        std::uint64_t sum = 0;
        for (std::size_t i = 0; i < rows; ++i)
            sum += length(i);
        if (sum > r_.left() || sum * 64 < rows * h_.rowBytes())
            return PLUGIN_ERR_CORRUPT;
        return PLUGIN_OK;
    }

    // Rows are read channel by channel; offsets let the decoder take them in picture order.
    std::int32_t locate() {
        const std::size_t rows = std::size_t(h_.height) * std::size_t(h_.read());
        offsets_.resize(rows);
        std::size_t at = r_.pos();
        for (std::size_t i = 0; i < rows; ++i) {
            offsets_[i] = at;
            at += compression_ == 0 ? h_.rowBytes() : length(i);
        }
        return PLUGIN_OK;
    }

    bool row(int channel, std::uint32_t y, std::uint8_t* out, Bytes in) {
        const std::size_t i = std::size_t(channel) * h_.height + y;
        const std::size_t n = h_.rowBytes();
        Reader r(in, offsets_[i]);
        if (compression_ == 0) {
            const std::uint8_t* p = r.take(n);
            if (p != nullptr)
                std::copy(p, p + n, out);
            return p != nullptr;
        }
        return unpack(r, length(i), out, n);
    }

private:
    std::size_t length(std::size_t i) const {
        const std::uint8_t* p = lengths_ + i * lengthBytes_;
        std::size_t v = 0;
        for (std::size_t k = 0; k < lengthBytes_; ++k)
            v = v << 8 | p[k];
        return v;
    }

    static bool unpack(Reader& r, std::size_t packed, std::uint8_t* out, std::size_t n) {
        const std::uint8_t* p = r.take(packed);
        if (p == nullptr)
            return false;
        const std::uint8_t* end = p + packed;
        std::size_t i = 0;
        while (i < n && p < end) {
            const int c = std::int8_t(*p++);
            if (c >= 0) {
                const std::size_t k = std::size_t(c) + 1;
                if (k > std::size_t(end - p) || k > n - i)
                    return false;
                std::copy(p, p + k, out + i);
                p += k;
                i += k;
            } else if (c != -128) {
                const std::size_t k = std::size_t(1 - c);
                if (p == end || k > n - i)
                    return false;
                std::fill(out + i, out + i + k, *p++);
                i += k;
            }
        }
        return i == n;
    }

    const Header& h_;
    Reader r_;
    int compression_ = 0;
    const std::uint8_t* lengths_ = nullptr;
    std::size_t lengthBytes_ = 2;
    std::vector<std::size_t> offsets_;
};

void setColours(const Header& h, Picture& pic) {
    if (h.mode == Bitmap) {
        pic.setColour(0, 255, 255, 255); // set bits are black
    } else if (h.mode == Indexed) {
        for (int i = 0; i < 256; ++i)
            pic.setColour(i, h.palette[i], h.palette[256 + i], h.palette[512 + i]);
    } else if (h.outBits() == 8) {
        // Grey documents' levels through their grey profile; 32-bit ones hold linear light.
        std::array<std::uint8_t, 256> levels;
        for (int i = 0; i < 256; ++i)
            levels[std::size_t(i)] = std::uint8_t(i);
        if (h.mode == Grey && h.depth != 32)
            imglib::colour::Conversion::fromIcc({h.icc.data, h.icc.size},
                                                imglib::colour::Layout::Grey)
                .convert(levels.data(), levels.size());
        for (int i = 0; i < 256; ++i)
            pic.setColour(i, levels[std::size_t(i)], levels[std::size_t(i)],
                          levels[std::size_t(i)]);
    }
}

// 8-bit value of sample x of a channel row: the high byte of 16-bit samples, linear 32-bit
// floating point encoded as sRGB.
std::uint8_t level(const Header& h, const std::uint8_t* plane, std::size_t x) {
    if (h.depth == 32) {
        std::uint32_t bits = std::uint32_t(plane[4 * x]) << 24 |
                             std::uint32_t(plane[4 * x + 1]) << 16 |
                             std::uint32_t(plane[4 * x + 2]) << 8 | plane[4 * x + 3];
        float v;
        std::memcpy(&v, &bits, 4);
        return psd::encodeLinear(v);
    }
    return plane[x * std::size_t(h.depth / 8)];
}

// Lab sample x: 0 to 1 for L, the amounts of a and b around 0 (128 or 32768 in the file).
psd::LabSample labAt(const Header& h, const std::uint8_t* s, std::size_t plane, std::size_t x) {
    if (h.depth == 16) {
        const auto v = [&](int c) {
            const std::uint8_t* p = s + std::size_t(c) * plane + 2 * x;
            return double(p[0] << 8 | p[1]);
        };
        return {v(0) / 65535, (v(1) - 32768) / 256, (v(2) - 32768) / 256};
    }
    return {s[x] / 255.0, s[plane + x] - 128.0, s[2 * plane + x] - 128.0};
}

// One row of the channels (one after another, `rowBytes` each) into the picture's row.
void putRow(const Header& h, const std::uint8_t* s, std::uint8_t* dst) {
    const std::size_t plane = h.rowBytes();
    if (h.outBits() == 1) {
        std::copy(s, s + plane, dst);
    } else if (h.outBits() == 8) {
        for (std::size_t x = 0; x < h.width; ++x)
            dst[x] = level(h, s, x);
    } else if (h.mode == Rgb) {
        for (std::size_t x = 0; x < h.width; ++x, dst += 3) {
            dst[0] = level(h, s + 2 * plane, x);
            dst[1] = level(h, s + plane, x);
            dst[2] = level(h, s, x);
        }
    } else if (h.mode == Lab) {
        for (std::size_t x = 0; x < h.width; ++x, dst += 3)
            psd::labToBgr(labAt(h, s, plane, x), dst);
    } else {
        // CMYK is stored as the complement of the ink: 255 is no ink.
        for (std::size_t x = 0; x < h.width; ++x, dst += 3) {
            const unsigned k = level(h, s + 3 * plane, x);
            dst[0] = std::uint8_t((level(h, s + 2 * plane, x) * k + 127) / 255);
            dst[1] = std::uint8_t((level(h, s + plane, x) * k + 127) / 255);
            dst[2] = std::uint8_t((level(h, s, x) * k + 127) / 255);
        }
    }
}

std::uint8_t onWhite(unsigned v, unsigned alpha) {
    return std::uint8_t((v * alpha + 255 * (255 - alpha) + 127) / 255);
}

// Photoshop stores the merged picture of a transparent document already on white: every clear
// pixel white, no colour below 255 x (1 - alpha). Other writers store the colours themselves.
bool onWhiteAlready(Picture& pic, const std::vector<std::uint8_t>& alpha, int bytes) {
    bool clear = false;
    for (std::int32_t y = 0; y < pic.height(); ++y) {
        const std::uint8_t* row = pic.row(y);
        const std::uint8_t* a = alpha.data() + std::size_t(y) * std::size_t(pic.width());
        for (std::int32_t x = 0; x < pic.width() * bytes; ++x) {
            if (row[x] + 2 < 255 - a[x / bytes])
                return false;
            clear = clear || a[x / bytes] == 0;
        }
    }
    return clear;
}

// The picture laid on white by its transparency, unless the document holds it so already.
void layOnWhite(Picture& pic, const std::vector<std::uint8_t>& alpha, int bytes) {
    if (onWhiteAlready(pic, alpha, bytes))
        return;
    for (std::int32_t y = 0; y < pic.height(); ++y) {
        std::uint8_t* row = pic.row(y);
        const std::uint8_t* a = alpha.data() + std::size_t(y) * std::size_t(pic.width());
        for (std::int32_t x = 0; x < pic.width() * bytes; ++x)
            row[x] = onWhite(row[x], a[x / bytes]);
    }
}

std::int32_t decode(Bytes in, Picture& pic, Progress& progress) {
    Header h;
    if (const std::int32_t r = readHeader(in, h); r != PLUGIN_OK)
        return r;
    Channels channels(h, in);
    if (const std::int32_t r = channels.start(); r != PLUGIN_OK)
        return r;
    channels.locate();
    if (!pic.create(std::int32_t(h.width), std::int32_t(h.height), h.outBits(),
                    h.outBits() == 1   ? 2
                    : h.outBits() == 8 ? 256
                                       : 0))
        return PLUGIN_ERR_NO_MEMORY;
    setColours(h, pic);
    std::vector<std::uint8_t> rows(h.rowBytes() * std::size_t(h.read()));
    std::vector<std::uint8_t> alpha(h.mergedAlpha ? std::size_t(h.width) * h.height : 0);
    for (std::uint32_t y = 0; y < h.height; ++y) {
        for (int c = 0; c < h.read(); ++c)
            if (!channels.row(c, y, rows.data() + std::size_t(c) * h.rowBytes(), in))
                return PLUGIN_ERR_CORRUPT;
        putRow(h, rows.data(), pic.row(std::int32_t(y)));
        for (std::size_t x = 0; x < alpha.size() / h.height; ++x)
            alpha[std::size_t(y) * h.width + x] =
                level(h, rows.data() + std::size_t(h.used()) * h.rowBytes(), x);
        if ((y & 63) == 63 && !progress.rows(y + 1, h.height))
            return PLUGIN_ERR_ABORTED;
    }
    if (h.mergedAlpha)
        layOnWhite(pic, alpha, h.outBits() / 8);
    if (h.mode == Rgb && h.depth != 32)
        convertColours(pic, imglib::colour::Conversion::fromIcc({h.icc.data, h.icc.size},
                                                                imglib::colour::Layout::Bgr));
    return PLUGIN_OK;
}

} // namespace

const Format ThisFormat = {
    "Photoshop documents (merged picture; 8, 16 and 32 bits, raw and PackBits)",
    "*.psd",
    "PSD",
    supported,
    info,
    decode};

} // namespace plugin
