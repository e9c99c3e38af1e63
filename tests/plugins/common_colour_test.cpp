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

bool encode(const Encoding& e, const std::string& in, const std::string& out) {
    std::string command = e.command;
    command.replace(command.find("IN"), 2, "'" + in + "'");
    command.replace(command.find("OUT"), 3, "'" + out + "'");
    return run(command);
}

// sRGB's level of a linear light between 0 and 1.
int srgbLevel(double linear) {
    const double v =
        linear <= 0.0031308 ? 12.92 * linear : 1.055 * std::pow(linear, 1 / 2.4) - 0.055;
    return int(std::lround(255 * v));
}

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
            const std::string out = dir.folder() + space + "." + e.extension;
            ASSERT_TRUE(encode(e, tagged, out));
            const Plugin plugin(e.plugin);
            ASSERT_TRUE(plugin.loaded());
            const Decoded d = plugin.decodeFile(out);
            ASSERT_EQ(d.result, PLUGIN_OK);
            EXPECT_GE(shareWithin3Percent(d, source), 0.98);
        }
    }
}

// A grey picture with a grey profile of gamma 1 (icc-profiles-free's) comes out with its levels
// turned into sRGB's, in every format whose files carry one; lossy JPEG XL is handed over in sRGB
// by libjxl itself and must not be converted again.
TEST(ColourProfiles, GreyPicturesThroughTheirGreyProfile) {
    const std::string linearGrey = "/usr/share/color/icc/Gray.icc";
    if (!std::filesystem::exists(linearGrey))
        GTEST_SKIP() << "no icc-profiles-free profiles";
    const Encoding encodings[] = {
        {"ifTIFF6.spi", "tif", "convert IN OUT"},
        {"ifpsd.spi", "psd", "convert IN OUT"},
        {"ifjxl.spi", "jxl", "cjxl IN OUT -d 0 -e 1 --quiet"},
        {"ifjxl.spi", "jxl", "cjxl IN OUT -d 0.5 -e 3 --quiet"},
        {"ifheif.spi", "avif", "avifenc --yuv 400 -s 9 --min 0 --max 4 IN OUT"},
        {"ifheif.spi", "heic", "heif-enc -q 95 IN -o OUT"},
    };
    const int levels[] = {16, 128, 240};
    testsupport::TempFolder dir("colour");
    const std::string png = dir.folder() + "grey.png";
    ASSERT_TRUE(run("convert -size 8x8 xc:'gray(16)' xc:'gray(128)' xc:'gray(240)' +append "
                    "-colorspace Gray -profile '" +
                    linearGrey + "' -define png:color-type=0 -depth 8 '" + png + "'"));
    for (const Encoding& e : encodings) {
        SCOPED_TRACE(e.command);
        const std::string out = dir.folder() + "grey." + e.extension;
        ASSERT_TRUE(encode(e, png, out));
        const Plugin plugin(e.plugin);
        const Decoded d = plugin.decodeFile(out);
        ASSERT_EQ(d.result, PLUGIN_OK);
        for (int i = 0; i < 3; ++i) {
            const auto want = std::uint32_t(srgbLevel(levels[i] / 255.0)) * 0x010101;
            EXPECT_TRUE(plugintest::near(d.pixel(8 * i + 4, 4), want, 3))
                << levels[i] << ": " << std::hex << d.pixel(8 * i + 4, 4);
        }
    }
}

