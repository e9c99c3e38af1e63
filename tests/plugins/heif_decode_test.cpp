#include "imaging/PluginHost.h"
#include "plugins/common_encoders.h"
#include "plugins/common_harness.h"
#include "plugins/common_tools.h"
#include "support/AllocationMeter.h"
#include "support/TempFolder.h"

#include <algorithm>
#include <cstdlib>
#include <gtest/gtest.h>
#include <optional>

namespace plugintest {
namespace {

const Plugin& heif() {
    static const Plugin plugin("ifheif.spi");
    return plugin;
}

std::uint32_t be32(const Bytes& b, std::size_t at) {
    return std::uint32_t(b[at]) << 24 | b[at + 1] << 16 | b[at + 2] << 8 | b[at + 3];
}

void setBe32(Bytes& b, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
        b[at + i] = std::uint8_t(v >> (24 - 8 * i));
}

// The offset of the first child box of that type between from and end (box offsets).
std::size_t findBox(const Bytes& b, std::size_t from, std::size_t end, const char* type) {
    for (std::size_t at = from; at + 8 <= end;) {
        if (std::equal(type, type + 4, b.begin() + std::ptrdiff_t(at + 4)))
            return at;
        at += be32(b, at);
    }
    ADD_FAILURE() << "no " << type << " box";
    return end;
}

std::uint64_t readN(const Bytes& b, std::size_t& at, int bytes) {
    std::uint64_t v = 0;
    for (int i = 0; i < bytes; ++i)
        v = v << 8 | b[at++];
    return v;
}

// Moves the file offsets of iloc by delta (for bytes inserted into the meta box before mdat).
void shiftLocations(Bytes& b, std::size_t iloc, std::uint32_t delta) {
    std::size_t at = iloc + 8;
    const int version = b[at];
    at += 4;
    const int offsetSize = b[at] >> 4, lengthSize = b[at] & 15;
    const int baseSize = b[at + 1] >> 4, indexSize = version > 0 ? b[at + 1] & 15 : 0;
    at += 2;
    const auto items = readN(b, at, version < 2 ? 2 : 4);
    for (std::uint64_t i = 0; i < items; ++i) {
        at += version < 2 ? 2 : 4;
        const int method = version > 0 ? int(readN(b, at, 2) & 15) : 0;
        at += 2;
        const std::size_t base = at;
        const std::uint64_t baseOffset = readN(b, at, baseSize);
        const auto extents = readN(b, at, 2);
        for (std::uint64_t e = 0; e < extents; ++e) {
            at += std::size_t(indexSize);
            const std::size_t offsetAt = at;
            const std::uint64_t offset = readN(b, at, offsetSize);
            at += std::size_t(lengthSize);
            if (method == 0 && baseSize == 0 && offsetSize == 4)
                setBe32(b, offsetAt, std::uint32_t(offset + delta));
        }
        if (method == 0 && baseSize == 4)
            setBe32(b, base, std::uint32_t(baseOffset + delta));
    }
}

// Adds a transformative property (irot, imir, clap ...) to the primary picture of a HEIF file
// whose meta box stands before its data.
Bytes withProperty(Bytes b, const char* type, const Bytes& payload) {
    const std::size_t meta = findBox(b, 0, b.size(), "meta");
    const std::size_t metaEnd = meta + be32(b, meta);
    const std::size_t pitm = findBox(b, meta + 12, metaEnd, "pitm");
    const std::uint32_t primary = std::uint32_t(b[pitm + 12] << 8 | b[pitm + 13]);
    const std::size_t iprp = findBox(b, meta + 12, metaEnd, "iprp");
    const std::size_t ipco = findBox(b, iprp + 8, iprp + be32(b, iprp), "ipco");
    const std::size_t ipma = findBox(b, iprp + 8, iprp + be32(b, iprp), "ipma");
    int properties = 0;
    for (std::size_t at = ipco + 8; at < ipco + be32(b, ipco); at += be32(b, at))
        ++properties;
    // The primary's entry in ipma: version 0 ids of 2 bytes, 1-byte associations.
    EXPECT_EQ(b[ipma + 8], 0);
    EXPECT_EQ(b[ipma + 11] & 1, 0);
    std::size_t at = ipma + 16;
    std::size_t entry = 0;
    for (std::uint32_t i = 0; i < be32(b, ipma + 12); ++i) {
        if (std::uint32_t(b[at] << 8 | b[at + 1]) == primary)
            entry = at;
        at += 3 + b[at + 2];
    }
    EXPECT_NE(entry, 0u);
    const Bytes box = [&] {
        Bytes out;
        putBe32(out, std::uint32_t(8 + payload.size()));
        out.insert(out.end(), type, type + 4);
        out.insert(out.end(), payload.begin(), payload.end());
        return out;
    }();
    const auto grown = std::uint32_t(box.size() + 1);
    shiftLocations(b, findBox(b, meta + 12, metaEnd, "iloc"), grown);
    setBe32(b, meta, be32(b, meta) + grown);
    setBe32(b, iprp, be32(b, iprp) + grown);
    setBe32(b, ipco, be32(b, ipco) + std::uint32_t(box.size()));
    setBe32(b, ipma, be32(b, ipma) + 1);
    const std::size_t associations = entry + 3 + b[entry + 2];
    b[entry + 2] += 1;
    b.insert(b.begin() + std::ptrdiff_t(associations), std::uint8_t(0x80 | (properties + 1)));
    const std::size_t ipcoEnd = ipco + be32(b, ipco) - box.size();
    b.insert(b.begin() + std::ptrdiff_t(ipcoEnd), box.begin(), box.end());
    return b;
}

// heif-enc stores its picture as a grid of one tile: the same file with the grid's output size
// stated as width x height (the picture stays declared as large as its tile).
Bytes gridOf(Bytes heic, std::uint16_t width, std::uint16_t height) {
    const std::size_t meta = findBox(heic, 0, heic.size(), "meta");
    const std::size_t idat = findBox(heic, meta + 12, meta + be32(heic, meta), "idat");
    EXPECT_EQ(be32(heic, idat), 16u) << "a grid with 16-bit sizes";
    const std::size_t sizes = idat + 8 + 4;
    heic[sizes] = std::uint8_t(width >> 8);
    heic[sizes + 1] = std::uint8_t(width);
    heic[sizes + 2] = std::uint8_t(height >> 8);
    heic[sizes + 3] = std::uint8_t(height);
    return heic;
}

struct Corners {
    std::uint32_t topLeft, topRight, bottomLeft, bottomRight;
};

void expectCorners(const Decoded& d, const Corners& c, const std::string& what) {
    const int w = d.width, h = d.height;
    EXPECT_TRUE(near(d.pixel(2, 2), c.topLeft, 40)) << what << std::hex << d.pixel(2, 2);
    EXPECT_TRUE(near(d.pixel(w - 3, 2), c.topRight, 40)) << what;
    EXPECT_TRUE(near(d.pixel(2, h - 3), c.bottomLeft, 40)) << what;
    EXPECT_TRUE(near(d.pixel(w - 3, h - 3), c.bottomRight, 40)) << what;
}

constexpr std::uint32_t Red = 0xFF0000, Green = 0x00FF00, Blue = 0x0000FF, White = 0xFFFFFF;

class HeifFiles : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(heif().loaded());
        png_ = writePng(dir_.folder(), "q", quadrants(64, 48));
    }
    Bytes encode(const std::string& command, const std::string& out) {
        const std::string path = dir_.folder() + out;
        EXPECT_TRUE(run(command + " -o '" + path + "' '" + png_ + "'")) << command;
        return readBytes(path);
    }
    Bytes encodePicture(const Source& source, const std::string& out) {
        const std::string png = writePng(dir_.folder(), out, source);
        const std::string path = dir_.folder() + out + ".heic";
        EXPECT_TRUE(run("heif-enc -q 90 -o '" + path + "' '" + png + "'"));
        return readBytes(path);
    }
    Bytes avif(const std::string& options) { return avifOf(options, {png_}); }
    Bytes avifOf(const std::string& options, const std::vector<std::string>& pngs) {
        const std::string path = dir_.folder() + "a.avif";
        std::string inputs;
        for (const std::string& png : pngs)
            inputs += " '" + png + "'";
        EXPECT_TRUE(run("avifenc -s 8 " + options + inputs + " '" + path + "'")) << options;
        return readBytes(path);
    }

