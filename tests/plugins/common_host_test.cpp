// The new plug-ins as the program reaches them: thumbnails from what the files hold with the
// whole picture's header beside them, header-only loads from the picture information, and the
// decode-ahead's workers on thread-safe plug-ins only.
#include "core/App.h"
#include "folders/ImageFormats.h"
#include "folders/WorkFiles.h"
#include "imaging/Load.h"
#include "plugins/common_tools.h"
#include "support/TempFolder.h"
#include "thumbs/DecodeAhead.h"
#include "ui/TestToolkit.h"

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

TEST_F(HostFixture, WorkersTakeThreadSafePluginsOnly) {
    imaging::PluginCache& plugins = app_->imaging.Loader.Plugins;
    const std::vector<std::string>& folders = app_->folders.Work.pluginFolders;
    for (const char* name : {"ifheif.spi", "ifwebp.spi", "ifjxl.spi", "ifraw.spi"}) {
        const imaging::PluginModule* p = plugins.find(folders, name);
        ASSERT_NE(p, nullptr) << name;
        EXPECT_TRUE(p->threadSafe()) << name;
        EXPECT_TRUE(p->makesThumbnails()) << name;
    }
    for (const char* name : {"ifTGA.spi", "ifTIFF6.spi", "ifWMF.spi"}) {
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
