// PCX files: 1, 2, 4 and 8 bits in one plane (packed), 1-bit planes (2 to 4 of them, planar),
// and 8-bit RGB or RGBA planes; run-length encoded or plain. Up to 16 colours come out as 1- or
// 4-bit pictures, 256 colours as 8-bit, colour planes as 24-bit.
#include "common/Plugin.h"

namespace plugin {

namespace {

constexpr std::size_t HeaderBytes = 128;

// The header's fields as readHeader checked them. The palette is a pointer, not a copy, and is
// read again while decoding.
struct Header {
    int encoding = 0;
    int bits = 0;
    int planes = 0;
    std::int64_t width = 0;
    std::int64_t height = 0;
    std::size_t lineBytes = 0;
    int xDpi = 0;
    int yDpi = 0;
    const std::uint8_t* egaPalette = nullptr;

    bool trueColour() const { return bits == 8 && planes >= 3; }
    // Relies on layoutKnown having passed, which keeps bits * planes at 8 or less for indexed
    // pictures; four 1-bit planes give 16 colours.
    int colours() const { return trueColour() ? 0 : 1 << (bits * planes); }
    int outBits() const {
        return trueColour() ? 24 : bits * planes == 1 ? 1 : bits * planes <= 4 ? 4 : 8;
    }
};

bool layoutKnown(int bits, int planes) {
    return (planes == 1 && (bits == 1 || bits == 2 || bits == 4 || bits == 8)) ||
           (bits == 1 && planes >= 2 && planes <= 4) || (bits == 8 && (planes == 3 || planes == 4));
}

// Looks at the first four bytes only. The plane count lies further in, so an odd one passes here
// and is refused by readHeader as unsupported.
bool supported(const std::uint8_t* h, std::size_t n) {
    return n >= 4 && h[0] == 0x0A && h[1] <= 5 && h[1] != 1 && h[2] <= 1 &&
           (h[3] == 1 || h[3] == 2 || h[3] == 4 || h[3] == 8);
}

std::int32_t readHeader(Bytes in, Header& h) {
    if (!supported(in.data, in.size))
        return PLUGIN_ERR_UNKNOWN_FORMAT;
    Reader r(in, 2);
    h.encoding = r.u8();
    h.bits = r.u8();
    const int xMin = r.le16(), yMin = r.le16(), xMax = r.le16(), yMax = r.le16();
    h.xDpi = r.le16();
    h.yDpi = r.le16();
    h.egaPalette = r.take(48);
    r.u8();
    h.planes = r.u8();
    h.lineBytes = r.le16();
    // The fields end well before byte 128, so the size needs its own test; decode subtracts
    // HeaderBytes from it and would wrap around on a shorter file.
    if (!r.ok() || in.size < HeaderBytes)
        return PLUGIN_ERR_CORRUPT;
    if (!layoutKnown(h.bits, h.planes))
        return PLUGIN_ERR_UNSUPPORTED;
    // Both corners belong to the picture: 0 to 639 is 640 pixels.
    h.width = std::int64_t(xMax) - xMin + 1;
    h.height = std::int64_t(yMax) - yMin + 1;
    if (h.width <= 0 || h.height <= 0)
        return PLUGIN_ERR_CORRUPT;
    if (!sizeAllowed(h.width, h.height))
        return PLUGIN_ERR_NO_MEMORY;
    // A line may be padded but not shorter than its pixels, because placeRow reads that many bytes
    // from each plane. 640 pixels of 1 bit need 80.
    if (h.lineBytes < std::size_t((h.width * h.bits + 7) / 8))
        return PLUGIN_ERR_CORRUPT;
    return PLUGIN_OK;
}

std::int32_t info(Bytes in, PluginPictureInfo& out) {
    Header h;
    if (const std::int32_t r = readHeader(in, h); r != PLUGIN_OK)
        return r;
    describe(out, std::int32_t(h.width), std::int32_t(h.height), h.outBits());
    out.xDensity = std::uint16_t(h.xDpi);
    out.yDensity = std::uint16_t(h.yDpi);
    return PLUGIN_OK;
}

// The scan-line bytes of all planes as one stream; runs may cross lines.
class Lines {
public:
    Lines(const Header& h, Reader& r) : rle_(h.encoding == 1), r_(r) {}

