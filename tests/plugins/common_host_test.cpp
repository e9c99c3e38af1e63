// The new plug-ins as the program reaches them: thumbnails from what the files hold with the
// whole picture's header beside them, header-only loads from the picture information, and the
// decode-ahead's workers on thread-safe plug-ins only.
#include "core/App.h"
#include "folders/ImageFormats.h"
#include "folders/WorkFiles.h"
#include "imaging/Load.h"
#include "imaging/ThumbDecode.h"
#include "plugins/common_tools.h"
#include "support/TempFolder.h"
#include "thumbs/DecodeAhead.h"
#include "ui/TestToolkit.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <memory>

namespace plugintest {
namespace {

class HostFixture : public testing::Test {
protected:
    void SetUp() override {
        app_ = std::make_unique<App>(t_.tk);
        initFolderPaths(app_->folders, LUMICADE_PROGRAM_DIR, dir_.folder());
        const std::string png = writePng(dir_.folder(), "q", quadrants(64, 48));
        heic_ = dir_.folder() + "photo.heic";
        ASSERT_TRUE(run("heif-enc -q 80 -t 32 -o '" + heic_ + "' '" + png + "'"));
    }
    // Loads the file as entry 0 of the image list, for a thumbnail of at least w x h.
    void loadThumbnail(const std::string& path, int w, int h) {
        ImageEntry e;
        e.folder = dir_.folder();
        e.fileName = path.substr(dir_.folder().size());
        e.format = std::uint8_t(CLASSIFY(".heic"));
        app_->folders.ImageList.assign(1, e);
        app_->folders.ImageCount = 1;
        imaging::LoadGlobals& load = app_->imaging.Load;
        load.SourceFileName = path;
        load.LoadPurpose = 0;
        load.CurrentEntry = 0;
        app_->imaging.Loader.ThumbMinWidth = w;
        app_->imaging.Loader.ThumbMinHeight = h;
        imaging::LOADBYREC(*app_);
    }
    const platform::BitmapInfoHeader& slot0() const {
        return app_->imaging.Slots.Description[0].bmiHeader;
    }

