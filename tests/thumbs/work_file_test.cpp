// The page's work file on a disk that is full or write-protected: the error handler asks, a
// retry once the disk is fixed draws the page through the file, a cancel draws it without.
#include "ThumbFixture.h"
#include "core/ErrorHandler.h"
#include "support/SmallDisk.h"

namespace thumbstest {
namespace {

using testsupport::SmallDisk;

enum class Fault { Full, WriteProtected };

struct Case {
    Fault fault;
    const char* title;
};
constexpr Case kCases[] = {{Fault::Full, "容量不足"}, {Fault::WriteProtected, "書き込み禁止"}};

class WorkFileTest : public ThumbFixture {
protected:
    void SetUp() override {
        // The disk is a mounted tmpfs, which needs rights that not every machine grants, so the
        // tests skip there instead of failing.
        if (!disk.mounted())
            GTEST_SKIP() << "needs permission to mount a tmpfs";
        for (int i = 0; i < 3; ++i)
            writeBitmap(std::string(1, char('a' + i)) + ".bmp", 0x0000FF);
        app.folders.OnFileError = [this](const platform::PlatformError& e) {
            return HANDLEERROR(app, e);
        };
        // Only the work file goes to the small disk. The pictures lie elsewhere, so a fault hits
        // the writing of the page and not the reading of the images.
        app.folders.Work.workOut = disk.folder() + "WK@OT_F1.BMP";
    }
    void breakDisk(Fault f) {
        if (f == Fault::WriteProtected) {
            ASSERT_TRUE(disk.writeProtect(true));
            return;
        }
        std::ofstream filler(disk.folder() + "filler", std::ios::binary);
        const std::string chunk(65536, 'x');
        // Each chunk is flushed at once so that a full disk shows up as a stream error, which ends
        // the loop at the next write.
        while (filler.write(chunk.data(), std::streamsize(chunk.size())))
            filler.flush();
    }
    void mendDisk(Fault f) {
        if (f == Fault::WriteProtected)
            disk.writeProtect(false);
        else
            fs::remove(disk.folder() + "filler");
    }
    // Returns the titles in the order shown. Comparing the whole list proves both which question
    // was asked and that it was asked once.
    std::vector<std::string> titles() const {
        std::vector<std::string> out;
        for (const ui::DialogRecord& r : messageBoxes())
            out.push_back(r.title);
        return out;
    }
    // The page is on screen and slot 4 holds it for save, print and clipboard.
    void expectPageShown() {
        const ImageEntry& e = app.folders.ImageList[2];
        // The mask ignores the low four bits of each channel, so small losses in the page buffer
        // do not matter.
        EXPECT_EQ(t.tk.pixel(window(), e.cellX + 5, e.cellY + 5) & 0xF0F0F0u, 0x0000F0u);
        EXPECT_EQ(t.tk.pixel(window(), e.cellX - 4, e.cellY - 4) & 0xF0F0F0u, 0xF0F0F0u)
            << "the cell frame";
        const auto& h = app.imaging.Slots.Description[4].bmiHeader;
        EXPECT_EQ(h.biWidth, app.thumbs.PageWidth);
        EXPECT_GE(app.imaging.Slots.PixelString[4].size(), std::size_t(h.biSizeImage));
        EXPECT_EQ(app.folders.ImageCount, 3);
    }

    // Mounted when the fixture is constructed, hence before SetUp looks at it. The small size lets
    // breakDisk fill it quickly.
    SmallDisk disk{"size=8m"};
};

TEST_F(WorkFileTest, RetryOnceTheDiskIsFixedDrawsThePageThroughTheWorkFile) {
    for (const Case& c : kCases) {
        // Both faults run in one fixture, so the records of the first round must go before the
        // second counts its boxes.
        t.desk.clearShown();
        breakDisk(c.fault);
        // The disk is mended while the box is open, before Retry takes effect, so the second
        // attempt succeeds and no further box appears.
        t.desk.onMessageBox = [&](const ui::DialogRecord&) { mendDisk(c.fault); };
        t.desk.queueAnswer(ui::Answer::Retry);
        showImages();
        EXPECT_EQ(titles(), std::vector<std::string>{c.title});
        EXPECT_EQ(messageBoxes()[0].buttons, ui::Buttons::RetryCancel);
        EXPECT_TRUE(fs::exists(app.folders.Work.workOut));
        expectPageShown();
    }
}

TEST_F(WorkFileTest, CancelDrawsThePageWithoutItAndAsksOncePerPage) {
    for (const Case& c : kCases) {
        t.desk.clearShown();
        t.desk.onMessageBox = nullptr;
        // Removed while the disk can still be written. A file left behind would spoil the check
        // below that cancelling creates none.
        fs::remove(app.folders.Work.workOut);
        breakDisk(c.fault);
        t.desk.queueAnswer(ui::Answer::Cancel);
        showImages();
        EXPECT_EQ(titles(), std::vector<std::string>{c.title});
        EXPECT_FALSE(fs::exists(app.folders.Work.workOut));
        expectPageShown();
        // The disk is mended only after the checks, so the page was drawn with the fault still
        // present and the next round starts on a working disk.
        mendDisk(c.fault);
    }
}

} // namespace
} // namespace thumbstest