    testsupport::TempFolder dir_{"heif"};
    std::string png_;
};

TEST_F(HeifFiles, PrimaryPictureWithItsTransformations) {
    const Bytes heic = encode("heif-enc -q 90", "q.heic");
    const Corners upright{Red, Green, Blue, White};
    // A quarter turn to the left: the top right corner comes to the top left.
    const Corners left{Green, White, Red, Blue};
    const Corners mirrored{Green, Red, White, Blue};
    const struct {
        const char* what;
        Bytes file;
        int width, height;
        Corners corners;
    } cases[] = {
        {"heic", heic, 64, 48, upright},
        {"heic turned", withProperty(heic, "irot", {1}), 48, 64, left},
        {"heic mirrored", withProperty(heic, "imir", {1}), 64, 48, mirrored},
        {"avif", avif(""), 64, 48, upright},
        {"avif turned", avif("--irot 1"), 48, 64, left},
        {"avif mirrored", avif("--imir 1"), 64, 48, mirrored},
        {"avif upside down", avif("--imir 0"), 64, 48, {Blue, White, Red, Green}},
        // Turned first, then mirrored top to bottom.
        {"avif turned and mirrored", avif("--irot 1 --imir 0"), 48, 64, {Red, Blue, Green, White}},
        {"avif cropped to its middle", avif("--crop 16,12,32,24"), 32, 24, upright},
    };
    for (const auto& c : cases) {
        EXPECT_TRUE(heif().supported(c.file)) << c.what;
        PluginPictureInfo info{};
        ASSERT_EQ(heif().pictureInfo(c.file, info), PLUGIN_OK) << c.what;
        EXPECT_EQ(info.width, c.width) << c.what;
        EXPECT_EQ(info.height, c.height) << c.what;
        const Decoded d = heif().decode(c.file);
        ASSERT_EQ(d.result, PLUGIN_OK) << c.what;
        EXPECT_EQ(d.bitCount, 24);
        ASSERT_EQ(d.width, c.width) << c.what;
        ASSERT_EQ(d.height, c.height) << c.what;
        expectCorners(d, c.corners, c.what);
    }
}

