// Bitmap files of every common kind, turned into the library's uncompressed bottom-up layout.
#include "imglib/Codecs.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <limits>

namespace imglib::detail {
namespace {

// File header, the largest information header, masks and a full colour table.
constexpr std::size_t HeaderBytes = 14 + 124 + 16 + 1024;

enum : std::uint32_t { BiRgb = 0, BiRle8 = 1, BiRle4 = 2, BiBitfields = 3, BiAlphaBitfields = 6 };

// Reads little-endian whatever the machine's byte order. There is no range check: callers make
// sure that at + 4 lies within the bytes.
std::uint32_t le32(const Bytes& b, std::size_t at) {
    return std::uint32_t(b[at]) | std::uint32_t(b[at + 1]) << 8 | std::uint32_t(b[at + 2]) << 16 |
           std::uint32_t(b[at + 3]) << 24;
}
std::uint16_t le16(const Bytes& b, std::size_t at) {
    return std::uint16_t(b[at] | b[at + 1] << 8);
}

struct Channel {
    std::uint32_t mask = 0;
    int shift = 0;
    std::uint32_t max = 0;

    explicit Channel(std::uint32_t m = 0) : mask(m) {
        // An empty mask must stop here: countr_zero would give 32, and shifting a 32-bit value by
        // that is undefined. max stays 0, and value then returns 0.
        if (!m)
            return;
        shift = std::countr_zero(m);
        max = m >> shift;
    }
    // Scaled to the nearest of 0 to 255, so that full channels of any width give 255 and the
    // levels match the reader of the program's own bitmaps.
    std::uint8_t value(std::uint32_t pixel) const {
        if (!max)
            return 0;
        const std::uint64_t v = (pixel & mask) >> shift;
        // Adding half of max rounds to nearest. With the 5-bit mask 0x7C00, shift is 10 and max
        // 31, so a level of 16 gives (4080 + 15) / 31 = 132. The 64-bit v keeps the product from
        // overflowing for wide masks.
        return std::uint8_t((v * 255 + max / 2) / max);
    }
};

// What parseHeader learns from the file. Width and height are 64-bit so that the most negative
// 32-bit height can be negated.
struct BmpInfo {
    std::int64_t width = 0;
    std::int64_t height = 0; // always positive here
    bool topDown = false;
    int bitCount = 0;
    std::uint32_t compression = BiRgb;
    std::int32_t xppm = 0;
    std::int32_t yppm = 0;
    std::size_t paletteAt = 0;
    int paletteEntrySize = 4;
    int paletteCount = 0;
    // An offset into the bytes held in memory, not always into the file: readParts changes it when
    // it leaves out a gap.
    std::size_t pixelsAt = 0;
    Channel red, green, blue;

