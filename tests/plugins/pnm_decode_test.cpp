/*
 * Checks that the ifpnm.spi plugin turns portable bitmaps, grey maps and pixel maps into exact
 * pixels and refuses cut or malformed ones. One table, cases(), holds small files built in memory
 * with their expected pixels; the decoding, truncation and path tests draw on it, while the
 * malformed files have a table of their own. The plugin is loaded once and shared, so each test
 * first asserts that it loaded.
 */
#include "plugins/common_harness.h"

#include <cstdio>
#include <gtest/gtest.h>

namespace plugintest {
namespace {

const Plugin& pnm() {
    static const Plugin plugin("ifpnm.spi");
    return plugin;
}

// Repeats a level in red, green and blue: 85 (0x55) becomes 0x555555. A level above 255 would
// carry into the next channel.
std::uint32_t grey(std::uint32_t v) {
    return v * 0x010101u;
}

struct PnmCase {
    const char* name;
    std::vector<std::uint8_t> file;
    int width, height, bitCount;
    Pixels expected;
};

std::vector<std::uint8_t> concat(const std::string& head, std::vector<std::uint8_t> data) {
    std::vector<std::uint8_t> out = bytesOf(head);
    out.insert(out.end(), data.begin(), data.end());
    return out;
}

// Built anew on each call. The order matters: ReadsTheFileAtItsPath takes entry 6, the 2 by 2 raw
// pixel map.
std::vector<PnmCase> cases() {
    // In bitmaps a set bit is black. Raw rows fill whole bytes: in the 10-pixel row 0xC0 0x7F the
    // second byte gives pixels 8 and 9 as 0 and 1, white and black, and its six low bits are
    // padding.
    const std::uint32_t W = 0xFFFFFF, B = 0;
    // Samples are scaled to 0 to 255 and rounded: 5 of 15 gives 85, 0x8000 of 65535 gives 127.502
    // and so 128, 500 of 1000 gives 127.5 and so 0x80.
    return {
        {"plain bitmap, digits run together, comments",
         bytesOf("P1\n# a comment\n3 2\n010\n1 1\n0"),
         3,
         2,
         1,
         {W, B, W, B, B, W}},
        {"raw bitmap, 10 pixels wide",
         concat("P4 10 2\n", {0xC0, 0x7F, 0x01, 0x80}),
         10,
         2,
         1,
         {B, B, W, W, W, W, W, W, W, B, W, W, W, W, W, W, W, B, B, W}},
        {"plain grey map, maximum 15",
         bytesOf("P2 2 2 15\n0 15\n5 10\n"),
         2,
         2,
         8,
         {grey(0), grey(255), grey(85), grey(170)}},
        {"raw grey map, 8 bits",
         concat("P5 3 1 255\n", {0, 128, 255}),
         3,
         1,
         8,
         {grey(0), grey(128), grey(255)}},
        {"raw grey map, 16 bits big-endian",
         concat("P5 2 1 65535\n", {0x80, 0x00, 0xFF, 0xFF}),
         2,
         1,
         8,
         {grey(128), grey(255)}},
        {"plain pixel map",
         bytesOf("P3\n2 1\n255\n255 0 0  0 0 255\n"),
         2,
         1,
         24,
         {0xFF0000, 0x0000FF}},
        {"raw pixel map, 8 bits",
         concat("P6 2 2 255\n", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}),
         2,
         2,
         24,
         {0x010203, 0x040506, 0x070809, 0x0A0B0C}},
        {"raw pixel map, maximum 1000",
         concat("P6 1 1 1000\n", {0x03, 0xE8, 0x01, 0xF4, 0x00, 0x00}),
         1,
         1,
         24,
         {0xFF8000}},
    };
}

TEST(PnmPlugin, AnswersItsTextsAndHeaderTest) {
    ASSERT_TRUE(pnm().loaded());
    EXPECT_EQ(pnm().info(PLUGIN_INFO_INTERFACE), PLUGIN_INTERFACE_ID);
    EXPECT_FALSE(pnm().info(PLUGIN_INFO_NAME).empty());
    EXPECT_TRUE(pnm().supported(bytesOf("P6\n1 1 255\n")));
    EXPECT_FALSE(pnm().supported(bytesOf("P7\n")));
    EXPECT_FALSE(pnm().supported(bytesOf("BM")));
}

TEST(PnmPlugin, DecodesEveryVariantPixelForPixel) {
    ASSERT_TRUE(pnm().loaded());
    for (const PnmCase& c : cases()) {
        SCOPED_TRACE(c.name);
        PluginPictureInfo info{};
        ASSERT_EQ(pnm().pictureInfo(c.file, info), PLUGIN_OK);
        EXPECT_EQ(info.width, c.width);
        EXPECT_EQ(info.height, c.height);
        EXPECT_EQ(info.colourDepth, c.bitCount);
        const Decoded d = pnm().decode(c.file);
        ASSERT_EQ(d.result, PLUGIN_OK);
        EXPECT_EQ(d.bitCount, c.bitCount);
        EXPECT_EQ(d.pixels(), c.expected);
    }
}

TEST(PnmPlugin, RefusesTruncatedRawFiles) {
    ASSERT_TRUE(pnm().loaded());
    // The digit after P is 4 to 6 for the raw variants. Plain ones are left out because a cut can
    // leave a complete file, for instance when just the last newline goes.
    for (const PnmCase& c : cases())
        if (c.file[1] >= '4')
            expectTruncationsRefused(pnm(), c.file);
}

TEST(PnmPlugin, RefusesHostileFiles) {
    ASSERT_TRUE(pnm().loaded());
    const std::vector<std::pair<const char*, std::string>> hostile = {
        {"zero width", "P5 0 1 255\n"},
        {"too wide", "P5 30001 1 255\n"},
        {"too many pixels", "P6 20000 20000 255\n"},
        {"number overflow", "P5 99999999999 1 255\n"},
        {"maximum 0", "P5 1 1 0\nA"},
        {"maximum above 16 bits", "P5 1 1 65536\nAA"},
        {"sample above the maximum", "P2 1 1 15\n16\n"},
        {"raw sample above the maximum", "P5 1 1 100\n\xC8"},
        {"no blank after the maximum", "P5 1 1 255A"},
        {"letters among plain samples", "P3 1 1 255\n1 x 3\n"},
        {"header only", "P6 4 4 255\n"},
    };
    for (const auto& [what, text] : hostile)
        expectRefused(pnm(), bytesOf(text), what);
}

TEST(PnmPlugin, ReadsTheFileAtItsPath) {
    ASSERT_TRUE(pnm().loaded());
    const std::string path = testing::TempDir() + "pnm_file_test.ppm";
    // Copied, because the table returned by cases() dies at the end of the statement.
    const std::vector<std::uint8_t> file = cases()[6].file;
    // Binary mode matters: one of the samples is 10, a newline, which text mode would expand on
    // Windows.
    FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(file.data(), 1, file.size(), f);
    // Closing flushes the buffered bytes, so the plugin finds the whole file.
    std::fclose(f);
    EXPECT_EQ(pnm().decodeFile(path).pixels(), cases()[6].expected);
    EXPECT_EQ(pnm().decodeFile(path + ".missing").result, PLUGIN_ERR_READ);
    std::remove(path.c_str());
}

} // namespace
} // namespace plugintest
