// Every plug-in of today's formats gives pictures with an embedded profile in sRGB: a picture
// converted with ImageMagick into a wide-gamut profile comes back close to its sRGB source.
#include "plugins/common_harness.h"
#include "plugins/common_tools.h"
#include "support/TempFolder.h"

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <tiffio.h>

namespace plugintest {
namespace {

const std::string Colord = "/usr/share/color/icc/colord/";

// Hue across, saturated at the top, pale at the bottom: colours inside sRGB.
Source vivid(int width, int height) {
    Source s{width, height, {}};
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const double h = 6.0 * x / width, f = h - int(h), pale = double(y) / height;
            const double rgb[6][3] = {{1, f, 0},     {1 - f, 1, 0}, {0, 1, f},
                                      {0, 1 - f, 1}, {f, 0, 1},     {1, 0, 1 - f}};
            const double* c = rgb[int(h) % 6];
            std::uint32_t v = 0xFF000000;
            for (int i = 0; i < 3; ++i)
                v |= std::uint32_t(40 + 200 * (pale + (1 - pale) * c[i])) << (16 - 8 * i);
            s.argb.push_back(v);
        }
    return s;
}

double shareWithin3Percent(const Decoded& d, const Source& s) {
    int near = 0;
    for (int y = 0; y < s.height; ++y)
        for (int x = 0; x < s.width; ++x)
            near += plugintest::near(d.pixel(x, y), s.argb[std::size_t(y * s.width + x)], 7);
    return double(near) / (s.width * s.height);
}

struct Encoding {
    const char* plugin;
    const char* extension;
    const char* command; // from IN to OUT
};

TEST(ColourProfiles, EveryFormatComesOutInSrgb) {
    if (!std::filesystem::exists(Colord + "ProPhotoRGB.icc"))
        GTEST_SKIP() << "no colord profiles";
    const Encoding encodings[] = {
        {"ifwebp.spi", "webp", "cwebp -quiet -lossless -exact -metadata icc IN -o OUT"},
        {"ifjxl.spi", "jxl", "cjxl IN OUT -d 0 -e 1 --quiet"},
        {"ifjxl.spi", "jxl", "cjxl IN OUT -d 0.5 -e 3 --quiet"},
        {"ifheif.spi", "heic", "heif-enc -q 95 -p chroma=444 IN -o OUT"},
        {"ifheif.spi", "avif", "avifenc -s 9 --min 0 --max 4 IN OUT"},
        {"ifTIFF6.spi", "tif", "convert IN OUT"},
        {"ifpsd.spi", "psd", "convert IN OUT"},
    };
    testsupport::TempFolder dir("colour");
    const Source source = vivid(96, 64);
    const std::string png = writePng(dir.folder(), "source", source);
    for (const char* space : {"AdobeRGB1998", "ProPhotoRGB"}) {
        const std::string tagged = dir.folder() + space + ".png";
        ASSERT_TRUE(run("convert '" + png + "' -profile '" + Colord + "sRGB.icc' -profile '" +
                        Colord + space + ".icc' -depth 8 '" + tagged + "'"));
        for (const Encoding& e : encodings) {
            SCOPED_TRACE(std::string(space) + ": " + e.command);
            std::string command = e.command;
            const std::string out = dir.folder() + space + "." + e.extension;
            command.replace(command.find("IN"), 2, "'" + tagged + "'");
            command.replace(command.find("OUT"), 3, "'" + out + "'");
            ASSERT_TRUE(run(command));
            const Plugin plugin(e.plugin);
            ASSERT_TRUE(plugin.loaded());
            const Decoded d = plugin.decodeFile(out);
            ASSERT_EQ(d.result, PLUGIN_OK);
            EXPECT_GE(shareWithin3Percent(d, source), 0.98);
        }
    }
}

// CIE L*a*b* (D50, by the Bradford transform) of sRGB colours, stored as TIFF's CIELAB does (a*
// and b* signed), come out as those colours.
TEST(ColourProfiles, TiffLabComesOutInSrgb) {
    const struct {
        double l, a, b;
        std::uint32_t rgb;
    } colours[] = {{47.26, 55.37, 44.64, 0xC83C28},
                   {58.31, -45.99, 26.76, 0x28A05A},
                   {38.30, 24.44, -66.18, 0x3C50C8},
                   {53.59, 0, 0, 0x808080}};
    testsupport::TempFolder dir("colour");
    const std::string path = dir.folder() + "lab.tif";
    TIFF* t = TIFFOpen(path.c_str(), "w");
    ASSERT_NE(t, nullptr);
    TIFFSetField(t, TIFFTAG_IMAGEWIDTH, 4);
    TIFFSetField(t, TIFFTAG_IMAGELENGTH, 1);
    TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, 3);
    TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_CIELAB);
    TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    std::uint8_t row[12];
    for (int i = 0; i < 4; ++i) {
        row[3 * i] = std::uint8_t(std::lround(colours[i].l * 2.55));
        row[3 * i + 1] = std::uint8_t(std::int8_t(std::lround(colours[i].a)));
        row[3 * i + 2] = std::uint8_t(std::int8_t(std::lround(colours[i].b)));
    }
    ASSERT_EQ(TIFFWriteScanline(t, row, 0, 0), 1);
    TIFFClose(t);
    const Plugin tiff("ifTIFF6.spi");
    const Decoded d = tiff.decodeFile(path);
    ASSERT_EQ(d.result, PLUGIN_OK);
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE(plugintest::near(d.pixel(i, 0), colours[i].rgb, 5)) // 8-bit L*a*b* steps
            << i << ": " << std::hex << d.pixel(i, 0);
}

} // namespace
} // namespace plugintest
