// Pi pictures of 16 or 256 colours. Pixels are coded in pairs: runs of pairs copied from one of
// five places nearby, and between them new colours coded by their place in per-colour lists.
// 16 colours come out as 4-bit pictures, 256 as 8-bit.
#include "pi/PiPlugin.h"

#include "common/Plugin.h"

#include <algorithm>
#include <memory>

namespace plugin {

namespace {

struct Header {
    bool ownPalette = true;
    int bits = 4;
    std::uint32_t width = 0, height = 0;
    const std::uint8_t* palette = nullptr;
    std::size_t dataStart = 0;

    int colours() const { return 1 << bits; }
};

bool supported(const std::uint8_t* h, std::size_t n) {
    return n >= 2 && h[0] == 'P' && h[1] == 'i';
}

std::int32_t readHeader(Bytes in, Header& h) {
    if (!supported(in.data, in.size))
        return PLUGIN_ERR_UNKNOWN_FORMAT;
    // The comment ends with an end-of-text mark, a free area after it with a zero byte.
    const std::uint8_t* end = in.data + in.size;
    const std::uint8_t* mark = std::find(in.data + 2, end, 0x1A);
    const std::uint8_t* zero = std::find(mark, end, 0x00);
    if (zero == end)
        return PLUGIN_ERR_CORRUPT;
    Reader r(in, std::size_t(zero - in.data) + 1);
    h.ownPalette = (r.u8() & 0x80) == 0;
    r.skip(2); // aspect ratio
    h.bits = r.u8();
    r.skip(4); // machine of the saver
    const std::uint16_t extension = r.be16();
    r.skip(extension);
    h.width = r.be16();
    h.height = r.be16();
    if (!r.ok())
        return PLUGIN_ERR_CORRUPT;
    if (h.bits != 4 && h.bits != 8)
        return PLUGIN_ERR_UNSUPPORTED;
    if (h.width == 0 || h.height == 0)
        return PLUGIN_ERR_CORRUPT;
    if (!sizeAllowed(h.width, h.height))
        return PLUGIN_ERR_NO_MEMORY;
    if (h.ownPalette) {
        h.palette = r.take(3 * std::size_t(h.colours()));
        if (h.palette == nullptr)
            return PLUGIN_ERR_CORRUPT;
    }
    h.dataStart = r.pos();
    return PLUGIN_OK;
}

std::int32_t info(Bytes in, PluginPictureInfo& out) {
    Header h;
    if (const std::int32_t r = readHeader(in, h); r != PLUGIN_OK)
        return r;
    describe(out, std::int32_t(h.width), std::int32_t(h.height), h.bits);
    return PLUGIN_OK;
}

class Bits {
public:
    Bits(const std::uint8_t* p, std::size_t n) : p_(p), bits_(n * 8) {}

    bool ok() const { return ok_; }
    unsigned bit() {
        if (pos_ >= bits_) {
            ok_ = false;
            return 0;
        }
        const unsigned b = p_[pos_ >> 3] >> (7 - (pos_ & 7)) & 1;
        ++pos_;
        return b;
    }
    std::uint32_t bits(int n) {
        std::uint32_t v = 0;
        for (int i = 0; i < n; ++i)
            v = v << 1 | bit();
        return v;
    }

private:
    const std::uint8_t* p_;
    std::size_t bits_;
    std::size_t pos_ = 0;
    bool ok_ = true;
};

// "1x" 0-1, "00x" 2-3, "01" then k ones (ended by a zero below the most) and k + 2 bits.
int colourPlace(Bits& b, int colours) {
    if (b.bit())
        return int(b.bit());
    if (!b.bit())
        return 2 + int(b.bit());
    int ones = 0;
    while (ones < pi::maxColourOnes(colours) && b.bit())
        ++ones;
    return (4 << ones) + int(b.bits(ones + 2));
}

// "00" 0, "01" 1, "10" 2, "110" 3, "111" 4.
int position(Bits& b) {
    const unsigned first = b.bit(), second = b.bit();
    if (first == 0)
        return int(second);
    if (second == 0)
        return 2;
    return 3 + int(b.bit());
}

// n ones, a zero, n bits: 2^n plus those bits (1 for a lone zero).
bool runLength(Bits& b, std::uint64_t& out) {
    int n = 0;
    while (b.bit()) {
        if (++n > 40)
            return false;
    }
    out = (std::uint64_t(1) << n) + (n > 0 ? b.bits(n) : 0);
    return b.ok();
}

void setColours(const Header& h, Picture& pic) {
    for (int i = 0; i < h.colours(); ++i) {
        if (h.ownPalette) {
            pic.setColour(i, h.palette[3 * i], h.palette[3 * i + 1], h.palette[3 * i + 2]);
        } else if (h.bits == 4) {
            // Digital colours: blue, red and green bits, the upper eight at full strength.
            const auto level = std::uint8_t(i & 8 ? 0xFF : 0x80);
            pic.setColour(i, i & 2 ? level : 0, i & 4 ? level : 0, i & 1 ? level : 0);
        } else {
            // Three bits of green, three of red, two of blue.
            pic.setColour(i, std::uint8_t((i >> 2 & 7) * 255 / 7), std::uint8_t((i >> 5) * 255 / 7),
                          std::uint8_t((i & 3) * 85));
        }
    }
}

// The picture as one run of pixels behind two lines that the first colours fill.
class Canvas {
public:
    Canvas(std::size_t width, std::size_t pixels)
        : width_(width), end_(2 * width + pixels), data_(end_ + 1) {}

