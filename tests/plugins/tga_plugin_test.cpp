// The TGA plug-in as the program sees it: opened from the program folder, called through the
// interface, its handles read and given back.
#include "imaging/PluginHost.h"
#include "plugins/tga_files.h"
#include "support/TempFolder.h"

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

namespace {

using namespace tgatest;

class TempFolder {
public:
    std::string write(const std::string& name, const Bytes& bytes) const {
        const std::string p = (dir_ / name).string();
        std::ofstream(p, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        return p;
    }

private:
    testsupport::TempFolder dir_{"tga"};
};

std::unique_ptr<imaging::PluginModule> openTga() {
    return imaging::PluginModule::open(LUMICADE_PROGRAM_DIR "ifTGA.spi");
}

std::uint32_t le(const std::uint8_t* p, int bytes) {
    std::uint32_t v = 0;
    for (int i = 0; i < bytes; ++i)
        v |= std::uint32_t(p[i]) << (8 * i);
    return v;
}

// Blue, green, red of a colour-map entry as the description's colour table holds it.
std::uint32_t expectedColour(std::uint32_t entry, int mapBits) {
    if (mapBits > 16)
        return entry & 0xFFFFFF;
    const auto five = [](std::uint32_t x) { return (x << 3) | (x >> 2); };
    return five(entry & 31) | five((entry >> 5) & 31) << 8 | five((entry >> 10) & 31) << 16;
}

struct Case {
    const char* name;
    std::uint8_t type;
    std::uint8_t bits;
    bool topDown;
    bool rightToLeft;
    std::uint8_t mapBits = 0;
    std::uint16_t mapFirst = 0;
};

class TgaDecode : public testing::TestWithParam<Case> {};

TEST_P(TgaDecode, DeliversBottomUpRowsAndTheColours) {
    const Case& c = GetParam();
    TgaSpec s;
    s.type = c.type;
    s.bits = c.bits;
    s.topDown = c.topDown;
    s.rightToLeft = c.rightToLeft;
    s.xOrigin = 3;
    s.yOrigin = 4;
    s.id = "id";
    s.pixels = pattern(s.width, s.height, maskOf(c.bits));
    s.alpha = false; // 32-bit pixels as stored: their alpha is TgaAlpha's
    if (c.mapBits != 0) {
        s.mapBits = c.mapBits;
        s.mapFirst = c.mapFirst;
        for (int i = c.mapFirst; i < 256; ++i)
            s.map.push_back(std::uint32_t(i) * 0x030507u + 9u);
    }
    TempFolder dir;
    const std::string file = dir.write("p.tga", makeTga(s));
    auto tga = openTga();
    ASSERT_TRUE(tga);

    PluginPictureInfo info{};
    ASSERT_EQ(tga->getPictureInfo(file, info), 0);
    const int outBits = c.bits == 15 ? 16 : c.bits;
    EXPECT_EQ(info.width, s.width);
    EXPECT_EQ(info.height, s.height);
    EXPECT_EQ(info.left, 3);
    EXPECT_EQ(info.top, 4);
    EXPECT_EQ(info.colourDepth, outBits);

    imaging::PluginBlock d, b;
    ASSERT_EQ(tga->getPicture(file, d, b), 0);
    const auto desc = d.lock();
    const auto bits = b.lock();
    ASSERT_EQ(desc.size(), outBits == 8 ? 40u + 1024u : 40u);
    EXPECT_EQ(le(&desc[0], 4), 40u);
    EXPECT_EQ(le(&desc[4], 4), std::uint32_t(s.width));
    EXPECT_EQ(le(&desc[8], 4), std::uint32_t(s.height));
    EXPECT_EQ(le(&desc[14], 2), std::uint32_t(outBits));
    const std::size_t row = std::size_t((outBits * s.width + 31) / 32 * 4);
    ASSERT_EQ(bits.size(), row * s.height);
    EXPECT_EQ(le(&desc[20], 4), bits.size());

    const int n = bytesOf(c.bits);
    for (int y = 0; y < s.height; ++y) {
        for (int x = 0; x < s.width; ++x) {
            const std::uint8_t* p = &bits[std::size_t(s.height - 1 - y) * row + std::size_t(x * n)];
            ASSERT_EQ(le(p, n), s.pixels[std::size_t(y * s.width + x)]) << x << "," << y;
        }
    }
    if (c.mapBits != 0) {
        for (int v = 0; v < 256; ++v) {
            const std::uint32_t want =
                v < c.mapFirst ? 0 : expectedColour(s.map[std::size_t(v - c.mapFirst)], c.mapBits);
            ASSERT_EQ(le(&desc[40 + 4 * std::size_t(v)], 4), want) << v;
        }
    } else if (outBits == 8) {
        EXPECT_EQ(le(&desc[40 + 4 * 200], 4), 0xC8C8C8u); // grey ramp
    }
}

INSTANTIATE_TEST_SUITE_P(
    Variants, TgaDecode,
    testing::Values(Case{"rgb24", 2, 24, false, false}, Case{"rgb24top", 2, 24, true, false},
                    Case{"rgb32", 2, 32, false, false}, Case{"rgb32topRtl", 2, 32, true, true},
                    Case{"rgb16", 2, 16, false, false}, Case{"rgb15top", 2, 15, true, false},
                    Case{"rle24", 10, 24, false, false}, Case{"rle32top", 10, 32, true, false},
                    Case{"rle16rtl", 10, 16, false, true}, Case{"map24", 1, 8, false, false, 24},
                    Case{"map16top", 1, 8, true, false, 16, 16},
                    Case{"rleMap32", 9, 8, false, false, 32, 0},
                    Case{"rleMap15top", 9, 8, true, false, 15, 100},
                    Case{"grey", 3, 8, true, false}, Case{"rleGrey", 11, 8, false, false},
                    Case{"rleGreyTopRtl", 11, 8, true, true}),
    [](const testing::TestParamInfo<Case>& i) { return std::string(i.param.name); });

// A TGA 2.0 file: the extension area (attributes type at its end) and the footer after the pixels.
Bytes withExtension(Bytes file, std::uint8_t attributes) {
    const std::size_t at = file.size();
    Bytes extension(495, 0);
    extension[0] = 495 & 0xFF, extension[1] = 495 >> 8;
    extension[494] = attributes;
    file.insert(file.end(), extension.begin(), extension.end());
    putValue(file, std::uint32_t(at), 4);
    putValue(file, 0, 4);
    const char signature[] = "TRUEVISION-XFILE.";
    file.insert(file.end(), signature, signature + sizeof signature);
    return file;
}

// 32-bit colour with 8 alpha bits lies on white, as grey with alpha does; the colours are taken
// as premultiplied where the extension area says so, and as they are where it says the alpha
// holds nothing of use, or where the descriptor gives no alpha bits.
TEST(TgaAlpha, LaysTheColourOnWhite) {
    // 0xAARRGGBB; the bitmap's blue, green, red read back as 0xRRGGBB.
    const std::uint32_t pixels[] = {0x800000FF, 0x000000FF, 0xFF00FF00, 0x40202020};
    const struct {
        const char* name;
        bool alpha;
        int attributes; // -1: no extension area
        std::uint32_t expected[4];
    } cases[] = {
        {"alpha", true, -1, {0x7F7FFF, 0xFFFFFF, 0x00FF00, 0xC7C7C7}},
        {"useful alpha", true, 3, {0x7F7FFF, 0xFFFFFF, 0x00FF00, 0xC7C7C7}},
        {"premultiplied", true, 4, {0x7F7FFF, 0xFFFFFF, 0x00FF00, 0xDFDFDF}},
        {"alpha to be ignored", true, 2, {0x0000FF, 0x0000FF, 0x00FF00, 0x202020}},
        {"no alpha bits", false, -1, {0x0000FF, 0x0000FF, 0x00FF00, 0x202020}},
    };
    auto tga = openTga();
    ASSERT_TRUE(tga);
    for (const auto& c : cases) {
        TgaSpec s;
        s.type = 10;
        s.bits = 32;
        s.width = 4;
        s.height = 1;
        s.alpha = c.alpha;
        s.pixels.assign(std::begin(pixels), std::end(pixels));
        Bytes file = makeTga(s);
        if (c.attributes >= 0)
            file = withExtension(file, std::uint8_t(c.attributes));
        TempFolder dir;
        const std::string path = dir.write("a.tga", file);
        imaging::PluginBlock d, b;
        ASSERT_EQ(tga->getPicture(path, d, b), 0) << c.name;
        const auto bits = b.lock();
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(le(&bits[std::size_t(4 * x)], 3), c.expected[x]) << c.name << " " << x;
    }
}

// Grey with alpha (16-bit types 3 and 11): grey on white, an 8-bit grey picture; alpha the
// descriptor does not count leaves the grey as it is.
TEST(TgaGreyAlpha, LaysTheGreyOnWhite) {
    struct GreyCase {
        const char* name;
        std::uint8_t type;
        bool topDown, rightToLeft, alpha;
    };
    const GreyCase cases[] = {{"plain", 3, false, false, true},
                              {"run-length, top-down, right to left", 11, true, true, true},
                              {"alpha not counted", 11, false, false, false}};
    TempFolder dir;
    auto tga = openTga();
    ASSERT_TRUE(tga);
    for (const GreyCase& c : cases) {
        SCOPED_TRACE(c.name);
        TgaSpec s;
        s.type = c.type;
        s.bits = 16;
        s.topDown = c.topDown;
        s.rightToLeft = c.rightToLeft;
        s.alpha = c.alpha;
        // Grey in the low byte, alpha in the high one; runs of equal pixels across rows.
        for (int i = 0; i < s.width * s.height; ++i)
            s.pixels.push_back(i % 4 == 0 ? 0xFF30u : std::uint32_t(i * 37 % 256) << 8 | (i * 11));
        const std::string file = dir.write("g.tga", makeTga(s));
        PluginPictureInfo info{};
        ASSERT_EQ(tga->getPictureInfo(file, info), 0);
        EXPECT_EQ(info.colourDepth, 8);
        imaging::PluginBlock d, b;
        ASSERT_EQ(tga->getPicture(file, d, b), 0);
        const auto desc = d.lock();
        const auto bits = b.lock();
        ASSERT_EQ(desc.size(), 40u + 1024u);
        EXPECT_EQ(le(&desc[14], 2), 8u);
        const std::size_t row = 8; // 5 pixels, padded to 4 bytes
        for (int y = 0; y < s.height; ++y)
            for (int x = 0; x < s.width; ++x) {
                const std::uint32_t p = s.pixels[std::size_t(y * s.width + x)];
                const unsigned grey = p & 0xFF, a = c.alpha ? p >> 8 : 255;
                const unsigned want = (grey * a + 255 * (255 - a) + 127) / 255;
                EXPECT_EQ(bits[std::size_t(s.height - 1 - y) * row + std::size_t(x)], want)
                    << x << "," << y;
            }
    }
}

// Hostile files: a non-zero result, no handles, and no time spent on sizes the file cannot hold.
TEST(TgaHostile, RefusedWithNonZeroResults) {
    TgaSpec plain;
    plain.width = 4;
    plain.height = 4;
    plain.pixels = pattern(4, 4, 0xFFFFFF);
    const Bytes good = makeTga(plain);
    TgaSpec rle = plain;
    rle.type = 10;
    const Bytes goodRle = makeTga(rle);

    auto header = [](std::uint8_t mapType, std::uint8_t type, int w, int h, int bits) {
        Bytes b(18, 0);
        b.reserve(64); // the short bodies appended below fit (GCC 12 warns falsely on growth)
        b[1] = mapType;
        b[2] = type;
        b[12] = std::uint8_t(w), b[13] = std::uint8_t(w >> 8);
        b[14] = std::uint8_t(h), b[15] = std::uint8_t(h >> 8);
        b[16] = std::uint8_t(bits);
        return b;
    };
    Bytes overrun = header(0, 10, 2, 2, 24);
    overrun.insert(overrun.end(), {0xFF, 1, 2, 3}); // one run of 128 pixels for 4
    Bytes hugeRle = header(0, 10, 65535, 65535, 32);
    hugeRle.resize(4096, 0xFF);
    Bytes mapPastEnd = header(1, 1, 2, 2, 8);
    mapPastEnd[5] = 0xFF, mapPastEnd[6] = 0xFF, mapPastEnd[7] = 24;
    Bytes idPastEnd = good;
    idPastEnd[0] = 255;
    idPastEnd.resize(100);
    Bytes badMapBits = header(1, 1, 2, 2, 8);
    badMapBits[5] = 4, badMapBits[7] = 8;
    badMapBits.resize(18 + 4 + 4, 0);

    const std::vector<std::pair<const char*, Bytes>> cases = {
        {"empty", {}},
        {"short header", Bytes(good.begin(), good.begin() + 10)},
        {"header only", Bytes(good.begin(), good.begin() + 18)},
        {"half the pixels", Bytes(good.begin(), good.begin() + 18 + 24)},
        {"run-length stream cut", Bytes(goodRle.begin(), goodRle.end() - 3)},
        {"run past the last pixel", overrun},
        {"huge plain", header(0, 2, 65535, 65535, 24)},
        {"huge run-length", hugeRle},
        {"mapped without map", header(0, 1, 2, 2, 8)},
        {"map past the end", mapPastEnd},
        {"map entries of 8 bits", badMapBits},
        {"identification past the end", idPastEnd},
        {"unknown type", header(0, 7, 2, 2, 24)},
        {"colour map type 2", header(2, 2, 2, 2, 24)},
        {"no picture", header(0, 0, 2, 2, 24)},
        {"width 0", header(0, 2, 0, 2, 24)},
        {"depth 12", header(0, 2, 2, 2, 12)},
        {"grey 24", header(0, 3, 2, 2, 24)},
    };
    TempFolder dir;
    auto tga = openTga();
    ASSERT_TRUE(tga);
    for (const auto& [name, bytes] : cases) {
        SCOPED_TRACE(name);
        const std::string file = dir.write("h.tga", bytes);
        imaging::PluginBlock d, b;
        const auto start = std::chrono::steady_clock::now();
        EXPECT_NE(tga->getPicture(file, d, b), 0);
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
        EXPECT_FALSE(d);
        EXPECT_FALSE(b);
    }
    PluginPictureInfo info{};
    EXPECT_NE(tga->getPictureInfo(dir.write("e.tga", {}), info), 0);
    EXPECT_NE(tga->getPictureInfo(dir.write("x.tga", header(0, 7, 2, 2, 24)), info), 0);
    EXPECT_NE(tga->getPictureInfo("/nonexistent/file.tga", info), 0);
}

// A file past what is read whole (sparse, so it costs no disk): the information comes from the
// header alone, the picture is refused as too large.
TEST(TgaLargeFile, InfoFromTheHeaderAlone) {
    TgaSpec s;
    s.pixels = pattern(s.width, s.height, 0xFFFFFF);
    TempFolder dir;
    const std::string file = dir.write("big.tga", makeTga(s));
    std::filesystem::resize_file(file, (std::uintmax_t(1) << 30) + 100);
    auto tga = openTga();
    ASSERT_TRUE(tga);
    PluginPictureInfo info{};
    ASSERT_EQ(tga->getPictureInfo(file, info), PLUGIN_OK);
    EXPECT_EQ(info.width, s.width);
    EXPECT_EQ(info.height, s.height);
    imaging::PluginBlock d, b;
    EXPECT_EQ(tga->getPicture(file, d, b), PLUGIN_ERR_NO_MEMORY);
    EXPECT_FALSE(d);
    EXPECT_FALSE(b);
}

// The resident memory of the process in kB: now, or the most it has had since the peak was
// reset.
long residentKb(const char* field) {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind(field, 0) == 0)
            return std::stol(line.substr(std::strlen(field)));
    return -1;
}

// A picture padded to most of what a plug-in reads (sparse, so it costs no disk): the file's
// holes are not read into memory.
TEST(TgaLargeFile, ASparseFileCostsWhatItHolds) {
    TgaSpec s;
    s.pixels = pattern(s.width, s.height, 0xFFFFFF);
    TempFolder dir;
    const std::string file = dir.write("padded.tga", makeTga(s));
    std::filesystem::resize_file(file, std::uintmax_t(900) << 20);
    auto tga = openTga();
    ASSERT_TRUE(tga);
    std::ofstream("/proc/self/clear_refs") << "5"; // the peak starts again from now
    const long before = residentKb("VmRSS:");
    imaging::PluginBlock d, b;
    ASSERT_EQ(tga->getPicture(file, d, b), PLUGIN_OK);
    const long peak = residentKb("VmHWM:");
    ASSERT_GT(before, 0);
    EXPECT_LT(peak - before, 100 * 1024) << "kB more at the peak";
    // A page's decode-ahead is told the same.
    PluginPictureInfo info{};
    std::uint64_t cost = 0;
    ASSERT_EQ(tga->getThumbnailCost(file, 16, 16, info, cost), PLUGIN_OK);
    EXPECT_LT(cost, std::uint64_t(1) << 20);
}

TEST(TgaInterface, IdentifiesItselfAndJudgesFiles) {
    auto tga = openTga();
    ASSERT_TRUE(tga);
    char buf[256];
    std::memset(buf, ' ', sizeof buf);
    EXPECT_GT(tga->getPluginInfo(PLUGIN_INFO_INTERFACE, buf, 256), 0);
    EXPECT_STREQ(buf, PLUGIN_INTERFACE_ID);
    EXPECT_GT(tga->getPluginInfo(PLUGIN_INFO_PATTERNS, buf, 256), 0);
    EXPECT_STREQ(buf, "*.tga");
    EXPECT_EQ(tga->getPluginInfo(99, buf, 256), 0);
    char tiny[4];
    EXPECT_EQ(tga->getPluginInfo(PLUGIN_INFO_INTERFACE, tiny, 4), 3); // cut, still terminated
    EXPECT_STREQ(tiny, "LUM");

    TgaSpec s;
    s.pixels = pattern(s.width, s.height, 0xFFFFFF);
    const Bytes file = makeTga(s);
    const std::span<const std::uint8_t> head(file.data(), 18);
    EXPECT_TRUE(tga->isSupported("/x/Photo.TGA", head));
    EXPECT_FALSE(tga->isSupported("/x/photo.bmp", head));
    const Bytes notTga = {'B', 'M', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_FALSE(tga->isSupported("/x/a.tga", notTga));
}

TEST(PluginModule, RefusesFilesThatAreNoPlugins) {
    TempFolder dir;
    EXPECT_FALSE(imaging::PluginModule::open(dir.write("junk.spi", {'n', 'o', 't'})));
    EXPECT_FALSE(imaging::PluginModule::open("/nonexistent/ifTGA.spi"));
    EXPECT_FALSE(imaging::PluginModule::open("ifTGA.spi")); // never searched for by bare name
}

} // namespace
