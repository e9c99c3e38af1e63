#include "plugins/common_encoders.h"
#include "plugins/common_harness.h"
#include "plugins/common_tools.h"
#include "support/AllocationMeter.h"
#include "support/TempFolder.h"

#include <functional>
#include <gtest/gtest.h>
#include <optional>

namespace plugintest {
namespace {

const Plugin& tiff() {
    static const Plugin plugin("ifTIFF6.spi");
    return plugin;
}

enum : std::uint16_t { Short = 3, Long = 4, Rational = 5 };

struct Tag {
    std::uint16_t tag;
    std::uint16_t type;
    std::vector<std::uint32_t> values; // rationals as numerator, denominator pairs
};

// Writes a TIFF of one page (or more) whose strips or tiles are the given chunks.
class TiffWriter {
public:
    explicit TiffWriter(bool bigEndian) : big_(bigEndian) {
        out_ = big_ ? Bytes{'M', 'M', 0, 42} : Bytes{'I', 'I', 42, 0};
        u32(0);
    }

    // Adds a page; tiles instead of strips when tiled. Answers the offset of its directory.
    void page(std::vector<Tag> tags, const std::vector<Bytes>& chunks, bool tiled = false) {
        std::vector<std::uint32_t> offsets, counts;
        for (const Bytes& c : chunks) {
            offsets.push_back(std::uint32_t(out_.size()));
            counts.push_back(std::uint32_t(c.size()));
            out_.insert(out_.end(), c.begin(), c.end());
            if (out_.size() & 1)
                out_.push_back(0);
        }
        tags.push_back({std::uint16_t(tiled ? 324 : 273), Long, offsets});
        tags.push_back({std::uint16_t(tiled ? 325 : 279), Long, counts});
        std::sort(tags.begin(), tags.end(), [](auto& a, auto& b) { return a.tag < b.tag; });
        patch(nextLink_, std::uint32_t(out_.size()));
        const std::size_t ifd = out_.size();
        const std::size_t extra = ifd + 2 + 12 * tags.size() + 4;
        Bytes tail;
        u16(std::uint32_t(tags.size()));
        for (const Tag& t : tags) {
            const std::size_t size = t.type == Short ? 2 : 4;
            const std::size_t count = t.type == Rational ? t.values.size() / 2 : t.values.size();
            u16(t.tag);
            u16(t.type);
            u32(std::uint32_t(count));
            Bytes value;
            std::swap(out_, value);
            for (const std::uint32_t v : t.values)
                size == 2 ? u16(v) : u32(v);
            std::swap(out_, value);
            if (value.size() <= 4) {
                value.resize(4, 0);
                out_.insert(out_.end(), value.begin(), value.end());
            } else {
                u32(std::uint32_t(extra + tail.size()));
                tail.insert(tail.end(), value.begin(), value.end());
            }
        }
        nextLink_ = out_.size();
        u32(0);
        out_.insert(out_.end(), tail.begin(), tail.end());
    }

    // Places bytes that a tag points at; answers their offset.
    std::uint32_t data(const Bytes& b) {
        const auto at = std::uint32_t(out_.size());
        out_.insert(out_.end(), b.begin(), b.end());
        if (out_.size() & 1)
            out_.push_back(0);
        return at;
    }

    Bytes bytes() const { return out_; }

private:
    void u16(std::uint32_t v) { big_ ? putBe16(out_, v) : putLe16(out_, v); }
    void u32(std::uint32_t v) { big_ ? putBe32(out_, v) : putLe32(out_, v); }
    void patch(std::size_t at, std::uint32_t v) {
        Bytes b;
        big_ ? putBe32(b, v) : putLe32(b, v);
        std::copy(b.begin(), b.end(), out_.begin() + std::ptrdiff_t(at));
    }