    std::size_t pos = 0;
    std::uint8_t* data() { return data_.data(); }
    std::size_t width() const { return width_; }
    bool done() const { return pos >= end_; }

    // Source of a copy to pos from the given place; false where it lies before the canvas.
    bool source(int place, std::size_t& from) const {
        const std::size_t w = width_;
        switch (place) {
        case 0:
            // Two pixels left, or four where those two are alike.
            from = data_[pos - 1] == data_[pos - 2] ? pos - 4 : pos - 2;
            return pos >= 4;
        case 1:
            from = pos - w;
            return true;
        case 2:
            from = pos - 2 * w;
            return true;
        case 3:
            from = pos - w + 1;
            return true;
        default:
            from = pos - w - 1;
            return pos >= w + 1;
        }
    }

    void copy(std::size_t from, std::uint64_t pairs) {
        const std::uint64_t n = std::min<std::uint64_t>(2 * pairs, end_ - pos);
        for (std::uint64_t i = 0; i < n; ++i, ++pos, ++from)
            data_[pos] = data_[from];
        if (pos > end_)
            pos = end_;
    }

private:
    std::size_t width_;
    std::size_t end_;
    std::vector<std::uint8_t> data_;
};

std::int32_t decode(Bytes in, Picture& pic, Progress& progress) {
    Header h;
    if (const std::int32_t r = readHeader(in, h); r != PLUGIN_OK)
        return r;
    // The width must leave room for a copy from up and to the left.
    if (h.width < 2)
        return PLUGIN_ERR_UNSUPPORTED;
    if (!pic.create(std::int32_t(h.width), std::int32_t(h.height), h.bits, h.colours()))
        return PLUGIN_ERR_NO_MEMORY;
    setColours(h, pic);
    Canvas canvas(h.width, std::size_t(h.width) * h.height);
    const auto lists = std::make_unique<pi::ColourLists>(h.colours());
    Bits bits(in.data + h.dataStart, in.size - h.dataStart);
    std::uint8_t* px = canvas.data();
    const auto newPair = [&] {
        for (int k = 0; k < 2; ++k) {
            const int before = canvas.pos > 0 ? px[canvas.pos - 1] : 0;
            px[canvas.pos++] = lists->take(before, colourPlace(bits, h.colours()));
        }
    };
    newPair();
    for (std::size_t i = 2; i < 2 * canvas.width(); ++i)
        px[i] = px[i & 1];
    canvas.pos = 2 * canvas.width();
    int previous = -1;
    while (!canvas.done()) {
        const int place = position(bits);
        if (place == previous) {
            do
                newPair();
            while (!canvas.done() && bits.bit());
            previous = -1;
        } else {
            std::uint64_t pairs = 0;
            std::size_t from = 0;
            if (!runLength(bits, pairs) || !canvas.source(place, from))
                return PLUGIN_ERR_CORRUPT;
            canvas.copy(from, pairs);
            previous = place;
        }
        if (!bits.ok())
            return PLUGIN_ERR_CORRUPT;
    }
    for (std::uint32_t y = 0; y < h.height; ++y) {
        const std::uint8_t* src = px + std::size_t(y + 2) * h.width;
        std::uint8_t* dst = pic.row(std::int32_t(y));
        if (h.bits == 8)
            std::copy(src, src + h.width, dst);
        else
            for (std::size_t x = 0; x < h.width; ++x)
                dst[x >> 1] |= std::uint8_t(x & 1 ? src[x] : src[x] << 4);
    }
    return progress.rows(h.height, h.height) ? PLUGIN_OK : PLUGIN_ERR_ABORTED;
}

} // namespace

const Format ThisFormat = {
    "Pi pictures of 16 and 256 colours", "*.pi", "Pi", supported, info, decode};

} // namespace plugin