    bool read(std::uint8_t* out, std::size_t n) {
        if (!rle_) {
            const std::uint8_t* p = r_.take(n);
            if (p == nullptr)
                return false;
            std::copy(p, p + n, out);
            return true;
        }
        for (std::size_t i = 0; i < n; ++i) {
            if (count_ == 0) {
                if (!r_.has(1))
                    return false;
                const std::uint8_t c = r_.u8();
                // The two top bits mark a run and the other six are its length: C5 7F gives five
                // bytes of 7F. A single byte of C0 or more must therefore be written as a run of
                // one.
                if (c >= 0xC0) {
                    count_ = c & 0x3F;
                    value_ = r_.u8();
                    if (!r_.ok())
                        return false;
                } else {
                    count_ = 1;
                    value_ = c;
                }
                if (count_ == 0) {
                    // A run of length zero yields nothing, so the index steps back to cancel the
                    // loop's increment. At i = 0 it wraps around and returns to 0, which is well
                    // defined for an unsigned type.
                    --i;
                    continue;
                }
            }
            out[i] = value_;
            --count_;
        }
        return true;
    }

private:
    bool rle_;
    Reader& r_;
    // What is left of the current run, kept between calls to read; lines must be read in order for
    // it to carry over.
    int count_ = 0;
    std::uint8_t value_ = 0;
};

// Colours of a 16-colour picture from the header; a 1-bit picture without one is black and white.
void egaColours(const Header& h, Picture& pic) {
    const std::uint8_t* p = h.egaPalette;
    const int n = h.colours();
    // Stays true when every entry equals the first one, which counts as having no palette.
    bool blank = true;
    for (int i = 0; i < 3 * n; ++i)
        blank = blank && p[i] == p[i % 3];
    if (n == 2 && blank) {
        pic.setColour(1, 255, 255, 255);
        return;
    }
    for (int i = 0; i < n; ++i)
        pic.setColour(i, p[3 * i], p[3 * i + 1], p[3 * i + 2]);
}

// The 256-colour palette after the pixel data: a 12 byte and 768 colour bytes at the file's end;
// a file without one is grey.
void vgaColours(Bytes in, Picture& pic) {
    if (in.size >= HeaderBytes + 769 && in.data[in.size - 769] == 0x0C) {
        const std::uint8_t* p = in.data + in.size - 768;
        for (int i = 0; i < 256; ++i)
            pic.setColour(i, p[3 * i], p[3 * i + 1], p[3 * i + 2]);
    } else {
        pic.setGreyColours();
    }
}

void placeRow(const Header& h, const std::uint8_t* line, std::uint8_t* dst) {
    const std::size_t plane = h.lineBytes;
    const auto w = std::size_t(h.width);
    if (h.trueColour()) {
        for (std::size_t x = 0; x < w; ++x) {
            // Planes lie one after another in the line, red first, while the picture wants blue
            // first. A fourth plane is left out.
            dst[3 * x] = line[2 * plane + x];
            dst[3 * x + 1] = line[plane + x];
            dst[3 * x + 2] = line[x];
        }
    } else if (h.planes == 1 && h.bits != 2) {
        std::copy(line, line + (w * std::size_t(h.bits) + 7) / 8, dst);
    } else {
        // Two-bit pixels and bit planes become 4-bit indexes.
        for (std::size_t x = 0; x < w; ++x) {
            int v = 0;
            if (h.bits == 2)
                v = line[x >> 2] >> (6 - 2 * (x & 3)) & 3;
            else
                for (int p = 0; p < h.planes; ++p)
                    v |= (line[std::size_t(p) * plane + (x >> 3)] >> (7 - (x & 7)) & 1) << p;
            // Even pixels go to the upper half of the byte. The halves are or-ed in, so the row
            // must hold zeros beforehand.
            dst[x >> 1] |= std::uint8_t(x & 1 ? v : v << 4);
        }
    }
}

std::int32_t decode(Bytes in, Picture& pic, Progress& progress) {
    Header h;
    if (const std::int32_t r = readHeader(in, h); r != PLUGIN_OK)
        return r;
    const std::size_t line = h.lineBytes * std::size_t(h.planes);
    const std::size_t total = line * std::size_t(h.height);
    // A run packet gives at most 63 bytes for its two.
    const std::size_t data = in.size - HeaderBytes;
    // Tested before the picture is allocated, so that a short file cannot claim a huge size. 640 x
    // 480 bytes need at least 307200 / 63 * 2 = 9752 bytes of packets; rounding down keeps the
    // test from refusing a file that is just long enough.
    if (h.encoding == 1 ? total / 63 * 2 > data : total > data)
        return PLUGIN_ERR_CORRUPT;
    if (!pic.create(std::int32_t(h.width), std::int32_t(h.height), h.outBits(),
                    h.colours() > 256 ? 256 : h.colours()))
        return PLUGIN_ERR_NO_MEMORY;
    if (h.outBits() == 8)
        vgaColours(in, pic);
    else if (h.outBits() < 8)
        egaColours(h, pic);
    // From dots per inch to dots per metre, rounded: 300 becomes 11811.
    pic.setDensity(std::int32_t(h.xDpi / 0.0254 + 0.5), std::int32_t(h.yDpi / 0.0254 + 0.5));
    Reader r(in, HeaderBytes);
    Lines lines(h, r);
    std::vector<std::uint8_t> buffer(line);
    for (std::int32_t y = 0; y < std::int32_t(h.height); ++y) {
        if (!lines.read(buffer.data(), line))
            return PLUGIN_ERR_CORRUPT;
        placeRow(h, buffer.data(), pic.row(y));
        // Asked once every 64 rows; a picture of 100 rows asks once, after row 63.
        if ((y & 63) == 63 && !progress.rows(y + 1, h.height))
            return PLUGIN_ERR_ABORTED;
    }
    return PLUGIN_OK;
}

} // namespace

const Format ThisFormat = {
    "PCX (1, 4, 8 and 24 bits; planar and packed)", "*.pcx", "PCX", supported, info, decode};

} // namespace plugin