    bool big_;
    Bytes out_;
    std::size_t nextLink_ = 4;
};

std::vector<Tag> basic(std::uint32_t w, std::uint32_t h, std::vector<std::uint32_t> bits,
                       std::uint32_t compression, std::uint32_t photometric) {
    const auto samples = std::uint32_t(bits.size());
    return {{256, Long, {w}},
            {257, Long, {h}},
            {258, Short, bits},
            {259, Short, {compression}},
            {262, Short, {photometric}},
            {277, Short, {samples}}};
}

// The picture every colour case writes: 5 x 3 pixels, each channel its own ramp.
constexpr int W = 5, H = 3;
std::uint8_t red(int x, int y) {
    return std::uint8_t(40 * x + 7 * y);
}
std::uint8_t green(int x, int y) {
    return std::uint8_t(200 - 30 * y - x);
}
std::uint8_t blue(int x, int y) {
    return std::uint8_t((x * y * 37) & 0xFF);
}
std::uint32_t rgb(int x, int y) {
    return std::uint32_t(red(x, y)) << 16 | green(x, y) << 8 | blue(x, y);
}

Pixels expected(const std::function<std::uint32_t(int, int)>& f, int w = W, int h = H) {
    Pixels p;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            p.push_back(f(x, y));
    return p;
}

Bytes rgbRows(int y0, int y1) {
    Bytes b;
    for (int y = y0; y < y1; ++y)
        for (int x = 0; x < W; ++x)
            b.insert(b.end(), {red(x, y), green(x, y), blue(x, y)});
    return b;
}

// Horizontal differencing of 8-bit samples (predictor 2).
Bytes differenced(Bytes rows, int samplesPerRow, int channels) {
    for (std::size_t r = 0; r < rows.size(); r += std::size_t(samplesPerRow))
        for (int i = samplesPerRow - 1; i >= channels; --i)
            rows[r + std::size_t(i)] =
                std::uint8_t(rows[r + std::size_t(i)] - rows[r + std::size_t(i - channels)]);
    return rows;
}

struct TiffCase {
    const char* name;
    Bytes file;
    Pixels pixels;
    int width = W, height = H;
};

std::vector<TiffCase> cases() {
    std::vector<TiffCase> out;
    {
        TiffWriter t(false);
        t.page(basic(W, H, {8, 8, 8}, 1, 2), {rgbRows(0, H)});
        out.push_back({"RGB, uncompressed, one strip, little-endian", t.bytes(), expected(rgb)});
    }
    {
        TiffWriter t(true);
        auto tags = basic(W, H, {8, 8, 8}, 5, 2);
        tags.push_back({278, Long, {2}});
        tags.push_back({317, Short, {2}});
        t.page(tags, {lzw(differenced(rgbRows(0, 2), 3 * W, 3)),
                      lzw(differenced(rgbRows(2, 3), 3 * W, 3))});
        out.push_back(
            {"RGB, LZW with predictor, two strips, big-endian", t.bytes(), expected(rgb)});
    }
    {
        TiffWriter t(false);
        auto tags = basic(W, H, {8, 8, 8}, 8, 2);
        t.page(tags, {zlibStored(rgbRows(0, H))});
        out.push_back({"RGB, deflate", t.bytes(), expected(rgb)});
    }
    {
        // Big-endian 16-bit samples v * 257, which are exactly v in 8 bits.
        std::vector<Bytes> planes(3);
        for (int c = 0; c < 3; ++c)
            for (int y = 0; y < H; ++y)
                for (int x = 0; x < W; ++x) {
                    const std::uint8_t v = c == 0 ? red(x, y) : c == 1 ? green(x, y) : blue(x, y);
                    planes[std::size_t(c)].insert(planes[std::size_t(c)].end(), {v, v});
                }
        auto tags = basic(W, H, {16, 16, 16}, 1, 2);
        tags.push_back({284, Short, {2}});
        TiffWriter t(true);
        t.page(tags, planes);
        out.push_back({"RGB, 16 bits, separate planes", t.bytes(), expected(rgb)});
    }
    {
        // 12 x 10 in 8 x 8 tiles: four tiles, the right and lower ones partly outside.
        const int w = 12, h = 10;
        const auto px = [](int x, int y) {
            return std::uint32_t((x * 20) << 16 | (y * 25) << 8 | 0x80);
        };
        std::vector<Bytes> tiles;
        for (int ty = 0; ty < 2; ++ty)
            for (int tx = 0; tx < 2; ++tx) {
                Bytes tile;
                for (int y = 0; y < 8; ++y)
                    for (int x = 0; x < 8; ++x) {
                        const std::uint32_t p = px(tx * 8 + x, ty * 8 + y);
                        tile.insert(tile.end(),
                                    {std::uint8_t(p >> 16), std::uint8_t(p >> 8), std::uint8_t(p)});
                    }
                tiles.push_back(packBits(tile));
            }
        auto tags = basic(w, h, {8, 8, 8}, 32773, 2);
        tags.push_back({322, Long, {8}});
        tags.push_back({323, Long, {8}});
        TiffWriter t(false);
        t.page(tags, tiles, true);
        out.push_back({"RGB tiles, PackBits", t.bytes(), expected(px, w, h), w, h});
    }
    {
        TiffWriter t(false);
        Bytes g;
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x)
                g.push_back(red(x, y));
        t.page(basic(W, H, {8}, 32773, 1), {packBits(g)});
        out.push_back({"grey, min-is-black, PackBits", t.bytes(),
                       expected([](int x, int y) { return red(x, y) * 0x010101u; })});
    }
    {
        TiffWriter t(true);
        Bytes g;
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) {
                g.push_back(green(x, y));
                g.push_back(green(x, y));
            }
        t.page(basic(W, H, {16}, 1, 1), {g});
        out.push_back({"grey, 16 bits", t.bytes(),
                       expected([](int x, int y) { return green(x, y) * 0x010101u; })});
    }
    {
        // 10 pixels wide, 1 bit, 0 is white.
        TiffWriter t(false);
        t.page(basic(10, 2, {1}, 1, 0), {{0xC0, 0x40, 0x00, 0x80}});
        const auto px = [](int x, int y) {
            const bool black = y == 0 ? (x == 0 || x == 1 || x == 9) : x == 8;
            return black ? 0u : 0xFFFFFFu;
        };
        out.push_back({"bilevel, min-is-white", t.bytes(), expected(px, 10, 2), 10, 2});
    }
    {
        // 4-bit palette: entries are 16-bit, all reds, then greens, then blues.
        std::vector<std::uint32_t> map(48, 0);
        for (int i = 0; i < 16; ++i) {
            map[std::size_t(i)] = std::uint32_t(i * 17) * 257;
            map[std::size_t(16 + i)] = std::uint32_t(255 - i * 17) * 257;
            map[std::size_t(32 + i)] = std::uint32_t(i & 1 ? 255 : 0) * 257;
        }
        auto tags = basic(3, 2, {4}, 8, 3);
        tags.push_back({320, Short, map});
        TiffWriter t(false);
        t.page(tags, {zlibStored({0x01, 0x20, 0xF5, 0x70})});
        const int index[2][3] = {{0, 1, 2}, {15, 5, 7}};
        const auto px = [&](int x, int y) {
            const int i = index[y][x];
            return std::uint32_t(i * 17) << 16 | std::uint32_t(255 - i * 17) << 8 |
                   (i & 1 ? 255u : 0u);
        };
        out.push_back({"palette, 4 bits, deflate", t.bytes(), expected(px, 3, 2), 3, 2});
    }
    {
        // Separated: ink amounts, 0 is no ink.
        TiffWriter t(false);
        auto tags = basic(2, 1, {8, 8, 8, 8}, 1, 5);
        t.page(tags, {{0, 0, 0, 0, 255, 0, 255, 0}});
        out.push_back({"CMYK", t.bytes(), {0xFFFFFF, 0x00FF00}, 2, 1});
    }
    {
        // Unassociated alpha: half transparent red over white.
        TiffWriter t(true);
        auto tags = basic(2, 1, {8, 8, 8, 8}, 1, 2);
        tags.push_back({338, Short, {2}});
        t.page(tags, {{255, 0, 0, 255, 255, 0, 0, 0}});
        out.push_back({"RGBA, unassociated alpha on white", t.bytes(), {0xFF0000, 0xFFFFFF}, 2, 1});
    }
    {
        TiffWriter t(false);
        t.page(basic(W, H, {8, 8, 8}, 1, 2), {rgbRows(0, H)});
        t.page(basic(1, 1, {8}, 1, 1), {{0x10}});
        out.push_back({"two pages: the first", t.bytes(), expected(rgb)});
    }
    return out;
}

