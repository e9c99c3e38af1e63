// Portable bitmap, grey map and pixel map files (P1 to P6), plain and raw, samples of up to
// 16 bits. Bitmaps come out as 1-bit pictures, grey maps as 8-bit grey, pixel maps as 24-bit.
#include "common/Plugin.h"

#include <array>

namespace plugin {

namespace {

// Header facts of one picture, filled by readHeader and used by info, decode and Samples. The kind
// settles the rest: 1 to 3 are text and 4 to 6 raw, and within each three the order is bitmap,
// grey, colour. So kind 6 gives raw data, 3 channels and 24 bits.
struct Header {
    int kind = 0; // 1 to 6 from the magic number
    std::int64_t width = 0;
    std::int64_t height = 0;
    std::uint32_t maxValue = 1;
    std::size_t dataStart = 0;

    bool plain() const { return kind <= 3; }
    bool bitmap() const { return kind == 1 || kind == 4; }
    bool colour() const { return kind == 3 || kind == 6; }
    int channels() const { return colour() ? 3 : 1; }
    int bitCount() const { return bitmap() ? 1 : colour() ? 24 : 8; }
};

bool isSpace(std::uint8_t c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}
bool isDigit(std::uint8_t c) {
    return c >= '0' && c <= '9';
}

// The text part of the files: numbers between blanks and comments.
class Text {
public:
    explicit Text(Reader& r) : r_(r) {}

    // Leaves the reader on the first byte that is neither blank nor comment, or at the end of the
    // data.
    void skipBlanks() {
        while (r_.has(1)) {
            const std::uint8_t c = *r_.here();
            if (c == '#') {
                // The loop's condition does the reading, so the newline that ends the comment is
                // consumed too. A comment cut off by the end of the file just ends there.
                while (r_.has(1) && r_.u8() != '\n') {
                }
            } else if (isSpace(c)) {
                r_.u8();
            } else {
                return;
            }
        }
    }

    // A decimal number of at most maxDigits digits; false for anything else.
    bool number(std::uint32_t& out, int maxDigits = 9) {
        skipBlanks();
        out = 0;
        int digits = 0;
        while (r_.has(1) && isDigit(*r_.here())) {
            // Nine digits reach 999999999, which fits 32 bits, so the sum below can't overflow.
            // Leading zeros count as digits.
            if (++digits > maxDigits)
                return false;
            out = out * 10 + (r_.u8() - '0');
        }
        return digits > 0;
    }

    // One digit of a plain bitmap, which needs no blanks between its digits.
    bool digit(std::uint32_t& out) {
        skipBlanks();
        if (!r_.has(1) || !isDigit(*r_.here()))
            return false;
        out = r_.u8() - '0';
        return true;
    }

private:
    Reader& r_;
};

// The third byte must already be a blank or the start of a comment, so "P5x" is refused.
bool supported(const std::uint8_t* head, std::size_t n) {
    return n >= 3 && head[0] == 'P' && head[1] >= '1' && head[1] <= '6' &&
           (isSpace(head[2]) || head[2] == '#');
}

std::int32_t readHeader(Bytes in, Header& h) {
    if (!supported(in.data, in.size))
        return PLUGIN_ERR_UNKNOWN_FORMAT;
    // Starts behind the two magic bytes; the blank or comment after them is skipped by the first
    // number.
    Reader r(in, 2);
    Text text(r);
    h.kind = in.data[1] - '0';
    std::uint32_t w = 0, ht = 0, maxValue = 1;
    if (!text.number(w) || !text.number(ht))
        return PLUGIN_ERR_CORRUPT;
    // Bitmaps have no maximum in the file and keep 1, which later makes plainRow refuse the digits
    // 2 to 9.
    if (!h.bitmap() && !text.number(maxValue))
        return PLUGIN_ERR_CORRUPT;
    if (maxValue == 0 || maxValue > 65535)
        return PLUGIN_ERR_CORRUPT;
    h.width = w;
    h.height = ht;
    h.maxValue = maxValue;
    // A zero side is a broken file; other refused sizes are reported as too large.
    if (!sizeAllowed(h.width, h.height))
        return w == 0 || ht == 0 ? PLUGIN_ERR_CORRUPT : PLUGIN_ERR_NO_MEMORY;
    // Raw data starts after exactly one blank; plain data may start anywhere.
    if (!h.plain() && (!r.has(1) || !isSpace(r.u8())))
        return PLUGIN_ERR_CORRUPT;
    h.dataStart = r.pos();
    return PLUGIN_OK;
}

std::int32_t info(Bytes in, PluginPictureInfo& out) {
    Header h;
    if (const std::int32_t r = readHeader(in, h); r != PLUGIN_OK)
        return r;
    describe(out, std::int32_t(h.width), std::int32_t(h.height), h.bitCount());
    return PLUGIN_OK;
}

// Samples to 0..255 by a table, so that any maximum value costs one look-up.
class Scale {
public:
    // One entry for each value from 0 to maxValue, so at most 65536. Look-ups are unchecked:
    // Samples::row has to refuse larger samples first.
    explicit Scale(std::uint32_t maxValue) : table_(maxValue + 1) {
        for (std::uint32_t v = 0; v <= maxValue; ++v)
            table_[v] = scaleSample(v, maxValue);
    }
    std::uint8_t operator()(std::uint32_t v) const { return table_[v]; }

private:
    std::vector<std::uint8_t> table_;
};

// One row of samples (width x channels) from the raw or plain data.
class Samples {
public:
    // The text reader works on the same Reader, so each row goes on where the last one stopped.
    // Header and Reader are held by reference and must outlive this object.
    Samples(const Header& h, Reader& r) : h_(h), r_(r), text_(r) {}

