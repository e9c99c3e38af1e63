// The plug-ins as the program reaches them: LOADBYNAME picks the plug-in file by extension from
// the program folder and imports its picture into slot 0 and the pixel buffer.
#include "core/App.h"
#include "folders/WorkFiles.h"
#include "imaging/Load.h"
#include "plugins/common_encoders.h"
#include "plugins/common_harness.h"
#include "ui/TestToolkit.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <gtest/gtest.h>
#include <memory>

namespace plugintest {
namespace {

// Builds tiny picture files byte by byte, writes each to a temporary folder and loads it through
// LOADBYNAME, then compares slot 0's header, pixels and colour table with what the named plug-in
// returns for the same bytes decoded directly. That direct decode is the reference, so the test
// checks that the extension leads to the plug-in's output and that it arrives unchanged, not that
// the colours are right. One App serves all the files, each load replacing the picture before it.
Bytes tinyTiff() {
    // 2 x 1 grey, uncompressed, one strip at offset 8.
    Bytes f = {'I', 'I', 42, 0};
    // The directory starts at 10, after 8 header bytes and the 2 pixel bytes.
    putLe32(f, 10);
    f.insert(f.end(), {0x10, 0xF0});
    const std::uint16_t tags[][3] = {{256, 3, 2}, {257, 3, 1}, {258, 3, 8}, {259, 3, 1},
                                     {262, 3, 1}, {273, 4, 8}, {277, 3, 1}, {279, 4, 2}};
    putLe16(f, 8);
    for (const auto& t : tags) {
        putLe16(f, t[0]);
        putLe16(f, t[1]);
        putLe32(f, 1);
        // A SHORT (type 3) takes the first half of the four-byte value field, so two zero bytes
        // must follow it; a LONG (type 4) fills the field.
        t[1] == 3 ? (putLe16(f, t[2]), putLe16(f, 0)) : putLe32(f, t[2]);
    }
    putLe32(f, 0);
    return f;
}

Bytes tinySun() {
    Bytes f;
    for (const std::uint32_t v : {0x59A66A95u, 1u, 1u, 24u, 4u, 1u, 0u, 0u})
        putBe32(f, v);
    // One 24-bit pixel plus a pad byte, as rows end on 16-bit boundaries: hence the data length 4
    // in the header.
    f.insert(f.end(), {1, 2, 3, 0});
    return f;
}

Bytes tinyPcx() {
    Bytes f = {0x0A, 5, 0, 8};
    // The window's corners are inclusive: 0,0 to 1,0 makes 2 x 1 pixels.
    for (const int v : {0, 0, 1, 0, 72, 72})
        putLe16(f, std::uint32_t(v));
    // The plane count belongs at offset 65 and the bytes per line at 66; the pixels follow the
    // 128-byte header, one row of three 2-byte planes.
    f.resize(65, 0);
    f.push_back(3);
    putLe16(f, 2);
    f.resize(128, 0);
    f.insert(f.end(), {1, 2, 3, 4, 5, 6});
    return f;
}

struct ByName {
    const char* file;
    const char* plugin;
    Bytes bytes;
};

TEST(PluginsThroughLoadByName, SlotZeroHoldsWhatThePluginDelivers) {
    ui::TestToolkit t;
    auto app = std::make_unique<App>(t.tk);
    const std::string images = testing::TempDir() + "plugins_by_name/";
    std::filesystem::create_directories(images);
    initFolderPaths(app->folders, LUMICADE_PROGRAM_DIR, images);
    const std::vector<ByName> files = {
        {"a.ppm", "ifpnm.spi", bytesOf("P6 1 2 255\n\x01\x02\x03\x04\x05\x06")},
        {"b.PGM", "ifpnm.spi", bytesOf("P2 3 1 9 0 4 9\n")},
        {"c.tif", "ifTIFF6.spi", tinyTiff()},
        {"d.nsk", "ifTIFF6.spi", tinyTiff()},
        {"e.ras", "ifSunRAS.spi", tinySun()},
        {"f.pcx", "ifpcx.spi", tinyPcx()},
        {"g.xpm@", "ifxpm.spi",
         bytesOf("/* XPM */ {\"2 1 2 1\", \"a c red\", \"b c #0000FF\", \"ab\"};")},
    };
    for (const ByName& f : files) {
        SCOPED_TRACE(f.file);
        const std::string path = images + f.file;
        FILE* out = std::fopen(path.c_str(), "wb");
        ASSERT_NE(out, nullptr);
        std::fwrite(f.bytes.data(), 1, f.bytes.size(), out);
        // Closing flushes the bytes to disk before LOADBYNAME opens the file.
        std::fclose(out);
        const Decoded expected = Plugin(f.plugin).decode(f.bytes);
        ASSERT_EQ(expected.result, PLUGIN_OK);
        app->imaging.Load.SourceFileName = path;
        app->imaging.Load.LoadPurpose = 1;
        imaging::LOADBYNAME(*app);
        ASSERT_EQ(app->imaging.Load.LoadFailed, 0);
        const auto& header = app->imaging.Slots.Description[0].bmiHeader;
        EXPECT_EQ(header.biWidth, expected.width);
        EXPECT_EQ(header.biHeight, expected.height);
        EXPECT_EQ(header.biBitCount, expected.bitCount);
        // Must stop the test on a mismatch, as the memcmp below relies on this length.
        ASSERT_EQ(header.biSizeImage, expected.bits.size());
        EXPECT_EQ(std::memcmp(app->imaging.Slots.PixelBuf.data(), expected.bits.data(),
                              expected.bits.size()),
                  0);
        // The colour table follows the 40-byte header; deeper pictures are compared by pixels
        // alone.
        if (expected.bitCount <= 8) {
            EXPECT_EQ(std::memcmp(app->imaging.Slots.Description[0].bmiColors,
                                  expected.description.data() + 40,
                                  expected.description.size() - 40),
                      0);
        }
    }
    std::filesystem::remove_all(images);
}

} // namespace
} // namespace plugintest