// The generic main brand mif1 with heic among the compatible brands, as cameras and the
// conformance files write them; with and without an alpha picture.
TEST_F(HeifFiles, GenericMainBrandReadThroughItsCompatibleBrands) {
    Source clearLeft = quadrants(64, 48);
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 32; ++x)
            clearLeft.argb[std::size_t(y * 64 + x)] = 0x00000000;
    const struct {
        const char* what;
        Bytes file;
        Corners corners;
    } cases[] = {
        {"opaque", encodePicture(quadrants(64, 48), "o"), {Red, Green, Blue, White}},
        {"alpha", encodePicture(clearLeft, "a"), {White, Green, White, White}},
    };
    for (const auto& c : cases) {
        Bytes file = c.file;
        ASSERT_TRUE(std::equal(file.begin() + 4, file.begin() + 12, "ftypheic")) << c.what;
        std::copy_n("mif1", 4, file.begin() + 8);
        EXPECT_TRUE(heif().supported(file)) << c.what;
        PluginPictureInfo info{};
        ASSERT_EQ(heif().pictureInfo(file, info), PLUGIN_OK) << c.what;
        const Decoded d = heif().decode(file);
        ASSERT_EQ(d.result, PLUGIN_OK) << c.what;
        ASSERT_EQ(d.width, 64) << c.what;
        ASSERT_EQ(d.height, 48) << c.what;
        expectCorners(d, c.corners, c.what);
    }
}