TEST(TiffPlugin, AnswersItsTextsAndHeaderTest) {
    ASSERT_TRUE(tiff().loaded());
    EXPECT_EQ(tiff().info(PLUGIN_INFO_INTERFACE), PLUGIN_INTERFACE_ID);
    EXPECT_TRUE(tiff().supported({'I', 'I', 42, 0}));
    EXPECT_TRUE(tiff().supported({'M', 'M', 0, 42}));
    EXPECT_FALSE(tiff().supported({'I', 'I', 0, 42}));
}

TEST(TiffPlugin, DecodesEveryVariantPixelForPixel) {
    ASSERT_TRUE(tiff().loaded());
    for (const TiffCase& c : cases()) {
        SCOPED_TRACE(c.name);
        PluginPictureInfo info{};
        ASSERT_EQ(tiff().pictureInfo(c.file, info), PLUGIN_OK);
        EXPECT_EQ(info.width, c.width);
        EXPECT_EQ(info.height, c.height);
        const Decoded d = tiff().decode(c.file);
        ASSERT_EQ(d.result, PLUGIN_OK);
        EXPECT_EQ(d.bitCount, 24);
        EXPECT_EQ(d.pixels(), c.pixels);
    }
}

TEST(TiffPlugin, SurvivesEveryCutAndRefusesCutDirectories) {
    ASSERT_TRUE(tiff().loaded());
    for (const TiffCase& c : cases()) {
        SCOPED_TRACE(c.name);
        // Cuts inside the directory; cuts inside the pixel data may leave libtiff a readable
        // picture with a damaged strip, which must simply not crash.
        const Bytes& f = c.file;
        for (std::size_t n = 0; n < f.size(); ++n) {
            tiff().decode(Bytes(f.begin(), f.begin() + std::ptrdiff_t(n)));
        }
    }
    const Bytes f = cases()[0].file;
    expectTruncationsRefused(tiff(), f, f.size() - 30);
}