    // Palette depths are kept; 16, 24 and 32 bits all come out as 24.
    int outputBits() const { return bitCount <= 8 ? bitCount : 24; }
};

// Fills the three channels from masks in the file or, without bit fields, from the fixed layouts.
// Only the 16 and 32-bit path of readUncompressed uses them.
Status readMasks(const Bytes& file, std::size_t headerSize, BmpInfo& info) {
    std::uint32_t r = 0, g = 0, b = 0;
    if (info.compression == BiBitfields || info.compression == BiAlphaBitfields) {
        // Longer headers hold the masks as fields at offset 54. After a 40-byte header they follow
        // directly, which is the same offset.
        const std::size_t at = headerSize >= 52 ? 14 + 40 : 14 + headerSize;
        if (file.size() < at + 12)
            return ErrBadData;
        r = le32(file, at);
        g = le32(file, at + 4);
        b = le32(file, at + 8);
        if (headerSize == 40)
            info.paletteAt += info.compression == BiAlphaBitfields ? 16 : 12;
    } else if (info.bitCount == 16) {
        // Five bits a channel, with the top bit unused.
        r = 0x7C00, g = 0x03E0, b = 0x001F;
    } else {
        r = 0xFF0000, g = 0xFF00, b = 0xFF;
    }
    info.red = Channel(r);
    info.green = Channel(g);
    info.blue = Channel(b);
    return 0;
}

// Later code relies on this check: parseHeader shifts by the bit count, sampleAt knows only 16 and
// 32 bits, and RleDecoder draws from the bottom row up, hence no top-down run-length files.
Status checkCombination(const BmpInfo& info) {
    switch (info.compression) {
    case BiRgb:
        return info.bitCount == 1 || info.bitCount == 4 || info.bitCount == 8 ||
                       info.bitCount == 16 || info.bitCount == 24 || info.bitCount == 32
                   ? 0
                   : ErrUnsupported;
    case BiRle8:
        return info.bitCount == 8 && !info.topDown ? 0 : ErrUnsupported;
    case BiRle4:
        return info.bitCount == 4 && !info.topDown ? 0 : ErrUnsupported;
    case BiBitfields:
    case BiAlphaBitfields:
        return info.bitCount == 16 || info.bitCount == 32 ? 0 : ErrUnsupported;
    default:
        return ErrUnsupported;
    }
}

Status parseHeader(const Bytes& file, BmpInfo& info) {
    // 18 bytes reach just past the header size field at offset 14.
    if (file.size() < 18)
        return ErrBadData;
    const std::uint32_t headerSize = le32(file, 14);
    // 12: OS/2 1.x; 16 to 64: OS/2 2.x, whose short forms end after the bit count; 40 to 124:
    // the 40-byte header and its successors.
    if (headerSize != 12 && (headerSize < 16 || headerSize > 124))
        return ErrBadData;
    if (file.size() < 14 + std::size_t(headerSize))
        return ErrBadData;
    std::uint32_t clrUsed = 0;
    // This oldest form has unsigned 16-bit sizes, so it cannot be top-down, and its colour entries
    // are three bytes without a filler.
    if (headerSize == 12) {
        info.width = le16(file, 18);
        info.height = le16(file, 20);
        info.bitCount = le16(file, 24);
        info.paletteEntrySize = 3;
    } else {
        info.width = std::int32_t(le32(file, 18));
        const std::int64_t h = std::int32_t(le32(file, 22));
        // A negative height marks rows stored from the top down.
        info.topDown = h < 0;
        info.height = h < 0 ? -h : h;
        info.bitCount = le16(file, 28);
    }
    // Fields a short OS/2 2.x header leaves out are 0.
    auto field = [&](std::size_t at) { return at + 4 <= 14 + headerSize ? le32(file, at) : 0; };
    if (headerSize != 12) {
        info.compression = field(30);
        info.xppm = std::int32_t(field(38));
        info.yppm = std::int32_t(field(42));
        clrUsed = field(46);
    }
    if (Status s = checkCombination(info))
        return s;
    // Set before readMasks, which may add to it.
    info.paletteAt = 14 + headerSize;
    if (Status s = readMasks(file, headerSize, info))
        return s;
    if (info.bitCount <= 8) {
        const std::uint32_t full = 1u << info.bitCount;
        // A count of 0 or one beyond the depth means the full table: at 8 bits, 16 stays 16, while
        // 0 and 300 both give 256. The limit also keeps readPalette within a table of that size.
        info.paletteCount = int(clrUsed && clrUsed < full ? clrUsed : full);
    }
    info.pixelsAt = le32(file, 10);
    return 0;
}

// Does nothing above 8 bits, where paletteCount is 0. If the bytes end early, the remaining
// entries keep what the table held before.
void readPalette(const Bytes& file, const BmpInfo& info, platform::RgbQuad* table) {
    for (int i = 0; i < info.paletteCount; ++i) {
        const std::size_t at = info.paletteAt + std::size_t(i) * std::size_t(info.paletteEntrySize);
        if (at + 3 > file.size())
            return;
        table[i] = platform::RgbQuad{file[at], file[at + 1], file[at + 2], 0};
    }
}

// For 16 and 32-bit rows only; the caller copies the other depths whole.
std::uint32_t sampleAt(const std::uint8_t* row, std::int64_t x, int bitCount) {
    if (bitCount == 16)
        return std::uint32_t(row[2 * x] | row[2 * x + 1] << 8);
    const std::uint8_t* p = row + 4 * x;
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 |
           std::uint32_t(p[3]) << 24;
}

Status readUncompressed(const Bytes& file, const BmpInfo& info, PackedDib& out) {
    const std::size_t srcRow = std::size_t(platform::dibRowBytes(info.bitCount, info.width));
    const std::size_t need = srcRow * std::size_t(info.height);
    // The offset is tested first so that the unsigned subtraction cannot wrap.
    if (info.pixelsAt > file.size() || file.size() - info.pixelsAt < need)
        return ErrBadData;
    for (std::int64_t y = 0; y < info.height; ++y) {
        const std::uint8_t* src = file.data() + info.pixelsAt + std::size_t(y) * srcRow;
        // Files normally start with the bottom row: at a height of 100, row 0 of the file is row
        // 99 from the top.
        const int fromTop = int(info.topDown ? y : info.height - 1 - y);
        std::uint8_t* dst = out.rowFromTop(fromTop);
        // These depths are the same in the output, so the row is copied as it is, padding
        // included.
        if (info.bitCount <= 8 || info.bitCount == 24) {
            std::memcpy(dst, src, out.rowBytes());
            continue;
        }
        for (std::int64_t x = 0; x < info.width; ++x) {
            const std::uint32_t px = sampleAt(src, x, info.bitCount);
            // The output order is blue, green, red. Bits outside the three masks, such as a fourth
            // byte, are dropped.
            dst[3 * x] = info.blue.value(px);
            dst[3 * x + 1] = info.green.value(px);
            dst[3 * x + 2] = info.red.value(px);
        }
    }
    return 0;
}

// Run-length data: runs and escapes (end of line, end of bitmap, delta, absolute runs) drawn
// from the bottom row up; nothing is drawn outside the picture.
class RleDecoder {
public:
    RleDecoder(const Bytes& file, const BmpInfo& info, PackedDib& out)
        : file_(file), at_(info.pixelsAt), four_(info.bitCount == 4), out_(out) {}

