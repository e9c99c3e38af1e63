/*
 * Converts between rows of uncompressed or run-length bitmaps and Surface pixels. dibLayout is the
 * gate: it refuses headers the rest cannot handle, and the row code relies on what it let through.
 * setUpFormat then works out colour tables and channel masks once per call or sampler, and the row
 * functions just look them up. Decoding uncompressed rows may be spread over threads by
 * forRowBands, which works because the Format is not changed after set-up and each band writes its
 * own rows. Encoding stays on the calling thread, as its Nearest cache changes with each new
 * colour and has no lock.
 */
#include "platform/DibPixels.h"

#include "platform/Cores.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <exception>
#include <thread>
#include <vector>

namespace platform {

namespace {

// ORed into a 24-bit colour, it sets the top byte to 0xFF whatever stood there.
constexpr Pixel Black = 0xFF000000u;

// One colour channel of a 16- or 32-bit pixel: where its bits sit and how to widen them.
struct Channel {
    std::uint32_t mask = 0;
    int shift = 0;
    std::uint32_t max = 0;        // largest channel value
    std::uint64_t mul = 0;        // 8-bit value = (value x mul + 0x8000) >> 16
    std::uint32_t pack[256] = {}; // 8-bit value -> bits in place

    // Mask 0x7C00 gives shift 10, max 31 and mul 539086: the value 31 widens to 255 and 16 to 132.
    // Back again, pack[128] holds 16 << 10.
    explicit Channel(std::uint32_t m = 0) : mask(m) {
        // Without a mask the fields stay 0, which also avoids dividing by a max of 0 below.
        if (mask == 0)
            return;
        shift = std::countr_zero(mask);
        // Counts from the lowest to the highest set bit, holes included; the "& mask" in pack
        // drops what falls into a hole.
        const int bits = 32 - std::countl_zero(mask) - shift;
        // Shifting a 32-bit 1 by 32 is undefined, so a full mask has its own case.
        max = bits >= 32 ? 0xFFFFFFFFu : (1u << bits) - 1;
        // 255 / max in 16.16 fixed point, rounded, so that widen needs no division per pixel.
        mul = ((std::uint64_t(255) << 16) + max / 2) / max;
        for (std::uint32_t v = 0; v < 256; ++v)
            pack[v] = std::uint32_t((std::uint64_t(v) * max + 127) / 255 << shift) & mask;
    }
    std::uint32_t widen(std::uint32_t px) const {
        if (mask == 0)
            return 0;
        const std::uint64_t v = (px & mask) >> shift;
        // Rounding can overshoot: a 20-bit channel has mul 16, and its largest value would give
        // 256.
        return std::uint32_t(std::min<std::uint64_t>((v * mul + 0x8000) >> 16, 255));
    }
};

// Everything a row conversion needs, worked out once per call.
struct Format {
    DibLayout layout;
    int colours = 0; // usable colour-table entries
    Pixel lut[256];  // colour table as pixels; entries beyond it are black
    RgbQuad table[256];
    bool plain32 = false; // 32 bits laid out blue, green, red, unused
    Channel red, green, blue;
};

std::uint32_t readMask(const BitmapInfo& info, int i) {
    std::uint32_t m = 0;
    // With BI_BITFIELDS the colour entries hold whole 32-bit masks; memcpy reads them as such
    // without an aliasing problem.
    std::memcpy(&m, reinterpret_cast<const std::uint8_t*>(info.bmiColors) + 4 * i, 4);
    return m;
}

void setUpFormat(const BitmapInfo& info, const DibLayout& layout, Format& f) {
    f.layout = layout;
    const int bits = layout.bitCount;
    if (bits <= 8) {
        const std::uint32_t full = 1u << bits;
        const std::uint32_t used = info.bmiHeader.biClrUsed;
        // For 4 bits, a count of 10 is taken as it is, while 0 or 200 means all 16.
        f.colours = int(used > 0 && used < full ? used : full);
        for (int i = 0; i < 256; ++i) {
            const RgbQuad& q = info.bmiColors[i];
            f.table[i] = q;
            // The table is filled to 256 whatever the depth, so any index a row holds can be
            // looked up unchecked.
            f.lut[i] = i < f.colours ? pixelFromRgb(q.rgbRed, q.rgbGreen, q.rgbBlue) : Black;
        }
        return;
    }
    // These serve 32-bit rows without masks of their own; 24-bit rows are converted without
    // channels.
    std::uint32_t r = 0xFF0000, g = 0xFF00, b = 0xFF;
    if (layout.compression == BI_BITFIELDS) {
        r = readMask(info, 0);
        g = readMask(info, 1);
        b = readMask(info, 2);
    } else if (bits == 16) {
        r = 0x7C00, g = 0x03E0, b = 0x001F;
    }
    // Explicit masks that equal the default layout take the fast path too.
    f.plain32 = bits == 32 && r == 0xFF0000 && g == 0xFF00 && b == 0xFF;
    f.red = Channel(r);
    f.green = Channel(g);
    f.blue = Channel(b);
}

Pixel fromMasks(const Format& f, std::uint32_t v) {
    return pixelFromRgb(std::uint8_t(f.red.widen(v)), std::uint8_t(f.green.widen(v)),
                        std::uint8_t(f.blue.widen(v)));
}

static_assert(std::endian::native == std::endian::little, "rows are read as little-endian words");

std::uint32_t load32(const std::uint8_t* s) {
    std::uint32_t v;
    std::memcpy(&v, s, 4);
    return v;
}

// Four pixels from three words per step: blue, green and red already stand where a pixel wants
// them, only the words' seams need shifting.
void rowFrom24(const std::uint8_t* s, Pixel* d, int width) {
    int x = 0;
    // Each step reads exactly the 12 bytes of its four pixels, so it does not run past the row.
    for (; x + 4 <= width; x += 4, s += 12) {
        const std::uint32_t a = load32(s), b = load32(s + 4), c = load32(s + 8);
        d[x] = Black | a;
        // The second pixel has its blue in the top byte of the first word and its green and red in
        // the low half of the second. ORing Black covers the foreign byte above them.
        d[x + 1] = Black | a >> 24 | b << 8;
        d[x + 2] = Black | b >> 16 | c << 16;
        d[x + 3] = Black | c >> 8;
    }
    for (; x < width; ++x, s += 3)
        d[x] = pixelFromRgb(s[2], s[1], s[0]);
}

void rowFromPlain32(const std::uint8_t* s, Pixel* d, int width) {
    for (int x = 0; x < width; ++x, s += 4)
        d[x] = Black | load32(s);
}

void decodeRow(const Format& f, const std::uint8_t* s, Pixel* d, int width) {
    switch (f.layout.bitCount) {
    case 1:
        // The leftmost pixel is the highest bit of its byte: x = 0 shifts by 7, x = 7 by 0.
        for (int x = 0; x < width; ++x)
            d[x] = f.lut[(s[x >> 3] >> (7 - (x & 7))) & 1];
        break;
    case 4:
        // The left pixel of a pair is the high half of the byte.
        for (int x = 0; x < width; ++x)
            d[x] = f.lut[(s[x >> 1] >> ((x & 1) ? 0 : 4)) & 0x0F];
        break;
    case 8:
        for (int x = 0; x < width; ++x)
            d[x] = f.lut[s[x]];
        break;
    case 16:
        for (int x = 0; x < width; ++x)
            d[x] = fromMasks(f, std::uint32_t(s[2 * x]) | std::uint32_t(s[2 * x + 1]) << 8);
        break;
    case 24:
        rowFrom24(s, d, width);
        break;
    case 32:
        if (f.plain32) {
            rowFromPlain32(s, d, width);
        } else {
            for (int x = 0; x < width; ++x, s += 4)
                d[x] = fromMasks(f, std::uint32_t(s[0]) | std::uint32_t(s[1]) << 8 |
                                        std::uint32_t(s[2]) << 16 | std::uint32_t(s[3]) << 24);
        }
        break;
    }
}

// Pixel x of an uncompressed row, as decodeRow gives it.
Pixel pixelAt(const Format& f, const std::uint8_t* s, int x) {
    // Must stay in step with decodeRow, or sampled pixels would differ from decoded ones. The
    // default case is 32 bits, the one depth left that dibLayout accepts.
    switch (f.layout.bitCount) {
    case 1:
        return f.lut[(s[x >> 3] >> (7 - (x & 7))) & 1];
    case 4:
        return f.lut[(s[x >> 1] >> ((x & 1) ? 0 : 4)) & 0x0F];
    case 8:
        return f.lut[s[x]];
    case 16:
        return fromMasks(f, std::uint32_t(s[2 * x]) | std::uint32_t(s[2 * x + 1]) << 8);
    case 24:
        s += 3 * std::size_t(x);
        return pixelFromRgb(s[2], s[1], s[0]);
    default:
        s += 4 * std::size_t(x);
        return f.plain32 ? Black | load32(s) : fromMasks(f, load32(s));
    }
}

// Run-length data: counted runs, end of line, end of bitmap, delta moves and absolute runs.
// Every read is checked against the data and every write against the bitmap.
void decodeRle(const Format& f, std::span<const std::uint8_t> data, Surface& dst) {
    const bool four = f.layout.compression == BI_RLE4;
    const int width = f.layout.width;
    const int height = f.layout.height;
    const int cols = std::min(width, dst.width);
    // Filling first means that delta moves, short lines and data that ends early need no handling
    // of their own.
    for (int y = 0; y < height; ++y) { // pixels the data skips get colour 0
        // Scan 0 is the bottom row, as dibLayout refuses top-down run-length bitmaps. With a
        // surface of another height the two are aligned at the bottom.
        const int row = dst.height - 1 - y;
        if (row >= 0 && row < dst.height)
            std::fill_n(dst.row(row), cols, f.lut[0]);
    }
    const std::size_t n = data.size();
    std::size_t i = 0;
    int x = 0, y = 0;
    auto put = [&](int index) {
        const int row = dst.height - 1 - y;
        if (x < cols && row >= 0)
            dst.row(row)[x] = f.lut[index];
        // x moves on even when the pixel is clipped, so the position stays that of the bitmap, not
        // of the surface.
        ++x;
    };
    while (i + 1 < n && y < height) {
        const std::uint8_t count = data[i], code = data[i + 1];
        i += 2;
        if (count > 0) {
            // A run past the row's end is cut, not wrapped. With 4 bits the two halves of code
            // alternate: count 5 and code 0x12 give 1 2 1 2 1.
            for (int k = 0; k < count && x < width; ++k)
                put(four ? ((k & 1) ? code & 0x0F : code >> 4) : code);
        } else if (code == 0) {
            x = 0;
            ++y;
        } else if (code == 1) {
            break;
        } else if (code == 2) {
            if (i + 1 >= n)
                break;
            // x is held at the width, where further pixels of the row are dropped; a y past the
            // last row ends the loop.
            x = std::min(x + data[i], width);
            y += data[i + 1];
            i += 2;
        } else {
            // With 4 bits, 5 pixels take 3 bytes, and the padding below makes that 4.
            const std::size_t bytes = four ? (code + 1u) / 2 : code;
            for (int k = 0; k < code && x < width; ++k) {
                const std::size_t at = i + (four ? std::size_t(k) / 2 : std::size_t(k));
                // Data that ends inside a run ends the decoding; what was drawn so far stays.
                if (at >= n)
                    return;
                put(four ? ((k & 1) ? data[at] & 0x0F : data[at] >> 4) : data[at]);
            }
            // Skips the whole run even when its pixels were cut at the row's end, so the next pair
            // is read from the right place.
            i += (bytes + 1) & ~std::size_t(1); // absolute runs end on a 16-bit boundary
        }
    }
}

// Index of the exact or else the nearest colour of a table, with a cache of recent answers.
class Nearest {
public:
    explicit Nearest(const Format& f) : f_(f), cache_(4096) {}
    std::uint8_t operator()(Pixel p) {
        // The top byte plays no part in the match, so it is cleared to keep one cache key per
        // colour.
        p &= 0xFFFFFFu;
        // The 32-bit product shifted by 20 leaves 12 bits, 0 to 4095, which is why the cache must
        // have 4096 slots.
        Slot& s = cache_[(p * 2654435761u) >> 20];
        if (s.used && s.key == p)
            return s.index;
        // A colour that falls on the same slot replaces the old one, so a clash costs a new search
        // but gives no wrong answer.
        s = {p, search(p), true};
        return s.index;
    }

private:
    struct Slot {
        std::uint32_t key = 0;
        std::uint8_t index = 0;
        // Needed because key 0 is a real colour, black.
        bool used = false;
    };
    std::uint8_t search(Pixel p) const {
        const int r = int(p >> 16 & 0xFF), g = int(p >> 8 & 0xFF), b = int(p & 0xFF);
        int best = 0;
        // Above the largest possible distance, 3 x 255 x 255 = 195075, so the first entry is
        // taken.
        int bestDistance = 1 << 30;
        for (int i = 0; i < f_.colours; ++i) {
            const RgbQuad& q = f_.table[i];
            const int dr = r - q.rgbRed, dg = g - q.rgbGreen, db = b - q.rgbBlue;
            const int distance = dr * dr + dg * dg + db * db;
            // Strictly less, so among equal entries the lowest index wins.
            if (distance < bestDistance) {
                best = i;
                bestDistance = distance;
                if (distance == 0)
                    break;
            }
        }
        return std::uint8_t(best);
    }
    // Held by reference: the Format must outlive this object.
    const Format& f_;
    std::vector<Slot> cache_;
};

std::uint32_t toMasks(const Format& f, Pixel p) {
    // The pack entries are already shifted and masked, so three lookups and two ORs make the
    // pixel.
    return f.red.pack[p >> 16 & 0xFF] | f.green.pack[p >> 8 & 0xFF] | f.blue.pack[p & 0xFF];
}

void store32(std::uint8_t* d, std::uint32_t v) {
    std::memcpy(d, &v, 4);
}

// The reverse of rowFrom24: four pixels into three words per step.
void rowTo24(const Pixel* s, std::uint8_t* d, int width) {
    int x = 0;
    for (; x + 4 <= width; x += 4, d += 12) {
        // The first pixel without its top byte, then the blue of the second in the byte that this
        // frees.
        store32(d, (s[x] & 0xFFFFFFu) | s[x + 1] << 24);
        store32(d + 4, (s[x + 1] >> 8 & 0xFFFFu) | s[x + 2] << 16);
        store32(d + 8, (s[x + 2] >> 16 & 0xFFu) | s[x + 3] << 8);
    }
    for (; x < width; ++x, d += 3) {
        d[0] = std::uint8_t(s[x]);
        d[1] = std::uint8_t(s[x] >> 8);
        d[2] = std::uint8_t(s[x] >> 16);
    }
}

// The 1- and 4-bit cases OR their bits into d, so the row must be zeroed before the call, as
// encodeDibScans does.
void encodeRow(const Format& f, const Pixel* s, std::uint8_t* d, int width, Nearest& nearest) {
    switch (f.layout.bitCount) {
    case 1:
        for (int x = 0; x < width; ++x)
            d[x >> 3] |= std::uint8_t((nearest(s[x]) & 1) << (7 - (x & 7)));
        break;
    case 4:
        for (int x = 0; x < width; ++x)
            d[x >> 1] |= std::uint8_t((nearest(s[x]) & 0x0F) << ((x & 1) ? 0 : 4));
        break;
    case 8:
        for (int x = 0; x < width; ++x)
            d[x] = nearest(s[x]);
        break;
    case 16:
        for (int x = 0; x < width; ++x) {
            const std::uint32_t v = toMasks(f, s[x]);
            d[2 * x] = std::uint8_t(v);
            d[2 * x + 1] = std::uint8_t(v >> 8);
        }
        break;
    case 24:
        rowTo24(s, d, width);
        break;
    case 32:
        for (int x = 0; x < width; ++x, d += 4) {
            // The unused fourth byte is written as 0 here.
            const std::uint32_t v = f.plain32 ? (s[x] & 0xFFFFFFu) : toMasks(f, s[x]);
            d[0] = std::uint8_t(v);
            d[1] = std::uint8_t(v >> 8);
            d[2] = std::uint8_t(v >> 16);
            d[3] = std::uint8_t(v >> 24);
        }
        break;
    }
}

// On a surface 100 rows high, scan 0 of a bottom-up bitmap is row 99. The result can lie outside
// the surface when heights differ, so callers check it.
int rowOfScan(const DibLayout& layout, int surfaceHeight, int scan) {
    return layout.topDown ? scan : surfaceHeight - 1 - scan;
}

// Scans [first, first + count) that the description has and the buffer holds in full.
int scansAvailable(const DibLayout& layout, std::size_t bytes, int first, int count) {
    if (first < 0 || count <= 0 || first >= layout.height)
        return 0;
    // Rounds down, so a row the buffer holds in part is left out: 1000 bytes at 300 a row give 3.
    // The width is at least 1, so rowBytes is not 0.
    const std::size_t inBuffer = bytes / layout.rowBytes;
    return int(
        std::min<std::size_t>({std::size_t(count), std::size_t(layout.height - first), inBuffer}));
}

// Below this many pixels a thread costs more than it saves.
constexpr std::size_t BandPixels = std::size_t(1) << 21;
// Counts the calling thread's band too, so at most three helpers are started.
constexpr unsigned MaxBands = 4;

} // namespace

// Calls band(first, end) on ranges that together cover [0, rows) once, and returns when all are
// done, since the jthreads join as helpers is destroyed. band must cope with running on several
// threads at once. An exception it throws on a helper thread ends the program.
void forRowBands(int rows, std::size_t pixelsPerRow, const std::function<void(int, int)>& band) {
    if (rows <= 0)
        return;
    const std::size_t total = std::size_t(rows) * pixelsPerRow;
    // 4000 rows of 2000 pixels make 8000000 / 2097152 = 3 bands. The second limit keeps a band
    // from having no row.
    unsigned bands = unsigned(std::min<std::size_t>(total / BandPixels, std::size_t(rows)));
    bands = std::min({bands, MaxBands, usableCores()});
    if (bands < 2) {
        band(0, rows);
        return;
    }
    std::vector<std::jthread> helpers;
    // Neighbouring bands share a bound, so no row is lost or done twice: 10 rows in 3 bands start
    // at 0, 3 and 6 and end at 10. The product is 64-bit so that it cannot overflow.
    auto bandStart = [&](unsigned i) { return int(std::int64_t(rows) * i / bands); };
    try {
        // With the room reserved, a failed thread start leaves helpers.size() as the count of
        // bands handed out, which the catch block relies on.
        helpers.reserve(bands - 1);
        for (unsigned i = 1; i < bands; ++i)
            helpers.emplace_back(band, bandStart(i), bandStart(i + 1));
    } catch (const std::exception&) {
        // No thread to be had: the bands not handed out are done here.
        const int from = bandStart(unsigned(helpers.size()) + 1);
        // If one of three helpers was started, this does bands 2 and 3 in one go; band 0 follows
        // below as usual.
        band(from, rows);
    }
    band(0, bandStart(1));
}

std::optional<DibLayout> dibLayout(const BitmapInfoHeader& h) {
    DibLayout l;
    // INT32_MIN has no positive counterpart, so it could not be negated below.
    if (h.biWidth <= 0 || h.biHeight == 0 || h.biHeight == INT32_MIN)
        return std::nullopt;
    l.width = h.biWidth;
    l.height = h.biHeight < 0 ? -h.biHeight : h.biHeight;
    l.topDown = h.biHeight < 0;
    l.bitCount = h.biBitCount;
    l.compression = h.biCompression;
    switch (l.bitCount) {
    case 1:
    case 4:
    case 8:
    case 16:
    case 24:
    case 32:
        break;
    default:
        return std::nullopt;
    }
    // Run-length data is tied to its own depth and to bottom-up rows, and masks to 16 or 32 bits.
    const bool fits = l.compression == BI_RGB ||
                      (l.compression == BI_RLE8 && l.bitCount == 8 && !l.topDown) ||
                      (l.compression == BI_RLE4 && l.bitCount == 4 && !l.topDown) ||
                      (l.compression == BI_BITFIELDS && (l.bitCount == 16 || l.bitCount == 32));
    // Multiplied in 64 bits, as two large 32-bit sides would overflow before the limit is
    // compared.
    if (!fits || std::int64_t(l.width) * l.height > MaxBitmapPixels)
        return std::nullopt;
    // Padded to 4 bytes: 5 pixels of 24 bits take 15 bytes and so 16 a row.
    l.rowBytes = std::size_t(dibRowBytes(l.bitCount, l.width));
    return l;
}

int decodeDibScans(const BitmapInfo& info, std::span<const std::uint8_t> bits, int firstScan,
                   int count, Surface& dst) {
    const auto layout = dibLayout(info.bmiHeader);
    if (!layout)
        return -1;
    Format f;
    setUpFormat(info, *layout, f);
    if (layout->compression == BI_RLE4 || layout->compression == BI_RLE8) {
        // Run-length rows have no fixed size, so decoding cannot start at a later scan.
        if (firstScan != 0)
            return -1;
        decodeRle(f, bits, dst);
        // The full height is reported even when the data ended early, as the rows it did not reach
        // were filled with colour 0.
        return layout->height;
    }
    const int n = scansAvailable(*layout, bits.size(), firstScan, count);
    const int cols = std::min(layout->width, dst.width);
    // bits begins with firstScan, not with scan 0, so i indexes the buffer and firstScan + i the
    // bitmap. Scans that fall outside the surface are skipped but still counted in the result.
    forRowBands(n, std::size_t(std::max(cols, 0)), [&](int first, int end) {
        for (int i = first; i < end; ++i) {
            const int row = rowOfScan(*layout, dst.height, firstScan + i);
            if (row >= 0 && row < dst.height)
                decodeRow(f, bits.data() + std::size_t(i) * layout->rowBytes, dst.row(row), cols);
        }
    });
    return n;
}

std::optional<Surface> decodeDib(const BitmapInfo& info, std::span<const std::uint8_t> bits) {
    const auto layout = dibLayout(info.bmiHeader);
    if (!layout)
        return std::nullopt;
    Surface s(layout->width, layout->height);
    // The count is not looked at: a short buffer still gives a surface, whose remaining rows are
    // as its constructor left them.
    decodeDibScans(info, bits, 0, layout->height, s);
    return s;
}

struct DibSampler::Format {
    // The qualifier is needed because inside DibSampler the plain name means this wrapper itself.
    platform::Format f;
};

// A header that is refused or run-length leaves format_ null, and sampleRow then returns false.
// bits is kept as a view, so the buffer must outlive the sampler.
DibSampler::DibSampler(const BitmapInfo& info, std::span<const std::uint8_t> bits) : bits_(bits) {
    const auto layout = dibLayout(info.bmiHeader);
    if (!layout || layout->compression == BI_RLE4 || layout->compression == BI_RLE8)
        return;
    format_ = std::make_unique<Format>();
    setUpFormat(info, *layout, format_->f);
}

// Defined here, where Format is complete, as the unique_ptr needs that to delete it.
DibSampler::~DibSampler() = default;

// y counts from the top of the picture for both row orders. The columns are not checked: each must
// lie in [0, width), and out needs room for one pixel per column.
bool DibSampler::sampleRow(int y, std::span<const int> columns, Pixel* out) const {
    if (!format_)
        return false;
    const DibLayout& l = format_->f.layout;
    if (y < 0 || y >= l.height)
        return false;
    const std::size_t scan = std::size_t(l.topDown ? y : l.height - 1 - y);
    // Tests the end of the row, so one the buffer holds in part is refused.
    if ((scan + 1) * l.rowBytes > bits_.size())
        return false;
    const std::uint8_t* row = bits_.data() + scan * l.rowBytes;
    for (std::size_t i = 0; i < columns.size(); ++i)
        out[i] = pixelAt(format_->f, row, columns[i]);
    return true;
}

int encodeDibScans(const Surface& src, const BitmapInfo& info, int firstScan, int count,
                   std::span<std::uint8_t> bits) {
    const auto layout = dibLayout(info.bmiHeader);
    if (!layout || (layout->compression != BI_RGB && layout->compression != BI_BITFIELDS))
        return -1;
    Format f;
    setUpFormat(info, *layout, f);
    Nearest nearest(f);
    const int n = scansAvailable(*layout, bits.size(), firstScan, count);
    const int cols = std::min(layout->width, src.width);
    for (int i = 0; i < n; ++i) {
        std::uint8_t* d = bits.data() + std::size_t(i) * layout->rowBytes;
        // Clears the padding, the columns the surface does not reach and the bits encodeRow ORs
        // into. Scans without a surface row go out as zeros.
        std::memset(d, 0, layout->rowBytes);
        const int row = rowOfScan(*layout, src.height, firstScan + i);
        if (row >= 0 && row < src.height)
            encodeRow(f, src.row(row), d, cols, nearest);
    }
    return n;
}

} // namespace platform