// AVIF files libheif refuses or misreads: a sequence shows its first picture.
TEST_F(HeifFiles, AvifSequencesGridsAndTransparency) {
    Source clearLeft = quadrants(64, 48);
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 32; ++x)
            clearLeft.argb[std::size_t(y * 64 + x)] = 0x00000000;
    const std::string second = writePng(dir_.folder(), "second", gradient(64, 48));
    const std::string grid = writePng(dir_.folder(), "grid", quadrants(128, 128));
    const struct {
        const char* what;
        Bytes file;
        int width, height;
        Corners corners;
    } cases[] = {
        {"sequence", avifOf("", {png_, second}), 64, 48, {Red, Green, Blue, White}},
        {"grid of 2 x 2", avifOf("--grid 2x2", {grid}), 128, 128, {Red, Green, Blue, White}},
        {"alpha",
         avifOf("", {writePng(dir_.folder(), "alpha", clearLeft)}),
         64,
         48,
         {White, Green, White, White}},
    };
    for (const auto& c : cases) {
        EXPECT_TRUE(heif().supported(c.file)) << c.what;
        PluginPictureInfo info{};
        ASSERT_EQ(heif().pictureInfo(c.file, info), PLUGIN_OK) << c.what;
        EXPECT_EQ(info.width, c.width) << c.what;
        const Decoded d = heif().decode(c.file);
        ASSERT_EQ(d.result, PLUGIN_OK) << c.what;
        ASSERT_EQ(d.width, c.width) << c.what;
        ASSERT_EQ(d.height, c.height) << c.what;
        expectCorners(d, c.corners, c.what);
        const Decoded thumb = heif().thumbnail(c.file, 16, 12, info);
        ASSERT_EQ(thumb.result, PLUGIN_OK) << c.what;
        EXPECT_EQ(info.width, c.width) << c.what;
        expectCorners(thumb, c.corners, c.what);
    }
    expectTruncationsRefused(heif(), cases[0].file);
}

// Monochrome AVIF stored in the limited range comes out in the full range again.
TEST_F(HeifFiles, AvifMonochromeLimitedRangeKeepsItsTones) {
    const std::uint32_t levels[] = {0, 13, 27, 128, 155, 240, 255};
    Source bands{70, 16, {}};
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 70; ++x)
            bands.argb.push_back(0xFF000000u | levels[x / 10] * 0x010101u);
    const Bytes file =
        avifOf("--yuv 400 -r limited --min 0 --max 0", {writePng(dir_.folder(), "g", bands)});
    const Decoded d = heif().decode(file);
    ASSERT_EQ(d.result, PLUGIN_OK);
    ASSERT_EQ(d.width, 70);
    for (int band = 0; band < 7; ++band)
        EXPECT_TRUE(near(d.pixel(band * 10 + 5, 8), levels[band] * 0x010101u, 2))
            << levels[band] << " came out " << std::hex << d.pixel(band * 10 + 5, 8);
}

