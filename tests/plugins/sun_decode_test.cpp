/*
 * Checks that the ifSunRAS.spi plugin decodes Sun raster files pixel for pixel and refuses cut or
 * contradictory ones. The files are assembled in memory by sunFile(), which encodes the rows
 * through sunRuns() for type 2, and each case carries the pixels expected from the plugin. The
 * refusal test cuts the same files short and adds damaged ones.
 */
#include "plugins/common_encoders.h"
#include "plugins/common_harness.h"

#include <gtest/gtest.h>

namespace plugintest {
namespace {

const Plugin& sun() {
    static const Plugin plugin("ifSunRAS.spi");
    return plugin;
}

// Byte encoding: runs of two or more (and every 0x80) as escapes.
Bytes sunRuns(const Bytes& in) {
    Bytes out;
    for (std::size_t i = 0; i < in.size();) {
        // At most 256 equal bytes, as the count byte holds the run less one. 5, 5, 5 becomes 0x80
        // 2 5, and a lone 0x80 becomes 0x80 0 so that it is not read as the start of a run.
        std::size_t run = 1;
        while (i + run < in.size() && run < 256 && in[i + run] == in[i])
            ++run;
        if (run == 1 && in[i] == 0x80)
            out.insert(out.end(), {0x80, 0});
        else if (run == 1)
            out.push_back(in[i]);
        else
            out.insert(out.end(), {0x80, std::uint8_t(run - 1), in[i]});
        i += run;
    }
    return out;
}

// Writes eight big-endian words, the colour map and the data. The length word counts the data as
// stored, after encoding. Only type 2 is encoded; rows must arrive already padded to an even
// number of bytes.
Bytes sunFile(int w, int h, int depth, int type, const Bytes& map, const Bytes& rows) {
    Bytes f;
    const Bytes data = type == 2 ? sunRuns(rows) : rows;
    for (const std::uint32_t v :
         {0x59A66A95u, std::uint32_t(w), std::uint32_t(h), std::uint32_t(depth),
          std::uint32_t(data.size()), std::uint32_t(type), map.empty() ? 0u : 1u,
          std::uint32_t(map.size())})
        putBe32(f, v);
    f.insert(f.end(), map.begin(), map.end());
    f.insert(f.end(), data.begin(), data.end());
    return f;
}

struct SunCase {
    const char* name;
    Bytes file;
    int bitCount, width, height;
    Pixels pixels;
};

std::vector<SunCase> cases() {
    const std::uint32_t K = 0, Wh = 0xFFFFFF;
    const Bytes map = {10, 20, 30, 40, 50, 60, 70, 80, 90}; // three colours: reds, greens, blues
    // The map is stored by channel, so index 0 is (10, 40, 70), 0x0A2846. Set bits are black: 0xA0
    // starts with 101. Type 3 stores red first, types 1 and 2 blue first. A 32-bit pixel begins
    // with an unused byte, so FF 01 02 03 is 0x030201, and it decodes to 24 bits.
    return {
        {"1 bit, rows padded to 16 bits",
         sunFile(3, 2, 1, 1, {}, {0xA0, 0, 0x40, 0}),
         1,
         3,
         2,
         {K, Wh, K, Wh, K, Wh}},
        {"8 bit with colour map",
         sunFile(3, 1, 8, 1, map, {0, 1, 2, 0}),
         8,
         3,
         1,
         {0x0A2846, 0x143250, 0x1E3C5A}},
        {"8 bit grey, encoded with a literal 0x80",
         sunFile(4, 2, 8, 2, {}, {0x80, 5, 5, 5, 9, 9, 9, 0x80}),
         8,
         4,
         2,
         {0x808080, 0x050505, 0x050505, 0x050505, 0x090909, 0x090909, 0x090909, 0x808080}},
        {"24 bit, blue first",
         sunFile(1, 2, 24, 1, {}, {1, 2, 3, 0, 4, 5, 6, 0}),
         24,
         1,
         2,
         {0x030201, 0x060504}},
        {"24 bit RGB type, encoded",
         sunFile(2, 1, 24, 3, {}, {1, 2, 3, 4, 5, 6}),
         24,
         2,
         1,
         {0x010203, 0x040506}},
        {"24 bit with a colour map it does not use",
         sunFile(1, 1, 24, 1, {1, 2, 3}, {1, 2, 3, 0}),
         24,
         1,
         1,
         {0x030201}},
        {"32 bit, encoded",
         sunFile(2, 1, 32, 2, {}, {0, 7, 7, 7, 0xFF, 1, 2, 3}),
         24,
         2,
         1,
         {0x070707, 0x030201}},
    };
}

TEST(SunPlugin, DecodesEveryVariantPixelForPixel) {
    ASSERT_TRUE(sun().loaded());
    EXPECT_EQ(sun().info(PLUGIN_INFO_INTERFACE), PLUGIN_INTERFACE_ID);
    for (const SunCase& c : cases()) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(sun().supported(c.file));
        PluginPictureInfo info{};
        ASSERT_EQ(sun().pictureInfo(c.file, info), PLUGIN_OK);
        EXPECT_EQ(info.colourDepth, c.bitCount);
        const Decoded d = sun().decode(c.file);
        ASSERT_EQ(d.result, PLUGIN_OK);
        EXPECT_EQ(d.bitCount, c.bitCount);
        EXPECT_EQ(d.width, c.width);
        EXPECT_EQ(d.height, c.height);
        EXPECT_EQ(d.pixels(), c.pixels);
    }
}

TEST(SunPlugin, RefusesTruncatedAndHostileFiles) {
    ASSERT_TRUE(sun().loaded());
    for (const SunCase& c : cases())
        expectTruncationsRefused(sun(), c.file);
    // A map of 4 bytes cannot split into three equal channels. The 30 zero bytes encode to just
    // 0x80 29 0, against 400 million pixels claimed.
    const std::vector<std::pair<const char*, Bytes>> hostile = {
        {"depth 4", sunFile(2, 2, 4, 1, {}, Bytes(8))},
        {"colour map beyond the end",
         [] {
             Bytes f = sunFile(1, 1, 8, 1, {1, 2, 3}, {0, 0});
             // Low byte of the map length, which takes bytes 28 to 31: the file now claims 240
             // bytes of map but is 37 bytes long.
             f[31] = 0xF0;
             return f;
         }()},
        {"colour map of 4 bytes", sunFile(1, 1, 8, 1, {1, 2, 3, 4}, {0, 0})},
        {"too large", sunFile(30001, 1, 8, 1, {}, Bytes(4))},
        {"encoded run claim beyond the data", sunFile(20000, 20000, 8, 2, {}, Bytes(30, 0))},
        {"escape at the end",
         [] {
             Bytes f = sunFile(4, 1, 8, 2, {}, {});
             // An escape byte with neither count nor value after it.
             f.push_back(0x80);
             return f;
         }()},
    };
    for (const auto& [what, file] : hostile)
        expectRefused(sun(), file, what);
}

} // namespace
} // namespace plugintest