    bool row(std::uint32_t* out, std::size_t count) {
        if (h_.plain())
            return plainRow(out, count);
        // Above 255 a raw sample takes two bytes, high byte first: 1 and 44 give 300.
        const std::size_t bytes = h_.maxValue > 255 ? 2 : 1;
        const std::uint8_t* p = r_.take(count * bytes);
        if (p == nullptr)
            return false;
        for (std::size_t i = 0; i < count; ++i)
            out[i] = bytes == 2 ? std::uint32_t(p[2 * i] << 8 | p[2 * i + 1]) : p[i];
        for (std::size_t i = 0; i < count; ++i)
            if (out[i] > h_.maxValue)
                return false;
        return true;
    }

private:
    bool plainRow(std::uint32_t* out, std::size_t count) {
        for (std::size_t i = 0; i < count; ++i) {
            // Five digits are enough for 65535, the largest maximum the header allows.
            if (!(h_.bitmap() ? text_.digit(out[i]) : text_.number(out[i], 5)) ||
                out[i] > h_.maxValue)
                return false;
        }
        return true;
    }

    const Header& h_;
    Reader& r_;
    Text text_;
};

// Packs leftmost pixel first into the high bit: x = 10 sets 0x20 in byte 1. Bits are only set, not
// cleared, so dst must hold zeros beforehand.
void putBitmapRow(const std::uint32_t* s, std::int64_t width, std::uint8_t* dst) {
    for (std::int64_t x = 0; x < width; ++x)
        if (s[x] != 0)
            dst[x >> 3] |= std::uint8_t(0x80 >> (x & 7));
}

std::int32_t decode(Bytes in, Picture& pic, Progress& progress) {
    Header h;
    if (const std::int32_t r = readHeader(in, h); r != PLUGIN_OK)
        return r;
    const std::size_t perRow = std::size_t(h.width) * std::size_t(h.channels());
    // Every sample takes at least one byte of the file, raw bitmap rows one bit each.
    const std::size_t least =
        h.kind == 4 ? (std::size_t(h.width) + 7) / 8 * std::size_t(h.height)
                    : perRow * std::size_t(h.height) * (h.plain() || h.maxValue < 256 ? 1 : 2);
    // Comes before the picture is created, so a short file with a huge size in its header takes no
    // memory for it. A raw bitmap of 10 x 3 needs 2 x 3 = 6 bytes. For plain data this is only a
    // lower bound; row() finds what is still lacking.
    if (least > in.size - h.dataStart)
        return PLUGIN_ERR_CORRUPT;
    if (!pic.create(std::int32_t(h.width), std::int32_t(h.height), h.bitCount(),
                    h.bitmap()   ? 2
                    : h.colour() ? 0
                                 : 256))
        return PLUGIN_ERR_NO_MEMORY;
    if (h.bitmap()) {
        // In these files a set bit is black.
        pic.setColour(0, 255, 255, 255);
        pic.setColour(1, 0, 0, 0);
    } else if (!h.colour()) {
        pic.setGreyColours();
    }
    Reader r(in, h.dataStart);
    Samples samples(h, r);
    const Scale scale(h.bitmap() ? 1 : h.maxValue);
    std::vector<std::uint32_t> row(perRow);
    const std::size_t packedBytes = (std::size_t(h.width) + 7) / 8;
    for (std::int32_t y = 0; y < std::int32_t(h.height); ++y) {
        std::uint8_t* dst = pic.row(y);
        // Raw bitmap rows are already packed as the picture wants them, so they bypass Samples and
        // are copied whole.
        if (h.kind == 4) {
            const std::uint8_t* p = r.take(packedBytes);
            if (p == nullptr)
                return PLUGIN_ERR_CORRUPT;
            std::copy(p, p + packedBytes, dst);
            // Clears the padding bits after the last pixel. Despite its name, spare counts the
            // pixels in the last byte: width 10 gives 2, and 0xFF00 >> 2 has the low byte 0xC0,
            // which keeps the top two bits.
            if (const int spare = int(h.width & 7); spare != 0)
                dst[packedBytes - 1] &= std::uint8_t(0xFF00 >> spare);
        } else if (!samples.row(row.data(), perRow)) {
            return PLUGIN_ERR_CORRUPT;
        } else if (h.bitmap()) {
            putBitmapRow(row.data(), h.width, dst);
        } else if (!h.colour()) {
            for (std::size_t x = 0; x < perRow; ++x)
                dst[x] = scale(row[x]);
        } else {
            for (std::size_t x = 0; x < std::size_t(h.width); ++x) {
                // The file holds red, green, blue; the picture takes blue first.
                dst[3 * x] = scale(row[3 * x + 2]);
                dst[3 * x + 1] = scale(row[3 * x + 1]);
                dst[3 * x + 2] = scale(row[3 * x]);
            }
        }
        // Reports after every 64th row, first at y = 63 with 64 rows done; a false answer stops
        // the decoding.
        if ((y & 63) == 63 && !progress.rows(y + 1, h.height))
            return PLUGIN_ERR_ABORTED;
    }
    return PLUGIN_OK;
}

} // namespace

const Format ThisFormat = {"Portable bitmap, grey map and pixel map (PBM, PGM, PPM)",
                           "*.pbm;*.pgm;*.ppm;*.pnm",
                           "PNM",
                           supported,
                           info,
                           decode};

} // namespace plugin