    // Succeeds only at an end-of-bitmap mark. Data that runs out before it gives ErrBadData,
    // though the pixels drawn so far stay in the output.
    Status run() {
        while (at_ + 2 <= file_.size()) {
            const int count = file_[at_];
            const int value = file_[at_ + 1];
            at_ += 2;
            if (count > 0) {
                // At 4 bits the value holds two colours used in turn: count 5 with 0xA3 draws A,
                // 3, A, 3, A.
                for (int i = 0; i < count; ++i)
                    put(four_ ? ((i & 1) ? value & 0x0F : value >> 4) : value);
            } else if (value == 0) {
                x_ = 0, ++y_;
            } else if (value == 1) {
                return 0;
            } else if (value == 2) {
                if (at_ + 2 > file_.size())
                    break;
                // A delta moves right and up from the current place; the pixels passed over are
                // not written.
                x_ += file_[at_], y_ += file_[at_ + 1];
                at_ += 2;
            } else if (!absolute(value)) {
                break;
            }
        }
        return ErrBadData;
    }

private:
    // Draws count literal pixels, 3 to 255, as the smaller values are the escapes handled in run.
    // The length is checked before anything is drawn.
    bool absolute(int count) {
        const std::size_t bytes = four_ ? std::size_t(count + 1) / 2 : std::size_t(count);
        if (at_ + bytes > file_.size())
            return false;
        for (int i = 0; i < count; ++i) {
            const int b = file_[at_ + (four_ ? std::size_t(i / 2) : std::size_t(i))];
            put(four_ ? ((i & 1) ? b & 0x0F : b >> 4) : b);
        }
        // Absolute runs are padded to an even length: five 4-bit pixels take 3 bytes and one of
        // padding. If the padding is missing at the end of the file, at_ ends up one past it, and
        // the test in run stops there.
        at_ += bytes + (bytes & 1);
        return true;
    }

    void put(int index) {
        // x_ and y_ never go below 0, so the upper bounds are enough. Row 0 is the first in
        // memory, which is the bottom one.
        if (x_ < out_.width() && y_ < out_.height()) {
            std::uint8_t* row = out_.bits() + std::size_t(y_) * out_.rowBytes();
            if (!four_)
                row[x_] = std::uint8_t(index);
            else if (x_ & 1)
                row[x_ >> 1] = std::uint8_t((row[x_ >> 1] & 0xF0) | index);
            else
                row[x_ >> 1] = std::uint8_t((row[x_ >> 1] & 0x0F) | index << 4);
        }
        // Advances outside the picture too, so an overlong run is cut off at the edge and does not
        // wrap into the next row.
        ++x_;
    }

