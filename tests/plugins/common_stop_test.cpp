// Plug-in decodes asked to stop through the image library's stop request, as the thumbnail
// page's decodes are when they are dropped or past their time: they end at their next row,
// strip or stage with the too-costly failure and hand nothing over.
#include "imaging/PluginHost.h"
#include "imglib/ImgLib.h"
#include "plugins/common_tools.h"
#include "plugins/tga_files.h"
#include "support/TempFolder.h"

#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <tiffio.h>
#include <vector>

namespace plugintest {
namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr int W = 8, H = 128; // tall enough for the plug-ins that report every 64 rows

void writeFile(const std::string& path, const Bytes& bytes) {
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

std::string pnm(const std::string& folder) {
    const std::string head = "P6\n" + std::to_string(W) + " " + std::to_string(H) + "\n255\n";
    Bytes bytes(head.begin(), head.end());
    bytes.resize(bytes.size() + std::size_t(W * H * 3), 0x80);
    writeFile(folder + "a.ppm", bytes);
    return folder + "a.ppm";
}

std::string tga(const std::string& folder) {
    tgatest::TgaSpec s;
    s.width = W;
    s.height = H;
    s.pixels.assign(std::size_t(W * H), 0x336699);
    writeFile(folder + "a.tga", tgatest::makeTga(s));
    return folder + "a.tga";
}

// Strips of 16 rows, each read on its own.
std::string tiff(const std::string& folder) {
    const std::string path = folder + "a.tif";
    TIFF* t = TIFFOpen(path.c_str(), "w");
    if (t == nullptr)
        return path;
    TIFFSetField(t, TIFFTAG_IMAGEWIDTH, W);
    TIFFSetField(t, TIFFTAG_IMAGELENGTH, H);
    TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, 3);
    TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, 16);
    Bytes row(std::size_t(W * 3), 0x40);
    for (int y = 0; y < H; ++y)
        TIFFWriteScanline(t, row.data(), std::uint32_t(y), 0);
    TIFFClose(t);
    return path;
}

// Decoded by libheif in one call: stopped at the stage after it.
std::string heic(const std::string& folder) {
    const std::string png = writePng(folder, "h", quadrants(W, H));
    const std::string path = folder + "a.heic";
    run("heif-enc -q 80 -o '" + path + "' '" + png + "'");
    return path;
}

// libjxl's events: stopped at the first.
std::string jxl(const std::string& folder) {
    const std::string png = writePng(folder, "j", quadrants(W, H));
    const std::string path = folder + "a.jxl";
    run("cjxl '" + png + "' '" + path + "' -d 0 -e 1 --quiet");
    return path;
}

struct StopCase {
    const char* plugin;
    std::string (*write)(const std::string& folder);
};

const StopCase Cases[] = {
    {"ifpnm.spi", pnm},   {"ifTGA.spi", tga}, {"ifTIFF6.spi", tiff},
    {"ifheif.spi", heic}, {"ifjxl.spi", jxl},
};

// Both entry points, asked to stop from the decode's first progress report or never.
TEST(PluginStop, ADecodeAskedToStopEndsWithoutAPicture) {
    const testsupport::TempFolder dir("stop");
    for (const StopCase& c : Cases) {
        const auto module =
            imaging::PluginModule::open(std::string(LUMICADE_PROGRAM_DIR) + c.plugin);
        ASSERT_TRUE(module) << c.plugin;
        const std::string path = c.write(dir.folder());
        const std::function<std::int32_t(imaging::PluginBlock&, imaging::PluginBlock&)> calls[] = {
            [&](imaging::PluginBlock& d, imaging::PluginBlock& b) {
                return module->getPicture(path, d, b);
            },
            [&](imaging::PluginBlock& d, imaging::PluginBlock& b) {
                PluginPictureInfo info{};
                return module->getThumbnail(path, W, H, info, d, b);
            },
        };
        for (const auto& call : calls) {
            for (const bool stop : {true, false}) {
                const imglib::StopWhen when([stop] { return stop; });
                imaging::PluginBlock d, b;
                const std::int32_t result = call(d, b);
                EXPECT_EQ(result, stop ? PLUGIN_ERR_NO_MEMORY : PLUGIN_OK) << c.plugin << stop;
                EXPECT_EQ(when.stopped(), stop) << c.plugin;
                EXPECT_EQ(bool(d) && bool(b), !stop) << c.plugin;
            }
        }
    }
}

} // namespace
} // namespace plugintest
