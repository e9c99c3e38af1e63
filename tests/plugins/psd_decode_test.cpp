/*
 * Checks that the ifpsd.spi plugin decodes Photoshop documents of several colour modes, depths and
 * packings, and refuses cut or inconsistent ones. A Doc describes a picture, psdFile() serialises
 * it in memory, and the bytes go to the plugin, whose pixels are compared with literal values, the
 * Lab ones within a tolerance. Some damaged files are made by patching serialised bytes at a fixed
 * distance from the end, so they depend on the exact layout psdFile() writes.
 */
#include "plugins/common_encoders.h"
#include "plugins/common_harness.h"

#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include <tuple>

namespace plugintest {
namespace {

const Plugin& psd() {
    static const Plugin plugin("ifpsd.spi");
    return plugin;
}

// Describes a document for psdFile(). The modes used here are 0 bitmap, 1 grey, 2 indexed, 3 RGB,
// 4 CMYK and 9 Lab. Samples are planar, one channel after the other.
struct Doc {
    int mode, depth, width, height;
    std::vector<Bytes> channels; // each: the channel's rows, top first
    bool packed = false;
    // Written as version 2, with 8 bytes for the layer section's length and 4 for each row length.
    bool large = false;
    Bytes colourData;
    int layers = 0; // the layer count; negative: the first extra channel is the transparency
};

Doc doc(int mode, int depth, int width, int height, std::vector<Bytes> channels,
        bool packed = false, bool large = false, Bytes colourData = {}) {
    return {mode, depth, width, height, std::move(channels), packed, large, std::move(colourData)};
}

// Writes the sections in the order the format fixes: header, colour data, resources, layers,
// merged picture. Contents are not checked, which lets tests build impossible documents such as
// RGB with two channels.
Bytes psdFile(const Doc& d) {
    Bytes f = {'8', 'B', 'P', 'S'};
    putBe16(f, d.large ? 2 : 1);
    f.resize(f.size() + 6, 0);
    putBe16(f, std::uint32_t(d.channels.size()));
    putBe32(f, std::uint32_t(d.height));
    putBe32(f, std::uint32_t(d.width));
    putBe16(f, std::uint32_t(d.depth));
    putBe16(f, std::uint32_t(d.mode));
    putBe32(f, std::uint32_t(d.colourData.size()));
    f.insert(f.end(), d.colourData.begin(), d.colourData.end());
    putBe32(f, 6); // resources the decoder must step over
    f.insert(f.end(), {'8', 'B', 'I', 'M', 0, 0});
    // The high half of the 8-byte section length; the first putBe32 below writes the low half.
    if (d.large)
        putBe32(f, 0);
    if (d.layers != 0) {
        putBe32(f, 6); // the layer information: its length, then the layer count alone
        putBe32(f, 2);
        // A negative count is stored in two's complement: -1 becomes 0xFFFF.
        putBe16(f, std::uint32_t(std::uint16_t(std::int16_t(d.layers))));
    } else {
        putBe32(f, 4); // a layer section to step over
        putBe32(f, 0);
    }
    putBe16(f, d.packed ? 1 : 0);
    if (!d.packed) {
        for (const Bytes& c : d.channels)
            f.insert(f.end(), c.begin(), c.end());
        return f;
    }
    // Taken from the data, so it holds at any depth: 16-bit samples 3 wide and 2 high give 12 / 2
    // = 6. Channel 0 speaks for all, so the channels must be equally long.
    const std::size_t rowBytes = d.channels[0].size() / std::size_t(d.height);
    // The lengths of all rows of all channels come before the first packed byte, so the packed
    // rows wait here while the lengths are written.
    std::vector<Bytes> rows;
    for (const Bytes& c : d.channels)
        for (int y = 0; y < d.height; ++y) {
            const auto at = c.begin() + std::ptrdiff_t(std::size_t(y) * rowBytes);
            rows.push_back(packBits(Bytes(at, at + std::ptrdiff_t(rowBytes))));
            d.large ? putBe32(f, std::uint32_t(rows.back().size()))
                    : putBe16(f, std::uint32_t(rows.back().size()));
        }
    for (const Bytes& r : rows)
        f.insert(f.end(), r.begin(), r.end());
    return f;
}

Bytes wide(const Bytes& b) {
    Bytes out;
    for (const std::uint8_t v : b)
        out.insert(out.end(), {v, std::uint8_t(~v)}); // the low byte must not count
    return out;
}

struct PsdCase {
    const char* name;
    Doc doc;
    int bitCount;
    Pixels pixels;
};

std::vector<PsdCase> cases() {
    const Bytes r = {10, 20, 30, 40, 50, 60}, g = {1, 2, 3, 4, 5, 6}, b = {200, 0, 255, 7, 7, 7};
    // Zero throughout, so applying it as transparency would visibly change the picture. With a
    // layer count of 0 it must be ignored.
    const Bytes alpha(6, 0);
    const Pixels rgb = {0x0A01C8, 0x140200, 0x1E03FF, 0x280407, 0x320507, 0x3C0607};
    Bytes palette(768, 0);
    // Stored as 256 reds, 256 greens, 256 blues. Entry i is (i, i / 2, 9): index 5 shows as
    // 0x050209 and 255 as 0xFF7F09.
    for (int i = 0; i < 256; ++i) {
        palette[std::size_t(i)] = std::uint8_t(i);
        palette[std::size_t(256 + i)] = std::uint8_t(i / 2);
        palette[std::size_t(512 + i)] = 9;
    }
    const auto grey = [](std::uint32_t v) { return v * 0x010101u; };
    // In the bitmap a set bit is black: 0x81 0x40 sets pixels 0, 7 and 9, and the last six bits
    // are padding.
    return {
        {"RGB, raw, alpha left out", doc(3, 8, 3, 2, {r, g, b, alpha}), 24, rgb},
        {"RGB, PackBits", doc(3, 8, 3, 2, {r, g, b}, true), 24, rgb},
        {"RGB, 16 bits, PackBits", doc(3, 16, 3, 2, {wide(r), wide(g), wide(b)}, true), 24, rgb},
        {"RGB, large document, PackBits", doc(3, 8, 3, 2, {r, g, b}, true, true), 24, rgb},
        {"grey, raw", doc(1, 8, 2, 1, {{0, 200}}), 8, {grey(0), grey(200)}},
        {"grey, 16 bits, raw", doc(1, 16, 2, 1, {wide({0, 200})}), 8, {grey(0), grey(200)}},
        {"indexed, PackBits",
         doc(2, 8, 4, 1, {{5, 5, 5, 255}}, true, false, palette),
         8,
         {0x050209, 0x050209, 0x050209, 0xFF7F09}},
        {"bitmap, 10 wide",
         doc(0, 1, 10, 1, {{0x81, 0x40}}),
         1,
         {0, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0, 0xFFFFFF, 0}},
        // Stored complemented: 255 is no ink. White, pure cyan ink, half black.
        {"CMYK, raw",
         doc(4, 8, 3, 1, {{255, 0, 255}, {255, 255, 255}, {255, 255, 255}, {255, 255, 128}}),
         24,
         {0xFFFFFF, 0x00FFFF, 0x808080}},
    };
}

TEST(PsdPlugin, DecodesEveryVariantPixelForPixel) {
    ASSERT_TRUE(psd().loaded());
    EXPECT_EQ(psd().info(PLUGIN_INFO_INTERFACE), PLUGIN_INTERFACE_ID);
    for (const PsdCase& c : cases()) {
        SCOPED_TRACE(c.name);
        const Bytes file = psdFile(c.doc);
        EXPECT_TRUE(psd().supported(file));
        PluginPictureInfo info{};
        ASSERT_EQ(psd().pictureInfo(file, info), PLUGIN_OK);
        EXPECT_EQ(info.width, c.doc.width);
        EXPECT_EQ(info.colourDepth, c.bitCount);
        const Decoded d = psd().decode(file);
        ASSERT_EQ(d.result, PLUGIN_OK);
        EXPECT_EQ(d.bitCount, c.bitCount);
        EXPECT_EQ(d.pixels(), c.pixels);
    }
}

// Big-endian 32-bit floating-point samples.
Bytes floats(std::initializer_list<float> values) {
    Bytes out;
    for (const float v : values) {
        std::uint32_t bits;
        // Takes over the bit pattern unchanged: 0.5 is 0x3F000000 and is written as 3F 00 00 00.
        std::memcpy(&bits, &v, 4);
        putBe32(out, bits);
    }
    return out;
}

std::vector<int> channelsOf(std::uint32_t p) {
    return {int(p >> 16 & 255), int(p >> 8 & 255), int(p & 255)};
}

// Lab documents (CIE L*a*b* under D50, as Photoshop keeps them) and 32-bit documents (linear
// light) are shown as sRGB; references: the sRGB primaries' Lab values, and sRGB's encoding.
TEST(PsdPlugin, LabAndFloatingPointDocumentsAreShownInSrgb) {
    ASSERT_TRUE(psd().loaded());
    // White, black, red, green, blue; 8 bits: L 0 to 255, a and b around 128.
    const auto l8 = [](double l) { return std::uint8_t(std::lround(l * 2.55)); };
    // An a of 80.81 is stored as 209. The 16-bit form below keeps steps of 1/256: 80.81 x 256 +
    // 32768 rounds to 53455.
    const auto ab8 = [](double v) { return std::uint8_t(std::lround(v + 128)); };
    const double lab[5][3] = {{100, 0, 0},
                              {0, 0, 0},
                              {54.29, 80.81, 69.89},
                              {87.82, -79.29, 80.99},
                              {29.57, 68.30, -112.03}};
    const Pixels want = {0xFFFFFF, 0x000000, 0xFF0000, 0x00FF00, 0x0000FF};
    std::vector<Bytes> eight(3), sixteen(3);
    for (const auto& c : lab) {
        eight[0].push_back(l8(c[0]));
        eight[1].push_back(ab8(c[1]));
        eight[2].push_back(ab8(c[2]));
        putBe16(sixteen[0], std::uint32_t(std::lround(c[0] * 655.35)));
        putBe16(sixteen[1], std::uint32_t(std::lround(c[1] * 256 + 32768)));
        putBe16(sixteen[2], std::uint32_t(std::lround(c[2] * 256 + 32768)));
    }
    // 8-bit a and b move saturated colours by up to half a unit, which near black in one channel
    // is several sRGB levels.
    for (const auto& [what, file, tolerance] :
         {std::tuple{"Lab, 8 bits", psdFile(doc(9, 8, 5, 1, eight)), 12},
          std::tuple{"Lab, 16 bits, PackBits", psdFile(doc(9, 16, 5, 1, sixteen, true)), 2}}) {
        SCOPED_TRACE(what);
        const Decoded d = psd().decode(file);
        ASSERT_EQ(d.result, PLUGIN_OK);
        ASSERT_EQ(d.bitCount, 24);
        for (int x = 0; x < 5; ++x)
            for (int i = 0; i < 3; ++i)
                EXPECT_NEAR(channelsOf(d.pixel(x, 0))[std::size_t(i)],
                            channelsOf(want[std::size_t(x)])[std::size_t(i)], tolerance)
                    << "pixel " << x;
    }
    // Linear 0.5 is sRGB level 188 (0.7354); beyond 0 and 1 clamped.
    const Decoded grey = psd().decode(psdFile(doc(1, 32, 5, 1, {floats({0, 0.5f, 1, 3, -1})})));
    ASSERT_EQ(grey.result, PLUGIN_OK);
    EXPECT_EQ(grey.bitCount, 8);
    EXPECT_EQ(grey.pixels(), (Pixels{0, 0xBCBCBC, 0xFFFFFF, 0xFFFFFF, 0}));
    // The first pixel is (1, 0.5, 0). The second one's blue lies at the end of sRGB's linear
    // segment: 0.04045 x 255 is 10.3, so 10.
    const Decoded rgb = psd().decode(psdFile(
        doc(3, 32, 2, 1, {floats({1, 0}), floats({0.5f, 0}), floats({0, 0.0031308f})}, true)));
    ASSERT_EQ(rgb.result, PLUGIN_OK);
    EXPECT_EQ(rgb.pixels(), (Pixels{0xFFBC00, 0x00000A})); // 12.92 x 0.0031308
}

TEST(PsdPlugin, RefusesTruncatedAndHostileFiles) {
    ASSERT_TRUE(psd().loaded());
    for (const PsdCase& c : cases()) {
        const Bytes f = psdFile(c.doc);
        // A cut inside the left-out alpha channel is no damage.
        const std::size_t extra = c.doc.channels.size() == 4 && c.doc.mode == 3 ? 6 : 0;
        // Only the raw RGB case has 6 bytes to drop, its 3 x 2 alpha samples at the very end. CMYK
        // also has four channels but needs them all.
        expectTruncationsRefused(psd(), Bytes(f.begin(), f.end() - std::ptrdiff_t(extra)));
    }
    // The file ends in the row length 00 05 and the packed row 03 01 02 03 04. Byte size - 6 is
    // the low half of that length, which becomes 127.
    Bytes lengths = psdFile(doc(1, 8, 4, 1, {{1, 2, 3, 4}}, true));
    lengths[lengths.size() - 6] = 0x7F; // a row length beyond the data
    Bytes overrun = psdFile(doc(1, 8, 4, 1, {{1, 2, 3, 4}}, true));
    // Byte size - 5 is the run header; 0x7F announces 128 literal bytes for a row of 4.
    overrun[overrun.size() - 5] = 0x7F; // a literal run longer than the row
    const std::vector<std::pair<const char*, Bytes>> hostile = {
        {"Lab, 32 bits", psdFile(doc(9, 32, 1, 1, {Bytes(4), Bytes(4), Bytes(4)}))},
        {"CMYK, 32 bits", psdFile(doc(4, 32, 1, 1, {Bytes(4), Bytes(4), Bytes(4), Bytes(4)}))},
        {"RGB with two channels", psdFile(doc(3, 8, 1, 1, {{0}, {0}}))},
        {"indexed without colours", psdFile(doc(2, 8, 1, 1, {{0}}))},
        {"too large", psdFile(doc(1, 8, 30001, 1, {Bytes(30001)}))},
        {"zip compression",
         [] {
             Bytes f = psdFile(doc(1, 8, 1, 1, {{0}}));
             // The low byte of the compression code, just before the single sample.
             f[f.size() - 2] = 2;
             return f;
         }()},
        {"row length beyond the data", lengths},
        {"literal run longer than the row", overrun},
    };
    for (const auto& [what, file] : hostile)
        expectRefused(psd(), file, what);
}

// A document whose layer count is negative keeps the merged picture's transparency in its first
// extra channel: laid on white, unless its colours are on white already (Photoshop stores them
// so: every clear pixel white).
TEST(PsdDecode, MergedTransparencyLiesOnWhite) {
    const auto rgba = [](Bytes r, Bytes g, Bytes b, Bytes a, int layers) {
        Doc d = doc(3, 8, 2, 1, {std::move(r), std::move(g), std::move(b), std::move(a)});
        d.layers = layers;
        return psdFile(d);
    };
    Doc grey = doc(1, 8, 2, 1, {{100, 100}, {0, 255}});
    grey.layers = -1;
    // With transparency 128, red 200 on white is (200 x 128 + 255 x 127) / 255 = 227.4, or 0xE3.
    // In the second entry the clear pixel is stored white, so the colours count as laid on white
    // and 228 stays 0xE4. With a layer count of 1 the fourth channel is ignored. In the grey
    // document the clear pixel's stored 100 gives way to white.
    const struct {
        const char* name;
        Bytes file;
        std::uint32_t first, second;
    } cases[] = {
        {"colours", rgba({200, 0}, {60, 0}, {40, 0}, {128, 0}, -1), 0xE39D93, 0xFFFFFF},
        {"colours on white already", rgba({228, 255}, {158, 255}, {148, 255}, {128, 0}, -1),
         0xE49E94, 0xFFFFFF},
        {"an extra channel of the user's", rgba({200, 0}, {60, 0}, {40, 0}, {128, 0}, 1), 0xC83C28,
         0x000000},
        {"grey", psdFile(grey), 0xFFFFFF, 0x646464},
    };
    for (const auto& c : cases) {
        const Decoded d = psd().decode(c.file);
        ASSERT_EQ(d.result, PLUGIN_OK) << c.name;
        EXPECT_EQ(d.pixel(0, 0), c.first) << c.name << std::hex << " " << d.pixel(0, 0);
        EXPECT_EQ(d.pixel(1, 0), c.second) << c.name << std::hex << " " << d.pixel(1, 0);
    }
}

} // namespace
} // namespace plugintest
