// The turn commands of the image window and of the marked thumbnails.
#include "FileOpsFixture.h"
#include "fileops/Turn.h"
#include "imglib/ImgLib.h"
#include "thumbs/OpenFile.h"
#include "viewer/ImageWindow.h"

namespace fileopstest {
namespace {

using imglib::Turn;

// Works on real files: two JPEGs and a bitmap are written to the source folder, and each test
// reads the sizes back from disk.
class TurnTest : public FileOpsTest {
protected:
    // A 48 x 32 JPEG (whole blocks) beside a bitmap that cannot be turned.
    void folder() {
        // 48 is 3 * 16 and 32 is 2 * 16, so blocks of 8 or of 16 pixels fit without a remainder.
        // The unequal sides make a quarter turn visible as 32 x 48.
        const std::string bmp = writeBitmap(source.folder(), "c.bmp", 0x0000FF, 48, 32);
        imglib::Library lib;
        // The handle stays with this function: both JPEGs are written from it before DeleteDIB
        // gives it back.
        const imglib::Handle h = lib.BMPtoDIB(bmp);
        ASSERT_FALSE(imglib::isFailure(h));
        for (const char* n : {"a.jpg", "b.jpg"})
            ASSERT_EQ(lib.DIBtoJPG(source.folder() + n, h, 90), 0u);
        lib.DeleteDIB(h);
        showSource();
        ASSERT_EQ(app.folders.ImageCount, 3);
    }
    std::pair<int, int> sizeOf(const std::string& name) {
        imglib::Library lib;
        platform::BitmapInfo info{};
        EXPECT_EQ(lib.headerOf(source.folder() + name, info), 0u);
        // A bitmap header may give a negative height for rows stored top down, hence the absolute
        // value.
        return {info.bmiHeader.biWidth, std::abs(info.bmiHeader.biHeight)};
    }
    std::string bytesOf(const std::string& name) { return readAll(source.folder() + name); }
};

TEST_F(TurnTest, TheShownPictureIsTurnedAndShownAgain) {
    folder();
    SHOWENTRY(app, indexOf("a.jpg"));
    TURNSHOWN(app, Turn::Right);
    EXPECT_TRUE(messageBoxes().empty());
    EXPECT_EQ(sizeOf("a.jpg"), (std::pair{32, 48}));
    EXPECT_EQ(app.viewer.ShownWidth, 32);
    EXPECT_EQ(app.viewer.ShownHeight, 48);
    const ImageEntry& e = app.folders.ImageList[indexOf("a.jpg")];
    // Turning rewrites the file, so the list entry must take over the new size.
    EXPECT_EQ(e.fileSize, std::int64_t(fs::file_size(source.folder() + "a.jpg")));
    // The sides are 32 x 48 after the turn to the right; another quarter turn would swap them
    // back.
    TURNSHOWN(app, Turn::Flip); // a mirror keeps the sides
    EXPECT_EQ(app.viewer.ShownWidth, 32);
    EXPECT_EQ(sizeOf("b.jpg"), (std::pair{48, 32})) << "only the shown file turns";
}

TEST_F(TurnTest, AFormatThatCannotBeTurnedIsToldAndLeftAlone) {
    folder();
    // Kept to show that a refused turn does not rewrite the file at all.
    const std::string before = bytesOf("c.bmp");
    SHOWENTRY(app, indexOf("c.bmp"));
    desk.queueAnswer(ui::Answer::Ok);
    TURNSHOWN(app, Turn::Left);
    ASSERT_EQ(messageBoxes().size(), 1u);
    EXPECT_EQ(messageBoxes()[0].text, "'c.bmp' はJPEG 画像ではないので回転できません。");
    EXPECT_EQ(bytesOf("c.bmp"), before);
}

TEST_F(TurnTest, MarkedFilesAreTurnedEachRefusalTold) {
    folder();
    // Run with no marks first: it must neither ask nor change anything.
    TURNMARKED(app, Turn::Right);
    EXPECT_TRUE(messageBoxes().empty()) << "nothing marked, nothing done";
    EXPECT_EQ(sizeOf("a.jpg"), (std::pair{48, 32}));
    const std::string bitmap = bytesOf("c.bmp");
    mark({"a.jpg", "c.bmp"});
    desk.queueAnswer(ui::Answer::Ok);
    TURNMARKED(app, Turn::Left);
    EXPECT_EQ(sizeOf("a.jpg"), (std::pair{32, 48}));
    EXPECT_EQ(sizeOf("b.jpg"), (std::pair{48, 32}));
    EXPECT_EQ(bytesOf("c.bmp"), bitmap);
    // Just one box, for c.bmp; its refusal does not keep a.jpg from being turned.
    EXPECT_EQ(messageBoxes().size(), 1u);
}

} // namespace
} // namespace fileopstest
