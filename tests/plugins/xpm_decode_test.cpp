/*
 * Checks the XPM plug-in from both sides: well-formed pictures must decode to exact pixels, and
 * broken ones must be refused. cases() supplies picture text with the expected depth, size and
 * pixels, and the first test sends each through supported, pictureInfo and decode in turn. The
 * second test cuts short the text of the first case and adds hand-written broken files. Both share
 * one plug-in object and stop at once if it is not loaded.
 */
#include "plugins/common_harness.h"

#include <cstdio>
#include <gtest/gtest.h>

namespace plugintest {
namespace {

const Plugin& xpm() {
    static const Plugin plugin("ifxpm.spi");
    return plugin;
}

struct XpmCase {
    const char* name;
    std::string text;
    int bitCount, width, height;
    // One 0xRRGGBB value per pixel, left to right and top row first; None is expected as white.
    Pixels pixels;
};

std::vector<XpmCase> cases() {
    // 300 colours of two characters each: more than an 8-bit picture holds.
    std::string many = "/* XPM */\nstatic char *many[] = {\n\"300 1 300 2\",\n";
    std::string row;
    Pixels manyPixels;
    for (int i = 0; i < 300; ++i) {
        // Two letters keep the keys unique: 0 gives "Aa", 26 gives "Ba" and 299 gives "Ln".
        const std::string key = {char('A' + i / 26), char('a' + i % 26)};
        char colour[16];
        // From i = 255 the product passes 24 bits, so the mask keeps it to six digits. The factor
        // is odd, so all 300 masked colours still differ.
        std::snprintf(colour, sizeof colour, "#%06X", (i * 0x010203) & 0xFFFFFF);
        many += "\"" + key + " c " + colour + "\",\n";
        row += key;
        manyPixels.push_back(std::uint32_t((i * 0x010203) & 0xFFFFFF));
    }
    many += "\"" + row + "\"};\n";
    return {
        {"hex, names, None and a blank key",
         "/* XPM */\nstatic char * icon[] = {\n/* values */\n\"3 2 4 1\",\n"
         "\"  c None\",\n\"r c #FF0000\",\n\"g c Forest Green\",\n\"b m black c #00f\",\n"
         "/* pixels */\n\"r g\",\n\"bb \"};\n",
         8,
         3,
         2,
         {0xFF0000, 0xFFFFFF, 0x228B22, 0x0000FF, 0x0000FF, 0xFFFFFF}},
        {"two characters a pixel, 16-bit hex and grey levels",
         "/* XPM */\nstatic char *x[] = {\"2 1 2 2 0 0\", \"..\tc #FFFF80800000\", \"#.\tc "
         "gray50\","
         " \"..#.\"};",
         8,
         2,
         1,
         {0xFF8000, 0x808080}},
        {"more than 256 colours", many, 24, 300, 1, manyPixels},
    };
}

TEST(XpmPlugin, DecodesEveryVariantPixelForPixel) {
    ASSERT_TRUE(xpm().loaded());
    EXPECT_EQ(xpm().info(PLUGIN_INFO_INTERFACE), PLUGIN_INTERFACE_ID);
    for (const XpmCase& c : cases()) {
        SCOPED_TRACE(c.name);
        const auto file = bytesOf(c.text);
        EXPECT_TRUE(xpm().supported(file));
        PluginPictureInfo info{};
        ASSERT_EQ(xpm().pictureInfo(file, info), PLUGIN_OK);
        EXPECT_EQ(info.colourDepth, c.bitCount);
        const Decoded d = xpm().decode(file);
        ASSERT_EQ(d.result, PLUGIN_OK);
        EXPECT_EQ(d.bitCount, c.bitCount);
        EXPECT_EQ(d.width, c.width);
        EXPECT_EQ(d.height, c.height);
        EXPECT_EQ(d.pixels(), c.pixels);
    }
}

TEST(XpmPlugin, RefusesTruncatedAndHostileFiles) {
    ASSERT_TRUE(xpm().loaded());
    // The three bytes dropped below are the brace, semicolon and newline, so the data ends with
    // the quote that closes "bb ".
    const auto first = bytesOf(cases()[0].text);
    // Every cut before the last pixel string is closed.
    expectTruncationsRefused(xpm(), Bytes(first.begin(), first.end() - 3));
    // The values line gives width, height, colours and characters per pixel: "2 1 1 1" promises
    // two pixels, but its row holds one.
    const std::vector<std::pair<const char*, std::string>> hostile = {
        {"no values", "/* XPM */ static char *x[] = {};"},
        {"unknown pixel", "/* XPM */ {\"1 1 1 1\", \"a c red\", \"b\"};"},
        {"short row", "/* XPM */ {\"2 1 1 1\", \"a c red\", \"a\"};"},
        {"nine characters a pixel", "/* XPM */ {\"1 1 1 9\", \"aaaaaaaaa c red\", \"aaaaaaaaa\"};"},
        {"too large", "/* XPM */ {\"30001 1 1 1\", \"a c red\", \"a\"};"},
        {"more colours than the file holds", "/* XPM */ {\"1 1 99999999 1\", \"a c red\"};"},
        {"open comment", "/* XPM */ {\"1 1 1 1\", /* \"a c red\", \"a\"};"},
        {"open string", "/* XPM */ {\"1 1 1 1\", \"a c red\", \"a"},
    };
    for (const auto& [what, text] : hostile)
        expectRefused(xpm(), bytesOf(text), what);
}

} // namespace
} // namespace plugintest