// The parts of a baseline JPEG an old-style JPEG TIFF stores apart: quantisation and Huffman
// tables by their numbers, the sampling of the first component, the entropy-coded data.
struct JpegParts {
    std::vector<Bytes> quantisation{4}, dc{4}, ac{4};
    std::vector<int> tableOf; // quantisation table of each component
    std::uint32_t h = 1, v = 1;
    Bytes scan;
};

JpegParts partsOf(const Bytes& j) {
    JpegParts p;
    for (std::size_t at = 2; at + 4 <= j.size() && j[at] == 0xFF;) {
        const int marker = j[at + 1];
        const std::size_t length = std::size_t(j[at + 2] << 8 | j[at + 3]);
        const Bytes seg(j.begin() + std::ptrdiff_t(at + 4),
                        j.begin() + std::ptrdiff_t(at + 2 + length));
        if (marker == 0xDB)
            for (std::size_t k = 0; k + 65 <= seg.size(); k += 65)
                p.quantisation[seg[k] & 3].assign(seg.begin() + std::ptrdiff_t(k + 1),
                                                  seg.begin() + std::ptrdiff_t(k + 65));
        if (marker == 0xC4)
            for (std::size_t k = 0; k + 17 <= seg.size();) {
                std::size_t n = 16;
                for (int i = 1; i <= 16; ++i)
                    n += seg[k + std::size_t(i)];
                Bytes table(seg.begin() + std::ptrdiff_t(k + 1),
                            seg.begin() + std::ptrdiff_t(k + 1 + n));
                (seg[k] >> 4 ? p.ac : p.dc)[seg[k] & 3] = table;
                k += 1 + n;
            }
        if (marker == 0xC0) {
            p.h = seg[7] >> 4, p.v = seg[7] & 15;
            for (int c = 0; c < seg[5]; ++c)
                p.tableOf.push_back(seg[std::size_t(8 + 3 * c)]);
        }
        if (marker == 0xDA) {
            p.scan.assign(j.begin() + std::ptrdiff_t(at + 2 + length), j.end() - 2); // to EOI
            break;
        }
        at += 2 + length;
    }
    return p;
}

