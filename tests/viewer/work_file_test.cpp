// The image window's work file (the picture on 256-colour screens, the clipboard outside the NT
// family) on a full or write-protected disk: the handler asks, a retry writes the file.
#include "ViewerFixture.h"
#include "core/ErrorHandler.h"
#include "imaging/Palettes.h"
#include "support/SmallDisk.h"
#include "viewer/Bitmaps.h"
#include "viewer/ViewCommands.h"

namespace viewer_test {
namespace {

using testsupport::SmallDisk;

class WorkFileTest : public ViewerTest {
protected:
    void SetUp() override {
        if (!disk.mounted())
            GTEST_SKIP() << "needs permission to mount a tmpfs";
        app.folders.OnFileError = [this](const platform::PlatformError& e) {
            return HANDLEERROR(app, e);
        };
        app.folders.Work.workOut = disk.folder() + "WK@OT_F1.BMP";
        writeBmp("a.bmp", 40, 30);
    }
    // The disk refuses until the question comes up; the answer then decides.
    void protectUntilAsked(ui::Answer answer) {
        ASSERT_TRUE(disk.writeProtect(true));
        t.desk.onMessageBox = [this](const ui::DialogRecord&) { disk.writeProtect(false); };
        t.desk.queueAnswer(answer);
    }
    std::vector<std::string> titles() const {
        std::vector<std::string> out;
        for (const ui::DialogRecord& r : t.desk.shown())
            if (r.kind == ui::DialogKind::MessageBox)
                out.push_back(r.title);
        return out;
    }

    SmallDisk disk;
};

TEST_F(WorkFileTest, ThePictureOnA256ColourScreen) {
    app.core.ScreenDepth = 8;
    for (int slot = 0; slot <= 6; ++slot)
        imaging::PALCREATE(app, slot);
    protectUntilAsked(ui::Answer::Retry);
    open("a.bmp");
    EXPECT_EQ(titles(), std::vector<std::string>{"書き込み禁止"});
    EXPECT_TRUE(std::filesystem::exists(app.folders.Work.workOut));
    EXPECT_NE(app.core.Bitmap[viewer::BmpImagePicture], 0);
}

TEST_F(WorkFileTest, TheClipboardOutsideTheNtFamily) {
    open("a.bmp");
    app.core.PlatformId = 1;
    protectUntilAsked(ui::Answer::Retry);
    CLIPCOPY(app, 5, WinImage);
    EXPECT_EQ(titles(), std::vector<std::string>{"書き込み禁止"});
    EXPECT_TRUE(std::filesystem::exists(app.folders.Work.workOut));

    std::filesystem::remove(app.folders.Work.workOut);
    protectUntilAsked(ui::Answer::Cancel);
    CLIPCOPY(app, 5, WinImage);
    EXPECT_EQ(titles().size(), 2u);
    EXPECT_FALSE(std::filesystem::exists(app.folders.Work.workOut));
}

} // namespace
} // namespace viewer_test