    ui::TestToolkit t_;
    testsupport::TempFolder dir_{"host"};
    std::unique_ptr<App> app_;
    std::string heic_;
};

TEST_F(HostFixture, AThumbnailComesFromTheFileWithTheWholePicturesHeader) {
    loadThumbnail(heic_, 20, 15);
    ASSERT_EQ(app_->imaging.Load.LoadFailed, 0);
    EXPECT_EQ(slot0().biWidth, 32); // the file's thumbnail picture
    EXPECT_EQ(slot0().biHeight, 24);
    const auto& file = app_->imaging.Loader.ThumbFileHeader;
    ASSERT_TRUE(file.has_value());
    EXPECT_EQ(file->biWidth, 64); // what the information list and window show
    EXPECT_EQ(file->biHeight, 48);
    EXPECT_EQ(file->biBitCount, 24);

    // The image window loads the picture itself.
    app_->imaging.Load.LoadPurpose = 1;
    imaging::LOADBYNAME(*app_);
    ASSERT_EQ(app_->imaging.Load.LoadFailed, 0);
    EXPECT_EQ(slot0().biWidth, 64);
    EXPECT_EQ(slot0().biHeight, 48);
}

TEST_F(HostFixture, HeaderOnlyLoadsTakeThePictureInformationWithoutDecoding) {
    // A WebP cut off after its header: the information still reads, the picture does not.
    const std::string png = writePng(dir_.folder(), "g", gradient(64, 48));
    const std::string whole = dir_.folder() + "g.webp";
    ASSERT_TRUE(run("cwebp -lossless '" + png + "' -o '" + whole + "'"));
    std::vector<std::uint8_t> bytes = readBytes(whole);
    bytes.resize(40);
    const std::string cut = dir_.folder() + "cut.webp";
    std::FILE* f = std::fopen(cut.c_str(), "wb");
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
    imaging::LoadGlobals& load = app_->imaging.Load;
    load.SourceFileName = cut;
    load.LoadPurpose = 3;
    imaging::LOADBYNAME(*app_);
    EXPECT_EQ(load.LoadFailed, 0);
    EXPECT_EQ(slot0().biWidth, 64);
    EXPECT_EQ(slot0().biHeight, 48);
    EXPECT_EQ(slot0().biBitCount, 24);
    load.LoadPurpose = 1;
    imaging::LOADBYNAME(*app_);
    EXPECT_EQ(load.LoadFailed, 1);
}

// A plug-in decode is admitted at what the plug-in says it holds: a lossy WebP still little more
// than its file (the decoder scales it as it goes), a lossless one its whole picture at four bytes
// a pixel, a format that does not say twice the whole 24-bit picture.
TEST_F(HostFixture, PluginDecodesAreAdmittedAtWhatThePluginHolds) {
    const std::string png = writePng(dir_.folder(), "g", gradient(640, 480));
    const std::string lossy = dir_.folder() + "lossy.webp";
    const std::string lossless = dir_.folder() + "lossless.webp";
    const std::string pnm = dir_.folder() + "g.ppm";
    ASSERT_TRUE(run("cwebp -q 80 '" + png + "' -o '" + lossy + "'"));
    ASSERT_TRUE(run("cwebp -lossless '" + png + "' -o '" + lossless + "'"));
    ASSERT_TRUE(run("convert '" + png + "' '" + pnm + "'"));
    constexpr std::size_t Whole = 640 * 480 * 3;
    const struct {
        const char* plugin;
        const std::string& path;
        std::size_t least, most;
    } cases[] = {
        {"ifwebp.spi", lossy, 1, Whole / 4},
        {"ifwebp.spi", lossless, 4 * 640 * 480, 5 * 640 * 480},
        {"ifpnm.spi", pnm, 2 * Whole, 3 * Whole + Whole / 2},
    };
    imaging::PluginCache& plugins = app_->imaging.Loader.Plugins;
    for (const auto& c : cases) {
        const imaging::PluginModule* p = plugins.find(app_->folders.Work.pluginFolders, c.plugin);
        ASSERT_NE(p, nullptr) << c.plugin;
        std::size_t asked = 0;
        const imaging::ThumbPicture t =
            imaging::pluginThumbnail(*p, c.path, 80, 70, [&](std::size_t bytes) {
                asked = bytes;
                return true;
            });
        ASSERT_EQ(t.status, 0u) << c.path;
        EXPECT_EQ(t.fileHeader.biWidth, 640) << c.path;
        const std::size_t file = std::filesystem::file_size(c.path);
        EXPECT_GE(asked, file + c.least) << c.path;
        EXPECT_LE(asked, file + c.most) << c.path;
    }
}

// Bytes after what a picture can need (a file padded densely) are neither read nor counted: the
// padded file gives the same picture and the same admission as the file alone.
TEST_F(HostFixture, ADenseTailBeyondThePictureIsNeitherReadNorCounted) {
    const std::string png = writePng(dir_.folder(), "t", gradient(64, 48));
    const std::string webp = dir_.folder() + "t.webp";
    ASSERT_TRUE(run("cwebp -q 80 '" + png + "' -o '" + webp + "'"));
    // A Sun raster of 8-bit grey rows whose every byte is 0x80, each written as its own escape:
    // run-length data as long as a picture's can be.
    std::vector<std::uint8_t> sun;
    for (const std::uint32_t v : {0x59A66A95u, 16u, 8u, 8u, 256u, 2u, 0u, 0u})
        for (int shift = 24; shift >= 0; shift -= 8)
            sun.push_back(std::uint8_t(v >> shift));
    for (int i = 0; i < 16 * 8; ++i)
        sun.insert(sun.end(), {0x80, 0});
    const std::string ras = dir_.folder() + "t.ras";
    std::ofstream(ras, std::ios::binary)
        .write(reinterpret_cast<const char*>(sun.data()), std::streamsize(sun.size()));
    const struct {
        const char* plugin;
        std::string path;
    } cases[] = {{"ifwebp.spi", webp}, {"ifSunRAS.spi", ras}};
    imaging::PluginCache& plugins = app_->imaging.Loader.Plugins;
    for (const auto& c : cases) {
        const imaging::PluginModule* p = plugins.find(app_->folders.Work.pluginFolders, c.plugin);
        ASSERT_NE(p, nullptr) << c.plugin;
        const auto thumbnail = [&](const std::string& path, std::size_t& asked) {
            return imaging::pluginThumbnail(*p, path, 8, 8, [&](std::size_t bytes) {
                asked = bytes;
                return true;
            });
        };
        std::size_t plainAsked = 0, paddedAsked = 0;
        const imaging::ThumbPicture plain = thumbnail(c.path, plainAsked);
        const std::string padded = c.path + ".padded" + c.path.substr(c.path.rfind('.'));
        std::filesystem::copy_file(c.path, padded);
        std::ofstream(padded, std::ios::binary | std::ios::app) << std::string(4 << 20, '\xA5');
        const imaging::ThumbPicture fromPadded = thumbnail(padded, paddedAsked);
        ASSERT_EQ(plain.status, 0u) << c.plugin;
        ASSERT_EQ(fromPadded.status, 0u) << c.plugin;
        EXPECT_TRUE(fromPadded.pixels == plain.pixels) << c.plugin;
        EXPECT_LE(paddedAsked, plainAsked + 1) << c.plugin; // a RIFF's pad byte at most
    }
}

TEST_F(HostFixture, WorkersTakeThreadSafePluginsOnly) {
    imaging::PluginCache& plugins = app_->imaging.Loader.Plugins;
    const std::vector<std::string>& folders = app_->folders.Work.pluginFolders;
    for (const char* name : {"ifheif.spi", "ifwebp.spi", "ifjxl.spi", "ifraw.spi", "ifWMF.spi"}) {
        const imaging::PluginModule* p = plugins.find(folders, name);
        ASSERT_NE(p, nullptr) << name;
        EXPECT_TRUE(p->threadSafe()) << name;
        EXPECT_TRUE(p->makesThumbnails()) << name;
    }
    for (const char* name : {"ifTGA.spi", "ifTIFF6.spi"}) {
        const imaging::PluginModule* p = plugins.find(folders, name);
        ASSERT_NE(p, nullptr) << name;
        EXPECT_FALSE(p->threadSafe()) << name;
    }

    thumbs::DecodeAhead ahead(app_->imaging.Loader.ImageLibrary, thumbs::ThumbCache(), 2);
    std::vector<thumbs::DecodeJob> jobs;
    for (int i = 0; i < 8; ++i) {
        const std::string copy = dir_.folder() + "p" + std::to_string(i) + ".heic";
        std::filesystem::copy_file(heic_, copy);
        jobs.push_back({copy, 24, 16, 12, plugins.find(folders, "ifheif.spi")});
    }
    ahead.plan(jobs);
    for (const thumbs::DecodeJob& job : jobs) {
        const thumbs::DecodeResult r = ahead.take(job);
        ASSERT_EQ(r.picture.status, 0u) << job.path;
        EXPECT_TRUE(r.picture.reduced);
        EXPECT_EQ(r.picture.fileHeader.biWidth, 64);
        EXPECT_EQ(r.picture.fileHeader.biHeight, 48);
    }
}

} // namespace
} // namespace plugintest
