/*
 * Checks the JPEG XL plugin against pictures made on the spot. The fixture writes a generated
 * source as PNG, has the cjxl command-line tool turn it into a .jxl file and hands back the bytes,
 * which the tests feed to the one shared plugin. Lossless files are compared exactly and lossy
 * ones within a tolerance, so cjxl must be on the machine for these tests to pass.
 */
#include "plugins/common_harness.h"
#include "plugins/common_tools.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

namespace plugintest {
namespace {

const Plugin& jxl() {
    static const Plugin plugin("ifjxl.spi");
    return plugin;
}

class JxlFiles : public testing::Test {
protected:
    Bytes encode(const Source& source, const std::string& options) {
        // Both file names are fixed, so a second call in the same test overwrites the first pair;
        // callers keep the returned bytes, not the path.
        const std::string png = writePng(dir_.folder(), "s", source);
        const std::string out = dir_.folder() + "s.jxl";
        EXPECT_TRUE(run("cjxl " + options + " '" + png + "' '" + out + "'"));
        return readBytes(out);
    }
    testsupport::TempFolder dir_{"jxl"};
};

TEST_F(JxlFiles, LosslessFileMatchesItsSourcePixelForPixel) {
    ASSERT_TRUE(jxl().loaded());
    const Source source = gradient(37, 21);
    for (const char* container : {"", "--container=1"}) {
        const Bytes file = encode(source, std::string("-d 0 -e 1 ") + container);
        EXPECT_TRUE(jxl().supported(file)) << container;
        PluginPictureInfo info{};
        ASSERT_EQ(jxl().pictureInfo(file, info), PLUGIN_OK);
        EXPECT_EQ(info.width, 37);
        EXPECT_EQ(info.height, 21);
        const Decoded d = jxl().decode(file);
        ASSERT_EQ(d.result, PLUGIN_OK) << container;
        Pixels expected;
        for (const std::uint32_t p : source.argb)
            expected.push_back(p & 0xFFFFFF);
        EXPECT_EQ(d.pixels(), expected) << container;
    }
}

// Partial transparency lies on white, whether the file keeps its colours premultiplied or not,
// and lossy files come in sRGB rather than in the linear light libjxl gives unasked.
TEST_F(JxlFiles, PartialTransparencyLiesOnWhite) {
    Source s = quadrants(4, 4);
    // Over white, red gives 255 * 191 / 255 = 191 (BF), green 191 + 124 * 64 / 255 = 222 (DE) and
    // blue 191 + 118 * 64 / 255 = 221 (DD).
    for (std::uint32_t& p : s.argb)
        p = 0x40007C76; // alpha 64 over (0, 124, 118)
    for (const char* options : {"-d 0", "-d 0 --premultiply=1", "-d 0.3"}) {
        const Decoded d = jxl().decode(encode(s, options));
        ASSERT_EQ(d.result, PLUGIN_OK) << options;
        EXPECT_TRUE(near(d.pixel(1, 1), 0xBFDEDD, 3)) << options << std::hex << d.pixel(1, 1);
    }
}

TEST_F(JxlFiles, ThumbnailOfALargePictureIsDecodedReduced) {
    const Bytes file = encode(quadrants(512, 384), "-d 1 -e 3");
    PluginPictureInfo info{};
    // 512 / 60 and 384 / 40 are both above 8, so an eighth, 64 x 48, still covers the wanted box.
    const Decoded small = jxl().thumbnail(file, 60, 40, info);
    ASSERT_EQ(small.result, PLUGIN_OK);
    EXPECT_EQ(info.width, 512);
    EXPECT_EQ(info.height, 384);
    EXPECT_EQ(small.width, 64);
    EXPECT_EQ(small.height, 48);
    EXPECT_TRUE(near(small.pixel(4, 4), 0xFF0000, 40));
    EXPECT_TRUE(near(small.pixel(60, 44), 0xFFFFFF, 40));
    // Asked for more than an eighth, the picture is decoded whole and reduced by 5.
    const Decoded whole = jxl().thumbnail(file, 100, 40, info);
    ASSERT_EQ(whole.result, PLUGIN_OK);
    // Width sets the factor: 512 / 100 is 5.12 while 384 / 40 is 9.6. Partial blocks count, so
    // 102.4 becomes 103 and 76.8 becomes 77.
    EXPECT_EQ(whole.width, 103);
    EXPECT_EQ(whole.height, 77);
    EXPECT_TRUE(near(whole.pixel(4, 4), 0xFF0000, 40));
}

TEST_F(JxlFiles, HostileFilesAreRefused) {
    const Bytes file = encode(gradient(9, 7), "-d 0 -e 1");
    const struct {
        const char* what;
        Bytes file;
    } cases[] = {
        {"empty", {}},
        {"signature only", {0xFF, 0x0A}},
        {"container box only", {0, 0, 0, 0x0C, 'J', 'X', 'L', ' ', 0x0D, 0x0A, 0x87, 0x0A}},
        {"header of a huge picture", {0xFF, 0x0A, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x07}},
    };
    for (const auto& c : cases)
        expectRefused(jxl(), c.file, c.what);
    expectTruncationsRefused(jxl(), file);
}

} // namespace
} // namespace plugintest