// A TIFF of one row of 8-bit samples, written by libtiff: an extra sample of the kind `alpha`
// (none for EXTRASAMPLE_UNSPECIFIED), an embedded profile if one is given.
void writeTiffRow(const std::string& path, std::uint16_t photometric, int width, int samples,
                  std::uint16_t alpha, std::vector<std::uint8_t> row,
                  const std::vector<std::uint8_t>& icc = {}) {
    TIFF* t = TIFFOpen(path.c_str(), "w");
    ASSERT_NE(t, nullptr);
    TIFFSetField(t, TIFFTAG_IMAGEWIDTH, width);
    TIFFSetField(t, TIFFTAG_IMAGELENGTH, 1);
    TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, samples);
    TIFFSetField(t, TIFFTAG_PHOTOMETRIC, photometric);
    TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    if (alpha != EXTRASAMPLE_UNSPECIFIED)
        TIFFSetField(t, TIFFTAG_EXTRASAMPLES, 1, &alpha);
    if (!icc.empty())
        TIFFSetField(t, TIFFTAG_ICCPROFILE, std::uint32_t(icc.size()), icc.data());
    EXPECT_EQ(TIFFWriteScanline(t, row.data(), 0, 0), 1);
    TIFFClose(t);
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
    const Plugin tiff("ifTIFF6.spi");
    const std::string path = dir.folder() + "lab.tif";
    // Without alpha, then with an unassociated alpha of 255, 0 and 128: laid on white.
    for (const int alpha : {-1, 255, 0, 128}) {
        SCOPED_TRACE(alpha);
        std::vector<std::uint8_t> row;
        for (const auto& c : colours) {
            row.push_back(std::uint8_t(std::lround(c.l * 2.55)));
            row.push_back(std::uint8_t(std::int8_t(std::lround(c.a))));
            row.push_back(std::uint8_t(std::int8_t(std::lround(c.b))));
            if (alpha >= 0)
                row.push_back(std::uint8_t(alpha));
        }
        writeTiffRow(path, PHOTOMETRIC_CIELAB, 4, alpha >= 0 ? 4 : 3,
                     alpha >= 0 ? EXTRASAMPLE_UNASSALPHA : EXTRASAMPLE_UNSPECIFIED, row);
        const Decoded d = tiff.decodeFile(path);
        ASSERT_EQ(d.result, PLUGIN_OK);
        const unsigned a = alpha >= 0 ? unsigned(alpha) : 255;
        for (int i = 0; i < 4; ++i) {
            std::uint32_t want = 0;
            for (int shift = 0; shift < 24; shift += 8)
                want |= ((colours[i].rgb >> shift & 255) * a + 255 * (255 - a) + 127) / 255
                        << shift;
            EXPECT_TRUE(plugintest::near(d.pixel(i, 0), want, 5)) // 8-bit L*a*b* steps
                << i << ": " << std::hex << d.pixel(i, 0);
        }
    }
}

// A CMYK TIFF with a CMYK profile: through the profile, as ImageMagick converts it, rather than
// by the naive ink formula that serves a file without one.
TEST(ColourProfiles, CmykTiffThroughItsProfile) {
    const std::string cmyk = "/usr/share/color/icc/ghostscript/default_cmyk.icc";
    if (!std::filesystem::exists(cmyk) || !std::filesystem::exists(Colord + "sRGB.icc"))
        GTEST_SKIP() << "no CMYK profile";
    testsupport::TempFolder dir("colour");
    const std::string path = dir.folder() + "cmyk.tif";
    const std::vector<std::uint8_t> ink = {20, 180, 200, 30}; // little cyan, much magenta
    writeTiffRow(path, PHOTOMETRIC_SEPARATED, 1, 4, EXTRASAMPLE_UNSPECIFIED, ink, readBytes(cmyk));
    ASSERT_TRUE(run("convert '" + path + "' -profile '" + Colord + "sRGB.icc' -depth 8 '" +
                    dir.folder() + "want.ppm'"));
    const std::vector<std::uint8_t> want = readBytes(dir.folder() + "want.ppm");
    ASSERT_GE(want.size(), 3u);
    const std::uint8_t* rgb = want.data() + want.size() - 3;
    const Plugin tiff("ifTIFF6.spi");
    const Decoded d = tiff.decodeFile(path);
    ASSERT_EQ(d.result, PLUGIN_OK);
    EXPECT_TRUE(
        plugintest::near(d.pixel(0, 0), std::uint32_t(rgb[0] << 16 | rgb[1] << 8 | rgb[2]), 7))
        << std::hex << d.pixel(0, 0);
    writeTiffRow(path, PHOTOMETRIC_SEPARATED, 1, 4, EXTRASAMPLE_UNSPECIFIED, ink);
    const Decoded naive = tiff.decodeFile(path);
    ASSERT_EQ(naive.result, PLUGIN_OK);
    EXPECT_NE(naive.pixel(0, 0), d.pixel(0, 0));
}

} // namespace
} // namespace plugintest
