/*
 * Checks the WebP plugin against pictures whose pixels are known. Generated sources are written as
 * PNG, turned into WebP by the command-line tools cwebp and img2webp, which must therefore be
 * installed, and read back through the plugin. Whole pictures are compared with the source colours
 * or with colours laid over white, and thumbnails with a reduced picture. Malformed files are
 * built by hand from RIFF chunks or cut from a valid one, and must be refused. The tests share one
 * plugin instance, while each keeps its files in a temporary folder of its own.
 */
#include "plugins/common_encoders.h"
#include "plugins/common_harness.h"
#include "plugins/common_tools.h"
#include "support/TempFolder.h"

#include <algorithm>
#include <gtest/gtest.h>

namespace plugintest {
namespace {

const Plugin& webp() {
    static const Plugin plugin("ifwebp.spi");
    return plugin;
}

// Drops the alpha byte so that the source can be compared with decoded pixels, which hold only
// 0xRRGGBB. It blends nothing, so it suits opaque pictures only.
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
    // The depth is given as 24 bits without alpha, in agreement with the bit count of the decoded
    // picture below.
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
    // Without -exact the encoder may change the colour under a fully clear pixel; keeping the red
    // there means that a decoder ignoring alpha would show it.
    ASSERT_TRUE(run("cwebp -lossless -exact '" + png + "' -o '" + dir.folder() + "a.webp'"));
    const Decoded d = webp().decode(readBytes(dir.folder() + "a.webp"));
    ASSERT_EQ(d.result, PLUGIN_OK);
    EXPECT_EQ(d.pixel(0, 0), 0xFFFFFFu);
    EXPECT_EQ(d.pixel(1, 0), 0x7F7FFFu); // 255 * 127 / 255 over white, rounded
    // An opaque neighbour must keep its colour untouched.
    EXPECT_EQ(d.pixel(2, 0), 0xFF0000u);
}

TEST(WebpPlugin, AnimationGivesItsFirstFrame) {
    testsupport::TempFolder dir("webp");
    const std::string first = writePng(dir.folder(), "f1", quadrants(16, 16));
    Source blue = quadrants(16, 16);
    // The second frame is blue all over, so taking it, or mixing it in, would show in the
    // comparison.
    for (std::uint32_t& p : blue.argb)
        p = 0xFF0000FF;
    const std::string second = writePng(dir.folder(), "f2", blue);
    const std::string anim = dir.folder() + "anim.webp";
    // The order of the arguments is the order of the frames.
    ASSERT_TRUE(run("img2webp -lossless '" + first + "' '" + second + "' -o '" + anim + "'"));
    const Decoded d = webp().decodeFile(anim);
    ASSERT_EQ(d.result, PLUGIN_OK);
    EXPECT_EQ(d.pixels(), rgbOf(quadrants(16, 16)));
    // Its thumbnail is that frame reduced.
    PluginPictureInfo info{};
    // Exactly half of 16 x 16, and compared without tolerance: the reduction must not blend
    // colours across the borders of the pattern.
    const Decoded thumb = webp().thumbnail(readBytes(anim), 8, 8, info);
    ASSERT_EQ(thumb.result, PLUGIN_OK);
    EXPECT_EQ(thumb.pixels(), rgbOf(quadrants(8, 8)));
}

// The block averages of a decoded picture by k, as the host reduces a whole picture.
Pixels blockAverages(const Decoded& d, int k) {
    Pixels out;
    // Rounds the number of blocks up, so a remainder at the right or bottom edge becomes a smaller
    // block averaged over its own pixels only.
    for (int by = 0; by < (d.height + k - 1) / k; ++by)
        for (int bx = 0; bx < (d.width + k - 1) / k; ++bx) {
            std::uint32_t sum[3] = {}, n = 0;
            for (int y = by * k; y < std::min(d.height, by * k + k); ++y)
                for (int x = bx * k; x < std::min(d.width, bx * k + k); ++x, ++n)
                    for (int c = 0; c < 3; ++c)
                        sum[c] += d.pixel(x, y) >> (16 - 8 * c) & 0xFF;
            // Adding n / 2 before dividing rounds to the nearest value: a sum of 7 over 4 pixels
            // gives 9 / 4 = 2.
            out.push_back((sum[0] + n / 2) / n << 16 | (sum[1] + n / 2) / n << 8 |
                          (sum[2] + n / 2) / n);
        }
    return out;
}

// A smooth picture, as photographs are between their edges, with a clear corner.
Source smooth(int width, int height, bool clearCorner) {
    // Red rises from 0 to 255 across and green does so downwards, over a constant blue of 0x40.
    // Both sides must be at least 2, because the steps divide by side - 1.
    Source s{width, height, {}};
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            s.argb.push_back(0xFF000040u | std::uint32_t(x * 255 / (width - 1)) << 16 |
                             std::uint32_t(y * 255 / (height - 1)) << 8);
    // Clears the alpha of a 10 x 10 corner and keeps its colours, so the picture must be at least
    // that large. At a reduction by 5 the corner covers exactly 2 x 2 thumbnail pixels.
    if (clearCorner)
        for (int y = 0; y < 10; ++y)
            for (int x = 0; x < 10; ++x)
                s.argb[std::size_t(y * width + x)] &= 0x00FFFFFFu;
    return s;
}

// A still picture's thumbnail comes from the decoder at the size the host would reduce the whole
// picture to, and shows what the reduced whole picture shows.
TEST(WebpPlugin, ThumbnailOfAStillIsTheReducedPicture) {
    testsupport::TempFolder dir("webp");
    const struct {
        const char* what;
        const char* options;
        bool clearCorner;
        int tolerance; // lossy pictures are scaled before their colours are made
    } cases[] = {
        {"lossless", "-lossless -exact", false, 1},
        {"lossless, transparent corner", "-lossless -exact", true, 1},
        {"lossy", "-q 90", false, 3},
        {"lossy, transparent corner", "-q 90", true, 3},
    };
    for (const auto& c : cases) {
        const std::string png = writePng(dir.folder(), "s", smooth(200, 150, c.clearCorner));
        const std::string out = dir.folder() + "s.webp";
        ASSERT_TRUE(run(std::string("cwebp ") + c.options + " '" + png + "' -o '" + out + "'"));
        const Bytes file = readBytes(out);
        PluginPictureInfo info{};
        // 200 x 150 into 40 x 30 is a reduction by exactly 5 on both sides, the factor given to
        // blockAverages below.
        const Decoded thumb = webp().thumbnail(file, 40, 30, info);
        ASSERT_EQ(thumb.result, PLUGIN_OK) << c.what;
        // The info describes the whole picture, not the thumbnail.
        EXPECT_EQ(info.width, 200) << c.what;
        EXPECT_EQ(info.height, 150) << c.what;
        EXPECT_EQ(thumb.width, 40) << c.what;
        EXPECT_EQ(thumb.height, 30) << c.what;
        // The expected thumbnail comes from the plugin's own full decoding, so what the lossy
        // encoder changed does not count as a difference.
        const Pixels expected = blockAverages(webp().decode(file), 5);
        const Pixels got = thumb.pixels();
        // Asserted first, since the loop indexes both lists by the same position.
        ASSERT_EQ(got.size(), expected.size()) << c.what;
        for (std::size_t i = 0; i < got.size(); ++i)
            ASSERT_TRUE(near(got[i], expected[i], c.tolerance))
                << c.what << " at " << i % 40 << "," << i / 40 << ": " << std::hex << got[i]
                << " against " << expected[i];
    }
}

Bytes riff(const std::string& chunks) {
    Bytes out = bytesOf("RIFF");
    // The RIFF size leaves out the tag and the size field itself but counts the four letters of
    // WEBP, so a file without chunks carries 4.
    putLe32(out, std::uint32_t(4 + chunks.size()));
    const Bytes rest = bytesOf("WEBP" + chunks);
    out.insert(out.end(), rest.begin(), rest.end());
    return out;
}

TEST(WebpPlugin, HostileFilesAreRefused) {
    // A VP8X canvas of 16777216 x 16777216 and no picture; a lossless header and nothing more.
    const std::string hugeCanvas("VP8X\x0a\0\0\0\0\0\0\0\xff\xff\xff\xff\xff\xff", 18);
    // The length is passed explicitly because the literal contains zero bytes, which would
    // otherwise end the string: 4 bytes of name, 4 of size and 5 of data make 13.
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
    // Starts from a valid file, so that its shortened copies fail for what they lack and not for a
    // wrong header.
    expectTruncationsRefused(webp(), readBytes(dir.folder() + "g.webp"));
}

} // namespace
} // namespace plugintest
