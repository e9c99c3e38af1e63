/*
 * Builds small MAG files by hand and checks that the plugin decodes them exactly and refuses
 * damaged ones. A case names its flag and pixel bytes in MagParts, magFile lays them out behind a
 * header and palette, and the expected pixels come from the same colour formula as that palette.
 * Both tests draw on cases(), so a new variant there is also tried in cut-down form.
 */
#include "plugins/common_encoders.h"
#include "plugins/common_harness.h"

#include <algorithm>
#include <gtest/gtest.h>

namespace plugintest {
namespace {

const Plugin& mag() {
    static const Plugin plugin("IFMAG.SPI");
    return plugin;
}

// The edges are inclusive columns and lines: left 0 and right 7 make 8 pixels. The three byte runs
// go into the file unchanged, so a case controls the packed data bit for bit.
struct MagParts {
    bool colours256;
    int left, top, right, bottom;
    Bytes flagA, flagB, pixels;
};

// Palette entry i: green i * 3, red i * 5, blue 255 - i, stored green, red, blue.
std::uint32_t colour(int i) {
    return std::uint32_t(i * 5 & 0xFF) << 16 | std::uint32_t(i * 3 & 0xFF) << 8 |
           std::uint32_t(255 - i);
}

Bytes magFile(const MagParts& m) {
    Bytes f = bytesOf("MAKI02  PC98USER NAME         a comment\x1A");
    const int colours = m.colours256 ? 256 : 16;
    // Offsets count from the byte after the 0x1A mark: 4 bytes of flags, 8 of edges and 20 of
    // offsets and sizes make 32, then 3 bytes for a palette entry. With 16 colours the first flags
    // start at 80.
    const std::uint32_t flagA = 32 + 3 * std::uint32_t(colours);
    const std::uint32_t flagB = flagA + std::uint32_t(m.flagA.size());
    const std::uint32_t pixels = flagB + std::uint32_t(m.flagB.size());
    f.insert(f.end(), {0, 0, 0, std::uint8_t(m.colours256 ? 0x80 : 0)});
    for (const int v : {m.left, m.top, m.right, m.bottom})
        putLe16(f, std::uint32_t(v));
    // The size of flagA is not stored, while flagB and the pixels have theirs; the order of these
    // five values is part of the format.
    for (const std::uint32_t v :
         {flagA, flagB, std::uint32_t(m.flagB.size()), pixels, std::uint32_t(m.pixels.size())})
        putLe32(f, v);
    for (int i = 0; i < colours; ++i)
        f.insert(f.end(), {std::uint8_t(i * 3), std::uint8_t(i * 5), std::uint8_t(255 - i)});
    for (const Bytes* part : {&m.flagA, &m.flagB, &m.pixels})
        f.insert(f.end(), part->begin(), part->end());
    return f;
}

Pixels indexes(std::initializer_list<int> list) {
    Pixels p;
    for (const int i : list)
        p.push_back(colour(i));
    return p;
}

struct MagCase {
    const char* name;
    MagParts parts;
    int bitCount, width, height;
    Pixels pixels;
};

std::vector<MagCase> cases() {
    // 16 colours, 8 wide, 4 lines: line 0 new; lines 1 and 2 copy the line above (flag 4);
    // line 3 has a new first unit and copies it one unit to the right (flags 0 and 1).
    const MagParts copies = {
        false, 0, 0, 7, 3, {0x50}, {0x44, 0x45}, {0x01, 0x23, 0x45, 0x67, 0x89, 0xAB}};
    return {
        {"16 colours, copies from above and from the left", copies, 4, 8, 4,
         indexes({0, 1, 2, 3, 4, 5, 6, 7, 0, 1, 2,  3,  4, 5, 6,  7,
                  0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 8, 9, 10, 11})},
        {"16 colours, cut to columns 3 to 5",
         {false, 3, 0, 5, 0, {0x00}, {}, {0x01, 0x23, 0x45, 0x67}},
         4,
         3,
         1,
         indexes({3, 4, 5})},
        {"256 colours, a copy two lines up",
         {true, 0, 0, 3, 2, {0x20}, {0x66}, {10, 20, 30, 40, 50, 60, 70, 80}},
         8,
         4,
         3,
         indexes({10, 20, 30, 40, 50, 60, 70, 80, 10, 20, 30, 40})},
    };
}

TEST(MagPlugin, DecodesEveryVariantPixelForPixel) {
    ASSERT_TRUE(mag().loaded());
    EXPECT_EQ(mag().info(PLUGIN_INFO_INTERFACE), PLUGIN_INTERFACE_ID);
    for (const MagCase& c : cases()) {
        SCOPED_TRACE(c.name);
        const Bytes file = magFile(c.parts);
        EXPECT_TRUE(mag().supported(file));
        PluginPictureInfo info{};
        ASSERT_EQ(mag().pictureInfo(file, info), PLUGIN_OK);
        EXPECT_EQ(info.colourDepth, c.bitCount);
        const Decoded d = mag().decode(file);
        ASSERT_EQ(d.result, PLUGIN_OK);
        EXPECT_EQ(d.bitCount, c.bitCount);
        EXPECT_EQ(d.width, c.width);
        EXPECT_EQ(d.height, c.height);
        EXPECT_EQ(d.pixels(), c.pixels);
    }
}

TEST(MagPlugin, RefusesTruncatedAndHostileFiles) {
    ASSERT_TRUE(mag().loaded());
    for (const MagCase& c : cases())
        expectTruncationsRefused(mag(), magFile(c.parts));
    Bytes beyond = magFile(cases()[0].parts);
    const auto start =
        std::size_t(std::find(beyond.begin(), beyond.end(), 0x1A) - beyond.begin()) + 1;
    // The pixel offset fills bytes 24 to 27 after the mark, low byte first, so this sets its
    // highest byte.
    beyond[start + 27] = 0x7F; // pixel offset far beyond the end
    const std::vector<std::pair<const char*, Bytes>> hostile = {
        {"no end-of-text mark", bytesOf("MAKI02  PC98")},
        {"copy from above the first line", magFile({false, 0, 0, 7, 0, {0x80}, {0x40}, {1, 2}})},
        {"copy from left of the first unit", magFile({false, 0, 0, 7, 0, {0x80}, {0x10}, {1, 2}})},
        {"flag bits run out", magFile({false, 0, 0, 7, 9, {}, {}, Bytes(40)})},
        {"right of left", magFile({false, 8, 0, 7, 0, {0}, {}, {1, 2, 3, 4}})},
        {"too large", magFile({true, 0, 0, 65535, 65535, {0}, {}, Bytes(4)})},
        {"pixel offset beyond the end", beyond},
    };
    for (const auto& [what, file] : hostile)
        expectRefused(mag(), file, what);
}

} // namespace
} // namespace plugintest