TEST_F(HeifFiles, ThumbnailsComeFromTheFilesThumbnailPicture) {
    const Bytes heic = encode("heif-enc -q 90 -t 32", "t.heic");
    PluginPictureInfo info{};
    const Decoded small = heif().thumbnail(heic, 20, 15, info);
    ASSERT_EQ(small.result, PLUGIN_OK);
    EXPECT_EQ(small.width, 32);
    EXPECT_EQ(small.height, 24);
    EXPECT_EQ(info.width, 64); // the whole picture's, not the thumbnail's
    EXPECT_EQ(info.height, 48);
    expectCorners(small, {Red, Green, Blue, White}, "thumbnail");
    // A thumbnail larger than the file's own comes from the picture itself, reduced no further
    // than to the size asked.
    const Decoded large = heif().thumbnail(heic, 48, 36, info);
    ASSERT_EQ(large.result, PLUGIN_OK);
    EXPECT_EQ(large.width, 64);
    EXPECT_EQ(large.height, 48);
    // A page's decode-ahead admits the first at the small picture's cost, the second at the
    // whole one's.
    const auto module = imaging::PluginModule::open(LUMICADE_PROGRAM_DIR "ifheif.spi");
    ASSERT_TRUE(module);
    std::uint64_t fromThumbnail = 0, fromPicture = 0;
    const std::string path = dir_.folder() + "t.heic";
    ASSERT_EQ(module->getThumbnailCost(path, 20, 15, info, fromThumbnail), PLUGIN_OK);
    ASSERT_EQ(module->getThumbnailCost(path, 48, 36, info, fromPicture), PLUGIN_OK);
    const auto bytes = std::uint64_t(heic.size());
    EXPECT_LT(fromThumbnail - bytes, 32 * 24 * 10);
    EXPECT_GE(fromPicture - bytes, std::uint64_t(64 * 48 * 3));
}

// Block averages of the whole picture, k x k pixels each (fewer at the right and bottom edges).
Pixels reduced(const Decoded& d, int k) {
    const int w = (d.width + k - 1) / k, h = (d.height + k - 1) / k;
    Pixels out;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            std::uint32_t sum[3] = {}, n = 0;
            for (int sy = y * k; sy < std::min(d.height, y * k + k); ++sy)
                for (int sx = x * k; sx < std::min(d.width, x * k + k); ++sx, ++n)
                    for (int c = 0; c < 3; ++c)
                        sum[c] += d.pixel(sx, sy) >> (16 - 8 * c) & 0xFF;
            std::uint32_t rgb = 0;
            for (int c = 0; c < 3; ++c)
                rgb = rgb << 8 | (sum[c] + n / 2) / n;
            out.push_back(rgb);
        }
    return out;
}

// The largest difference of a channel between two pictures of the same size.
int largestDifference(const Pixels& a, const Pixels& b) {
    int largest = 0;
    for (std::size_t i = 0; i < a.size(); ++i)
        for (int shift : {0, 8, 16})
            largest =
                std::max(largest, std::abs(int(a[i] >> shift & 0xFF) - int(b[i] >> shift & 0xFF)));
    return largest;
}

// A thumbnail of a file without one of its own is made from the decoder's planes reduced, never
// the whole picture in RGB: the whole decode reduced, within the rounding of the colour
// conversion where it comes from YUV, and exactly where it comes from the RGB rows (transparency,
// a turned picture), on sides that do not divide evenly.
TEST_F(HeifFiles, ThumbnailsOfWholeDecodesAreTheWholePictureReduced) {
    // Smooth colours, as in photos: averages of pixels far out of each other's colour clip
    // differently in YUV and in RGB.
    Source smooth{67, 50, {}};
    for (int y = 0; y < 50; ++y)
        for (int x = 0; x < 67; ++x)
            smooth.argb.push_back(0xFF000000u | std::uint32_t(40 + 2 * x) << 16 |
                                  std::uint32_t(200 - 3 * y) << 8 | std::uint32_t(60 + x + y));
    Source halfClear = gradient(67, 50);
    for (std::size_t i = 0; i < halfClear.argb.size(); i += 2)
        halfClear.argb[i] &= 0x7FFFFFFF;
    const std::string clear = writePng(dir_.folder(), "clear", halfClear);
    const std::string plain = writePng(dir_.folder(), "plain", smooth);
    png_ = plain;
    const struct {
        const char* what;
        Bytes file;
        int tolerance;
    } cases[] = {
        {"HEIC", encodePicture(smooth, "g"), 2},
        {"HEIC 4:4:4", encode("heif-enc -q 90 -p chroma=444", "c.heic"), 2},
        {"AVIF", avifOf("", {plain}), 2},
        {"AVIF 4:2:0", avifOf("--yuv 420", {plain}), 2},
        {"AVIF grey", avifOf("--yuv 400", {plain}), 2},
        {"AVIF with alpha", avifOf("", {clear}), 0},
        {"AVIF turned", avifOf("--irot 1", {plain}), 0},
    };
    for (const auto& c : cases) {
        const Decoded whole = heif().decode(c.file);
        ASSERT_EQ(whole.result, PLUGIN_OK) << c.what;
        PluginPictureInfo info{};
        const Decoded thumb = heif().thumbnail(c.file, 16, 12, info);
        ASSERT_EQ(thumb.result, PLUGIN_OK) << c.what;
        const int k = std::min(whole.width / 16, whole.height / 12);
        ASSERT_EQ(thumb.width, (whole.width + k - 1) / k) << c.what;
        ASSERT_EQ(thumb.height, (whole.height + k - 1) / k) << c.what;
        EXPECT_LE(largestDifference(thumb.pixels(), reduced(whole, k)), c.tolerance) << c.what;
    }
}

