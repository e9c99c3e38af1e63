#include "plugins/common_encoders.h"
#include "plugins/common_harness.h"
#include "plugins/common_tools.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

namespace plugintest {
namespace {

const Plugin& webp() {
    static const Plugin plugin("ifwebp.spi");
    return plugin;
}

Pixels rgbOf(const Source& s) {
    Pixels p;
    for (const std::uint32_t v : s.argb)
        p.push_back(v & 0xFFFFFF);
    return p;
}

TEST(WebpPlugin, LosslessFileMatchesItsSourcePixelForPixel) {
    ASSERT_TRUE(webp().loaded());
    EXPECT_EQ(webp().flags(), std::uint32_t(PLUGIN_FLAG_THREAD_SAFE | PLUGIN_FLAG_INFO_DESCRIBES));
    testsupport::TempFolder dir("webp");
    const Source source = gradient(37, 21); // odd sides: no padding hides a fault
    const std::string png = writePng(dir.folder(), "g", source);
    ASSERT_TRUE(run("cwebp -lossless -exact '" + png + "' -o '" + dir.folder() + "g.webp'"));
    const Bytes file = readBytes(dir.folder() + "g.webp");
    EXPECT_TRUE(webp().supported(file));
    PluginPictureInfo info{};
    ASSERT_EQ(webp().pictureInfo(file, info), PLUGIN_OK);
    EXPECT_EQ(info.width, 37);
    EXPECT_EQ(info.height, 21);
    EXPECT_EQ(info.colourDepth, 24);
    const Decoded d = webp().decode(file);
    ASSERT_EQ(d.result, PLUGIN_OK);
    EXPECT_EQ(d.bitCount, 24);
    EXPECT_EQ(d.pixels(), rgbOf(source));
}

TEST(WebpPlugin, TransparencyStandsOnWhite) {
    testsupport::TempFolder dir("webp");
    Source s = quadrants(8, 8);
    s.argb[0] = 0x00FF0000; // clear
    s.argb[1] = 0x800000FF; // half blue
    const std::string png = writePng(dir.folder(), "a", s);
    ASSERT_TRUE(run("cwebp -lossless -exact '" + png + "' -o '" + dir.folder() + "a.webp'"));
    const Decoded d = webp().decode(readBytes(dir.folder() + "a.webp"));
    ASSERT_EQ(d.result, PLUGIN_OK);
    EXPECT_EQ(d.pixel(0, 0), 0xFFFFFFu);
    EXPECT_EQ(d.pixel(1, 0), 0x7F7FFFu); // 255 * 127 / 255 over white, rounded
    EXPECT_EQ(d.pixel(2, 0), 0xFF0000u);
}

TEST(WebpPlugin, AnimationGivesItsFirstFrame) {
    testsupport::TempFolder dir("webp");
    const std::string first = writePng(dir.folder(), "f1", quadrants(16, 16));
    Source blue = quadrants(16, 16);
    for (std::uint32_t& p : blue.argb)
        p = 0xFF0000FF;
    const std::string second = writePng(dir.folder(), "f2", blue);
    const std::string anim = dir.folder() + "anim.webp";
    ASSERT_TRUE(run("img2webp -lossless '" + first + "' '" + second + "' -o '" + anim + "'"));
    const Decoded d = webp().decodeFile(anim);
    ASSERT_EQ(d.result, PLUGIN_OK);
    EXPECT_EQ(d.pixels(), rgbOf(quadrants(16, 16)));
}

Bytes riff(const std::string& chunks) {
    Bytes out = bytesOf("RIFF");
    putLe32(out, std::uint32_t(4 + chunks.size()));
    const Bytes rest = bytesOf("WEBP" + chunks);
    out.insert(out.end(), rest.begin(), rest.end());
    return out;
}

TEST(WebpPlugin, HostileFilesAreRefused) {
    // A VP8X canvas of 16777216 x 16777216 and no picture; a lossless header and nothing more.
    const std::string hugeCanvas("VP8X\x0a\0\0\0\0\0\0\0\xff\xff\xff\xff\xff\xff", 18);
    const std::string bareLossless("VP8L\x05\0\0\0\x2f\xff\xff\xff\x0f", 13);
    const struct {
        const char* what;
        Bytes file;
    } cases[] = {
        {"empty", {}},
        {"riff without chunks", riff("")},
        {"huge canvas", riff(hugeCanvas)},
        {"lossless header only", riff(bareLossless)},
        {"not webp", bytesOf("RIFF\x04\0\0\0WAVE")},
    };
    for (const auto& c : cases)
        expectRefused(webp(), c.file, c.what);

    testsupport::TempFolder dir("webp");
    const std::string png = writePng(dir.folder(), "g", gradient(9, 7));
    ASSERT_TRUE(run("cwebp -lossless '" + png + "' -o '" + dir.folder() + "g.webp'"));
    expectTruncationsRefused(webp(), readBytes(dir.folder() + "g.webp"));
}

} // namespace
} // namespace plugintest
