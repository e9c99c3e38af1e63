// The open command: the dialog, the checks of OPENFILE and SHOWENTRY.
#include "thumbs/OpenFile.h"

#include "ThumbFixture.h"
#include "folders/ImageFormats.h"
#include "ui/Desk.h"

namespace thumbstest {
namespace {

// Drives OPENFILE, OPENDIALOG and SHOWENTRY on a scripted desk and checks what they leave in the
// application state. A path handed to OPENFILE ends in a call of ShowOpened, in one message box,
// or in nothing at all. The hooks ShowOpened and ShowListEntry are replaced by counters, so a test
// can tell how often a file got through without a picture being drawn. Answers and file choices
// are queued on the desk before the call that asks for them.
class OpenFileTest : public ThumbFixture {
protected:
    void SetUp() override {
        registerCoreForms(t.tk);
        app.core.WindowHandle[WinFolder] = t.tk.createWindow("MAINFORM");
        app.thumbs.ShowOpened = [this](App&) { ++shown; };
        app.thumbs.ShowListEntry = [this](App&) { ++shownEntries; };
    }
    int shown = 0;
    int shownEntries = 0;
};

TEST_F(OpenFileTest, RefusedFilesGiveTheirMessages) {
    // Both files are written as bitmaps, so it is the name that gets them refused: in
    // photo.png.xpm the inner .png does not count.
    writeBitmap("photo.png.xpm", 0);
    writeBitmap("x.tga", 0);
    struct Case {
        const char* name;
        const char* title;
        const char* text;
    };
    for (const Case& c :
         {Case{"photo.png.xpm", "画像形式の不一致", "処理対象となる画像形式ではありません。"},
          Case{"x.tga", "プラグインの必要",
               "このファイルは画像ローダープラグインを必要とします。"}}) {
        // The desk keeps its records between rounds; without this the second case would find two
        // boxes and fail the size check.
        t.desk.clearShown();
        t.desk.queueAnswer(ui::Answer::Ok);
        OPENFILE(app, images.folder() + c.name);
        ASSERT_EQ(messageBoxes().size(), 1u) << c.name;
        EXPECT_EQ(messageBoxes()[0].title, c.title);
        EXPECT_EQ(messageBoxes()[0].text, c.text);
        EXPECT_EQ(messageBoxes()[0].owner, 0);
        EXPECT_EQ(messageBoxes()[0].icon, ui::Icon::None);
        EXPECT_FALSE(t.tk.isTopMost(app.core.WindowHandle[WinFolder]));
    }
    app.folders.LoaderAvailable[8] = 1; // with the plug-in the file opens
    OPENFILE(app, images.folder() + "x.tga");
    EXPECT_EQ(shown, 1);
    writeBitmap("photo.2005.bmp", 0); // the format comes from the last dot
    OPENFILE(app, images.folder() + "photo.2005.bmp");
    EXPECT_EQ(shown, 2);
}

TEST_F(OpenFileTest, EmptyAndMissingFilesAreIgnored) {
    // One file exists without a byte in it, the other does not exist. Neither may reach
    // ShowOpened, raise a message or replace the starting pattern in OpenFileName.
    writeBytes("file.bmp", "");
    OPENFILE(app, images.folder() + "file.bmp");
    OPENFILE(app, images.folder() + "gone.bmp");
    EXPECT_EQ(shown, 0);
    EXPECT_TRUE(t.desk.shown().empty());
    EXPECT_EQ(app.core.OpenFileName, "*.bmp");
}

// The dialog opens on every format that can be shown now: the image library's, and a plug-in's
// only while its file is installed.
TEST_F(OpenFileTest, TheFirstFilterHoldsEveryReadableFormat) {
    auto firstFilter = [this] { return ui::parseFilterList(openFilterList(app)).front(); };
    // Start from no loader at all, so that the label depends only on the four formats switched on
    // next.
    app.folders.LoaderAvailable.fill(0);
    for (int format : {1, 2, 3, 4})
        app.folders.LoaderAvailable[std::size_t(format)] = 1;
    EXPECT_EQ(firstFilter().label,
              "画像ファイル(*.BMP,*.DIB,*.RLE,*.JPG,*.JPEG,*.JPE,*.J61,*.PNG,*.GIF)");
    // .webp is switched on before .tif, yet the TIF patterns are expected first: the filter keeps
    // its own order, not the order of the flags.
    app.folders.LoaderAvailable[std::size_t(CLASSIFY(".webp"))] = 1;
    app.folders.LoaderAvailable[std::size_t(CLASSIFY(".tif"))] = 1;
    const std::vector<std::string> patterns = firstFilter().patterns;
    // The label checked above names nine patterns, *.BMP to *.GIF, so the added formats start at
    // begin() + 9.
    EXPECT_EQ(std::vector<std::string>(patterns.begin() + 9, patterns.end()),
              (std::vector<std::string>{"*.TIF", "*.TIFF", "*.NSK", "*.WEBP"}));
}

TEST_F(OpenFileTest, TheDialogOffersTheLastOpenedFile) {
    writeBitmap("a.bmp", 0x123456, 12, 8);
    // Any value but 0 would do; the check further down shows that OPENDIALOG sets it back.
    app.core.CommandCode = 50;
    t.desk.queueFile(images.folder() + "a.bmp");
    OPENDIALOG(app);
    ASSERT_EQ(t.desk.shown().size(), 1u);
    const ui::DialogRecord& d = t.desk.shown()[0];
    EXPECT_EQ(d.kind, ui::DialogKind::OpenFile);
    EXPECT_EQ(d.title, "画像ファイルのＯＰＥＮ");
    EXPECT_EQ(d.initialName, "*.bmp");
    EXPECT_EQ(d.owner, 0);
    ASSERT_EQ(d.filters.size(), 10u);
    EXPECT_EQ(d.filters[1].label, "ビットマップ ファイル(*.BMP,*.DIB)");
    EXPECT_EQ(d.filters[2].patterns, (std::vector<std::string>{"*.JPG", "*.JPEG"}));
    EXPECT_EQ(d.filters[5].patterns, (std::vector<std::string>{"*.HEIC", "*.HEIF", "*.AVIF"}));
    EXPECT_EQ(d.filters[8].patterns.size(), 9u); // the camera raw formats
    EXPECT_EQ(d.filters[9].label, "全てのファイル(*.*)");
    EXPECT_EQ(app.core.CommandCode, 0);
    EXPECT_EQ(shown, 1);
    const ImageEntry& e = app.thumbs.OpenedEntry;
    EXPECT_EQ(e.folder, images.folder());
    EXPECT_EQ(e.fileName, "a.bmp");
    // Size and year depend on the written file and the clock, so only lower bounds are checked.
    EXPECT_GT(e.fileSize, 0);
    EXPECT_GE(e.year, 2000);
    EXPECT_EQ(app.viewer.NavigationEnabled, 0);
    EXPECT_EQ(app.viewer.CurrentEntry.fileName, "a.bmp");
    EXPECT_EQ(app.imaging.Load.SourceFileName, images.folder() + "a.bmp");

    t.desk.queueFile(""); // cancelled
    OPENDIALOG(app);
    // The second dialog starts from the full path of the last opened file, where the first one had
    // the pattern *.bmp. Cancelling opens nothing, so the count stays at 1.
    EXPECT_EQ(t.desk.shown().back().initialName, images.folder() + "a.bmp");
    EXPECT_EQ(shown, 1);
}

TEST_F(OpenFileTest, ShowEntryNavigatesOnlyThroughListsOfTwoOrMore) {
    // Only the count is set. A list of one leaves navigation at 0, a list of five turns it on as
    // -1, and both calls show their entry.
    app.folders.ImageCount = 1;
    SHOWENTRY(app, 0);
    EXPECT_EQ(app.viewer.NavigationEnabled, 0);
    app.folders.ImageCount = 5;
    // Set to 1 beforehand so that the reset to 0 by SHOWENTRY can be seen.
    app.viewer.NavigationStep = 1;
    SHOWENTRY(app, 3);
    EXPECT_EQ(app.viewer.NavigationEnabled, -1);
    EXPECT_EQ(app.viewer.CurrentIndex, 3);
    EXPECT_EQ(app.viewer.NavigationStep, 0);
    EXPECT_EQ(shownEntries, 2);
}

} // namespace
} // namespace thumbstest