TEST_F(HeifFiles, HostileFilesAreRefused) {
    const Bytes heic = encode("heif-enc -q 50", "h.heic");
    Bytes noData = heic;
    noData.resize(be32(heic, 0) + be32(heic, be32(heic, 0))); // ftyp and meta only
    Bytes badLocation = heic;
    shiftLocations(badLocation, findBox(heic, be32(heic, 0) + 12, heic.size(), "iloc"), 0x7FFFFFF0);
    const struct {
        const char* what;
        Bytes file;
    } cases[] = {
        {"empty", {}},
        {"ftyp only", Bytes(heic.begin(), heic.begin() + be32(heic, 0))},
        {"no picture data", noData},
        {"data beyond the file", badLocation},
        {"jpeg", {0xFF, 0xD8, 0xFF, 0xE0, 0, 16, 'J', 'F', 'I', 'F', 0, 1}},
    };
    for (const auto& c : cases)
        expectRefused(heif(), c.file, c.what);
    expectTruncationsRefused(heif(), heic, heic.size() - 200);
}

TEST_F(HeifFiles, AGridLargerThanTheLimitsIsRefusedBeforeItsMemoryIsTaken) {
    const Bytes heic = encode("heif-enc -q 50", "g.heic");
    const Decoded fitting = heif().decode(gridOf(heic, 64, 48));
    ASSERT_EQ(fitting.result, PLUGIN_OK) << "the grid is one libheif decodes";
    expectCorners(fitting, {Red, Green, Blue, White}, "grid");

    const Bytes bomb = gridOf(heic, 29999, 29999);
    PluginPictureInfo info{};
    std::optional<testsupport::AllocationMeter> meter;
    if (testsupport::AllocationMeter::available())
        meter.emplace();
    EXPECT_EQ(heif().decode(bomb).result, PLUGIN_ERR_NO_MEMORY);
    EXPECT_EQ(heif().thumbnail(bomb, 16, 12, info).result, PLUGIN_ERR_NO_MEMORY);
    // Locations read with extent indexes libheif may not read: the grid's data is not where the
    // plug-in looks, and the file is refused all the same.
    Bytes indexed = bomb;
    const std::size_t meta = findBox(indexed, 0, indexed.size(), "meta");
    const std::size_t iloc = findBox(indexed, meta + 12, meta + be32(indexed, meta), "iloc");
    indexed[iloc + 13] |= 2;
    EXPECT_EQ(heif().decode(indexed).result, PLUGIN_ERR_NO_MEMORY);
    if (meter) {
        EXPECT_LT(meter->peak(), std::size_t(64) << 20);
    }
}

} // namespace
} // namespace plugintest