// Old-style JPEG (compression 6) with its tables in tags of their own, as early scanners and
// fax software wrote it: libtiff builds the stream from them.
TEST(TiffPlugin, OldStyleJpegWithTablesInTags) {
    ASSERT_TRUE(tiff().loaded());
    testsupport::TempFolder dir("ojpeg");
    Source picture{32, 16, {}};
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 32; ++x)
            picture.argb.push_back(0xFF000000u | std::uint32_t(200 - 4 * x) << 16 |
                                   std::uint32_t(60 + 6 * y) << 8 | std::uint32_t(90 + 3 * x));
    const std::string png = writePng(dir.folder(), "p", picture);
    for (const char* sampling : {"2x2", "1x1"}) {
        SCOPED_TRACE(sampling);
        const std::string jpg = dir.folder() + "p.jpg";
        ASSERT_TRUE(run(std::string("convert '") + png + "' -sampling-factor " + sampling +
                        " -quality 95 -strip '" + jpg + "'"));
        const JpegParts parts = partsOf(readBytes(jpg));
        ASSERT_EQ(parts.tableOf.size(), 3u);
        ASSERT_FALSE(parts.scan.empty());
        TiffWriter t(false);
        std::vector<std::uint32_t> q, dc, ac;
        for (std::size_t c = 0; c < 3; ++c) {
            const int huffman = c == 0 ? 0 : 1; // the writer's luma and chroma tables
            q.push_back(t.data(parts.quantisation[std::size_t(parts.tableOf[c])]));
            dc.push_back(t.data(parts.dc[huffman]));
            ac.push_back(t.data(parts.ac[huffman]));
        }
        std::vector<Tag> tags = basic(32, 16, {8, 8, 8}, 6, 6);
        tags.insert(tags.end(), {{278, Long, {16}},
                                 {512, Short, {1}}, // baseline process
                                 {519, Long, q},
                                 {520, Long, dc},
                                 {521, Long, ac},
                                 {530, Short, {parts.h, parts.v}}});
        t.page(tags, {parts.scan});
        const Decoded d = tiff().decode(t.bytes());
        ASSERT_EQ(d.result, PLUGIN_OK);
        ASSERT_EQ(d.width, 32);
        ASSERT_EQ(d.height, 16);
        int off = 0;
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 32; ++x)
                off += !near(d.pixel(x, y), picture.argb[std::size_t(y * 32 + x)] & 0xFFFFFF, 12);
        EXPECT_EQ(off, 0);
    }
}

TEST(TiffPlugin, RefusesHostileFiles) {
    ASSERT_TRUE(tiff().loaded());
    const auto page = [](std::vector<Tag> tags, std::vector<Bytes> chunks, bool big = false) {
        TiffWriter t(big);
        t.page(std::move(tags), chunks);
        return t.bytes();
    };
    const std::vector<std::pair<const char*, Bytes>> hostile = {
        {"header only", {'I', 'I', 42, 0, 8, 0, 0, 0}},
        {"directory beyond the end", {'I', 'I', 42, 0, 0xF0, 0xFF, 0, 0}},
        {"zero width", page(basic(0, 4, {8}, 1, 1), {Bytes(16)})},
        {"too wide", page(basic(30001, 1, {8}, 1, 1), {Bytes(16)})},
        {"too many pixels", page(basic(20000, 20000, {8}, 1, 1), {Bytes(16)})},
        {"unknown compression", page(basic(4, 4, {8}, 12345, 1), {Bytes(16)})},
        {"64-bit integer samples", page(basic(1, 1, {64}, 1, 1), {Bytes(8)})},
        {"LZW garbage", page(basic(4, 4, {8}, 5, 1), {Bytes(16, 0xFF)})},
    };
    for (const auto& [what, file] : hostile)
        expectRefused(tiff(), file, what);
}

// A grey picture of side x side in one tile of tile x tile pixels, stored without compression.
Bytes inOneTile(std::uint32_t side, std::uint32_t tile) {
    std::vector<Tag> tags = basic(side, side, {8}, 1, 1);
    tags.push_back({322, Long, {tile}});
    tags.push_back({323, Long, {tile}});
    Bytes pixels(std::size_t(tile) * tile);
    for (std::size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = std::uint8_t(i % tile * 15);
    TiffWriter t(false);
    t.page(std::move(tags), {pixels}, true);
    return t.bytes();
}

TEST(TiffPlugin, ATileBeyondThePictureIsBoundedByIt) {
    ASSERT_TRUE(tiff().loaded());
    // A tile larger than a small picture is common and read.
    const Decoded small = tiff().decode(inOneTile(16, 256));
    ASSERT_EQ(small.result, PLUGIN_OK);
    EXPECT_EQ(small.pixels()[15], 0xE1E1E1u);

    // 16 x 16 pixels in a tile of 13056 x 13056 whose data the file does not hold.
    std::vector<Tag> tags = basic(16, 16, {8, 8, 8}, 8, 2);
    tags.push_back({322, Long, {13056}});
    tags.push_back({323, Long, {13056}});
    TiffWriter t(false);
    t.page(std::move(tags), {Bytes{0x78, 0x9C, 0x03, 0x00}}, true);
    std::optional<testsupport::AllocationMeter> meter;
    if (testsupport::AllocationMeter::available())
        meter.emplace();
    expectRefused(tiff(), t.bytes(), "a tile of 13056 x 13056 for 16 x 16 pixels");
    if (meter) {
        EXPECT_LT(meter->peak(), std::size_t(32) << 20);
    }
}

} // namespace
} // namespace plugintest