    const Bytes& file_;
    std::size_t at_;
    bool four_;
    PackedDib& out_;
    std::int64_t x_ = 0;
    std::int64_t y_ = 0;
};

// Bytes of pixel data the picture can use: whole rows, or for run-length data two bytes a pixel
// and an end of line a row (what any encoder writes at most).
std::uint64_t pixelBytesUsed(const BmpInfo& info) {
    const auto rows = std::uint64_t(info.height);
    if (info.compression == BiRle4 || info.compression == BiRle8)
        return 2 * std::uint64_t(info.width) * rows + 2 * rows + 2;
    return std::uint64_t(platform::dibRowBytes(info.bitCount, info.width)) * rows;
}

// Reads `bytes` bytes from the offset on (fewer where the file ends) to the end of `out`.
Status append(InputFile& in, std::uint64_t offset, std::uint64_t bytes, Bytes& out) {
    // An offset at or past the end reads nothing and still succeeds. Missing pixel data is noticed
    // later, by the length checks in readUncompressed and RleDecoder.
    const std::uint64_t count = offset < in.size() ? std::min(bytes, in.size() - offset) : 0;
    const std::size_t at = out.size();
    try {
        out.resize(at + std::size_t(count));
    } catch (const std::bad_alloc&) {
        return ErrTooLarge;
    }
    if (count == 0)
        return 0;
    return fseeko(in.file(), off_t(offset), SEEK_SET) == 0 &&
                   std::fread(out.data() + at, 1, std::size_t(count), in.file()) == count
               ? 0
               : ErrOpen;
}

// The file's header, read and parsed.
Status readHeader(InputFile& in, Bytes& file, BmpInfo& info) {
    if (!in.file())
        return ErrOpen;
    // A file shorter than HeaderBytes is fine here; parseHeader checks for the bytes it needs.
    if (Status s = append(in, 0, HeaderBytes, file))
        return s;
    return parseHeader(file, info);
}

// The header and as much pixel data as the picture can use, not the file's size: pixels far from
// the header are read to just after it.
Status readParts(const std::string& path, const Limits& limits, Bytes& file, BmpInfo& info) {
    InputFile in(path);
    if (Status s = readHeader(in, file, info))
        return s;
    // Has to come before the pixel data is sized and read, since the dimensions are still whatever
    // the file claims.
    if (Status s = checkSize(info.width, info.height, limits))
        return s;
    const std::uint64_t from = info.pixelsAt;
    const std::uint64_t used = pixelBytesUsed(info);
    // With pixels at 5000, the 1178 header bytes are kept, the gap is left out and the pixel data
    // lands at 1178, so pixelsAt must follow. It is set before append makes the vector longer.
    if (from > HeaderBytes) {
        info.pixelsAt = file.size();
        return append(in, from, used, file);
    }
    // Here the pixels start within the bytes already read, so only the rest is fetched: from 54
    // with 3000 used, that is 1876 bytes from offset 1178.
    return from + used > file.size() ? append(in, file.size(), from + used - file.size(), file) : 0;
}

} // namespace

Status decodeBmp(const std::string& path, const Limits& limits, PackedDib& out) {
    Bytes file;
    BmpInfo info;
    if (Status s = readParts(path, limits, file, info))
        return s;
    // The picture must exist before its resolution, colours and rows can be filled in.
    if (Status s = out.create(info.width, info.height, info.outputBits(), limits))
        return s;
    out.setResolution(info.xppm, info.yppm);
    readPalette(file, info, out.colours());
    if (info.compression == BiRle4 || info.compression == BiRle8)
        return RleDecoder(file, info, out).run();
    return readUncompressed(file, info, out);
}

Status bmpHeader(const std::string& path, platform::BitmapInfo& out) {
    Bytes file;
    BmpInfo info;
    InputFile in(path);
    if (Status s = readHeader(in, file, info))
        return s;
    // The widest limits the types hold, as no picture is allocated here; a header can be described
    // even where a decode would exceed the caller's limits.
    const Limits unbounded{std::numeric_limits<std::int32_t>::max(),
                           std::numeric_limits<std::int64_t>::max()};
    if (Status s = checkSize(info.width, info.height, unbounded))
        return s;
    describe(std::int32_t(info.width), std::int32_t(info.height), info.outputBits(), out);
    // Set after describe, which fills in the information header.
    out.bmiHeader.biXPelsPerMeter = info.xppm;
    out.bmiHeader.biYPelsPerMeter = info.yppm;
    readPalette(file, info, out.bmiColors);
    return 0;
}

} // namespace imglib::detail
