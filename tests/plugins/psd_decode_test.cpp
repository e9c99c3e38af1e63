#include "plugins/common_encoders.h"
#include "plugins/common_harness.h"

#include <gtest/gtest.h>

namespace plugintest {
namespace {

const Plugin& psd() {
    static const Plugin plugin("ifpsd.spi");
    return plugin;
}

struct Doc {
    int mode, depth, width, height;
    std::vector<Bytes> channels; // each: the channel's rows, top first
    bool packed = false;
    bool large = false;
    Bytes colourData;
};

Doc doc(int mode, int depth, int width, int height, std::vector<Bytes> channels,
        bool packed = false, bool large = false, Bytes colourData = {}) {
    return {mode, depth, width, height, std::move(channels), packed, large, std::move(colourData)};
}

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
    if (d.large)
        putBe32(f, 0);
    putBe32(f, 4); // a layer section to step over
    putBe32(f, 0);
    putBe16(f, d.packed ? 1 : 0);
    if (!d.packed) {
        for (const Bytes& c : d.channels)
            f.insert(f.end(), c.begin(), c.end());
        return f;
    }
    const std::size_t rowBytes = d.channels[0].size() / std::size_t(d.height);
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
    const Bytes alpha(6, 0);
    const Pixels rgb = {0x0A01C8, 0x140200, 0x1E03FF, 0x280407, 0x320507, 0x3C0607};
    Bytes palette(768, 0);
    for (int i = 0; i < 256; ++i) {
        palette[std::size_t(i)] = std::uint8_t(i);
        palette[std::size_t(256 + i)] = std::uint8_t(i / 2);
        palette[std::size_t(512 + i)] = 9;
    }
    const auto grey = [](std::uint32_t v) { return v * 0x010101u; };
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

TEST(PsdPlugin, RefusesTruncatedAndHostileFiles) {
    ASSERT_TRUE(psd().loaded());
    for (const PsdCase& c : cases()) {
        const Bytes f = psdFile(c.doc);
        // A cut inside the left-out alpha channel is no damage.
        const std::size_t extra = c.doc.channels.size() == 4 && c.doc.mode == 3 ? 6 : 0;
        expectTruncationsRefused(psd(), Bytes(f.begin(), f.end() - std::ptrdiff_t(extra)));
    }
    Bytes lengths = psdFile(doc(1, 8, 4, 1, {{1, 2, 3, 4}}, true));
    lengths[lengths.size() - 6] = 0x7F; // a row length beyond the data
    Bytes overrun = psdFile(doc(1, 8, 4, 1, {{1, 2, 3, 4}}, true));
    overrun[overrun.size() - 5] = 0x7F; // a literal run longer than the row
    const std::vector<std::pair<const char*, Bytes>> hostile = {
        {"Lab mode", psdFile(doc(9, 8, 1, 1, {{0}, {0}, {0}}))},
        {"32-bit samples", psdFile(doc(1, 32, 1, 1, {{0, 0, 0, 0}}))},
        {"RGB with two channels", psdFile(doc(3, 8, 1, 1, {{0}, {0}}))},
        {"indexed without colours", psdFile(doc(2, 8, 1, 1, {{0}}))},
        {"too large", psdFile(doc(1, 8, 30001, 1, {Bytes(30001)}))},
        {"zip compression",
         [] {
             Bytes f = psdFile(doc(1, 8, 1, 1, {{0}}));
             f[f.size() - 2] = 2;
             return f;
         }()},
        {"row length beyond the data", lengths},
        {"literal run longer than the row", overrun},
    };
    for (const auto& [what, file] : hostile)
        expectRefused(psd(), file, what);
}

} // namespace
} // namespace plugintest
