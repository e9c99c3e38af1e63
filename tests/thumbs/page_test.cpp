// Drawing of thumbnail pages and information rows.
#include "ThumbFixture.h"
#include "core/ErrorHandler.h"
#include "platform/Files.h"
#include "thumbs/InfoPage.h"
#include "thumbs/ThumbHover.h"
#include "thumbs/ThumbPage.h"
#include "ui/ColourTable.h"

#include <cstdio>

namespace thumbstest {
namespace {

std::string numbered(int i) {
    char name[16];
    std::snprintf(name, sizeof name, "f%02d.bmp", i);
    return name;
}

ui::ColorRef colourOf(int i) {
    return ui::ColorRef(0x102030 + 0x050301 * i);
}

// The page reaches the window as a 16-bit picture: colours come back within a few levels.
::testing::AssertionResult near16(ui::ColorRef shown, ui::ColorRef expected) {
    for (int shift : {0, 8, 16}) {
        const int d = int((shown >> shift) & 0xFF) - int((expected >> shift) & 0xFF);
        if (d < -8 || d > 8)
            return ::testing::AssertionFailure() << std::hex << shown << " is not " << expected;
    }
    return ::testing::AssertionSuccess();
}

TEST(PageColours, TextAndFrameColourByBackground) {
    struct Case {
        ui::ColorRef back;
        int text;
        int frame;
    };
    for (const Case& c : {Case{0xD87965, 13, 15}, Case{0xF0F0F0, 0, 1}, Case{0xFFFFFF, 0, 1},
                          Case{0x808080, 0, 15}, Case{0x000000, 15, 1}})
        EXPECT_EQ(farthestColourCode(c.back), c.text) << std::hex << c.back;
    EXPECT_EQ(cellFrameColour(0xD87965), 15);
    EXPECT_EQ(cellFrameColour(0x408080), 15);
    EXPECT_EQ(cellFrameColour(0xFFFFFF), 1);
}

TEST(PageTexts, SizesResolutionsAndTimeStamps) {
    struct Case {
        std::int64_t bytes;
        const char* text;
    };
    for (const Case& c : {Case{123, "123(0.1)"}, Case{5432, "5432(5.4)"}, Case{10000, "10000(10)"},
                          Case{10001, "10001(10)"}, Case{1000, "1000(1)"}, Case{999, "999(0.9)"},
                          Case{0, "0(0)"}, Case{2500000, "2500000(2500)"}})
        EXPECT_EQ(sizeText(c.bytes), c.text);
    EXPECT_EQ(resolutionText(2835), "72");
    EXPECT_EQ(resolutionText(0), "- ");
    ImageEntry e;
    e.year = 2005;
    e.month = 3;
    e.day = 7;
    e.hour = 9;
    e.minute = 5;
    EXPECT_EQ(timeStampText(e), "2005/03/07 09：05");
    e.fileName = "photo.jpg";
    e.width = 640;
    e.height = 480;
    e.fileSize = 123456;
    e.bitCount = 24;
    EXPECT_EQ(INFOLINE(e), "jpg／640x480／123KB／2005年3月7日／24ﾋﾞｯﾄ");
    e.fileName = "photo.2005.jpg";
    EXPECT_EQ(INFOLINE(e), "2005.jpg／640x480／123KB／2005年3月7日／24ﾋﾞｯﾄ");
    e.fileName = "README";
    e.fileSize = 5432;
    EXPECT_EQ(INFOLINE(e), "README／640x480／5.4KB／2005年3月7日／24ﾋﾞｯﾄ");
}

TEST(PageTexts, DropLastCharacterKeepsWholeCharacters) {
    std::string s = "aé警";
    dropLastCharacter(s);
    EXPECT_EQ(s, "aé");
    dropLastCharacter(s);
    EXPECT_EQ(s, "a");
    std::string broken = "ab\xE8\xAD"; // a cut-off sequence loses one byte at a time
    dropLastCharacter(broken);
    EXPECT_EQ(broken, "ab\xE8");
}

class ThumbPageTest : public ThumbFixture {
protected:
    ThumbPageTest() { connectErrorHandler(app); }
    ThumbState& ts() { return app.thumbs; }
    ui::ColorRef at(int x, int y) { return t.tk.pixel(window(), x, y); }
};

// The third file is corrupt: the fourth takes its cell, one more fills the end of the page.
TEST_F(ThumbPageTest, AFileThatFailsIsDroppedAndTheGapClosed) {
    for (int i = 1; i <= 30; ++i) {
        if (i == 3)
            writeBytes(numbered(i), "BM this is not a bitmap");
        else
            writeBitmap(numbered(i), colourOf(i));
    }
    showImages();
    ASSERT_TRUE(thumbs::thumbWindowExists(app));
    ASSERT_EQ(ts().PerPage, 24);
    EXPECT_EQ(app.folders.ImageCount, 29);
    EXPECT_EQ(ts().PageCount, 2.0f);
    const auto& list = app.folders.ImageList;
    EXPECT_EQ(list[2].fileName, "f04.bmp");
    EXPECT_EQ(list[23].fileName, "f25.bmp");
    EXPECT_EQ(list[28].fileName, "f30.bmp"); // the rest of the list moved down past the page
    EXPECT_EQ(list[29].fileName, "");
    EXPECT_EQ(list[2].cellX, ts().OriginX + 2 * (ts().ThumbWidth + ts().GapX));
    EXPECT_EQ(list[2].cellY, ts().OriginY);
    EXPECT_EQ(list[23].cellY, ts().OriginY + 3 * (ts().CellHeight + ts().GapY));
    EXPECT_EQ(list[2].width, 40);
    EXPECT_EQ(list[2].height, 30);
    EXPECT_EQ(list[2].bitCount, 24);
    // The pictures fill their cells; the page frame is black; the rest of the window is grey.
    EXPECT_TRUE(near16(at(list[2].cellX + 40, list[2].cellY + 35), colourOf(4)));
    EXPECT_TRUE(near16(at(list[23].cellX + 79, list[23].cellY + 69), colourOf(25)));
    EXPECT_TRUE(
        near16(at(list[0].cellX + ts().ThumbWidth + 8, list[0].cellY), app.core.BackColour));
    EXPECT_EQ(at(ts().MarginX - 2, ts().MarginY - 2), 0x000000u);
    EXPECT_EQ(at(ts().MarginX + ts().PageWidth + 1, ts().MarginY + 10), 0x000000u);
    EXPECT_EQ(at(2, ts().MarginY + 10), 0xE8E8E8u);
    // The cell frame lies 4 pixels around the picture in the frame colour.
    EXPECT_TRUE(near16(at(list[0].cellX - 4, list[0].cellY + 10), ui::colourOfCode(15)));
    // Slot 4 holds the page as drawn.
    const auto& h = app.imaging.Slots.Description[4].bmiHeader;
    EXPECT_EQ(h.biWidth, ts().PageWidth);
    EXPECT_EQ(h.biHeight, ts().PageHeight);
    EXPECT_EQ(t.tk.text(thumbs::editBox(app, 2)), "80");
    EXPECT_EQ(t.tk.text(thumbs::editBox(app, 3)), "70");
    // The canvas is back to nothing.
    EXPECT_EQ(t.tk.clientRect(app.core.WindowHandle[WinNotice]).w, 0);
    EXPECT_TRUE(messageBoxes().empty());

    PAGENEXT(app);
    EXPECT_EQ(app.folders.ImageList[24].cellY, ts().OriginY);
    EXPECT_EQ(ts().CurrentIndex, 24);
    EXPECT_FALSE(t.tk.menuEnabled(window(), "f3m353"));
    PAGENEXT(app); // there is no third page
    EXPECT_EQ(ts().PageNumber, 2.0f);
}

TEST_F(ThumbPageTest, LongNamesAreCutToTheThumbnailWidth) {
    writeBitmap("an-extremely-long-file-name-that-cannot-fit.bmp", 0x00FF00);
    writeBitmap("b.bmp", 0x00FF00);
    showImages();
    // The label stays inside the cell: nothing drawn in the gap right of the cell frame.
    const ImageEntry& e = app.folders.ImageList[0];
    for (int y = e.cellY + ts().ThumbHeight; y < e.cellY + ts().CellHeight; ++y)
        for (int x = e.cellX + ts().ThumbWidth + 5; x < e.cellX + ts().ThumbWidth + ts().GapX - 5;
             ++x)
            ASSERT_TRUE(near16(at(x, y), app.core.BackColour)) << x << "," << y;
    // Something of the name was drawn in the label row.
    int label = 0;
    for (int y = e.cellY + ts().ThumbHeight; y < e.cellY + ts().CellHeight; ++y)
        for (int x = e.cellX; x < e.cellX + ts().ThumbWidth; ++x)
            label += !near16(at(x, y), app.core.BackColour);
    EXPECT_GT(label, 20);
}

TEST_F(ThumbPageTest, FiveImagesMakeOnePageAndDisableTheFit) {
    for (int i = 1; i <= 5; ++i)
        writeBitmap(numbered(i), colourOf(i));
    showImages();
    EXPECT_EQ(ts().Columns, 5);
    EXPECT_EQ(ts().Rows, 1);
    EXPECT_FALSE(t.tk.menuEnabled(window(), "f3m34"));
    EXPECT_FALSE(t.tk.popupEnabled("MENU4", "m4sel1"));
    EXPECT_TRUE(t.tk.menuEnabled(window(), "f3m37"));
    EXPECT_EQ(t.tk.text(window()), "サムネイル画像ウィンドウ - " + images.path() +
                                       "   画像数＝5   ページ＝1／1   ページ内画像数＝5");
}

TEST_F(ThumbPageTest, EmptyFoldersAndFoldersOfBrokenFilesCloseTheWindow) {
    t.desk.queueAnswer(ui::Answer::Ok);
    showImages(); // nothing in it
    ASSERT_EQ(messageBoxes().size(), 1u);
    EXPECT_EQ(messageBoxes()[0].text, "このフォルダには表示する画像がありません。");
    EXPECT_EQ(messageBoxes()[0].title, images.path());
    EXPECT_FALSE(thumbs::thumbWindowExists(app));

    writeBytes("a.bmp", "garbage");
    writeBytes("b.png", "garbage");
    t.desk.queueAnswer(ui::Answer::Ok);
    t.desk.queueAnswer(ui::Answer::Ok);
    showImages();
    EXPECT_EQ(app.folders.ImageCount, 0);
    EXPECT_EQ(messageBoxes().size(), 2u);
    EXPECT_FALSE(thumbs::thumbWindowExists(app));
}

// The shown folder goes away (a stick pulled): turning the page asks for the device to be made
// ready, as the error handler does, instead of dropping every file as bad. Retry with the folder
// back draws the page; Cancel leaves the list and the window as they were.
TEST_F(ThumbPageTest, AFolderGoneWhileShownIsAskedForAgain) {
    for (int i = 1; i <= 30; ++i)
        writeBitmap(numbered(i), colourOf(i));
    showImages();
    const fs::path away = images.path() + "-away";
    for (const ui::Answer answer : {ui::Answer::Retry, ui::Answer::Cancel}) {
        fs::rename(images.path(), away);
        t.desk.onMessageBox = [&](const ui::DialogRecord&) {
            if (answer == ui::Answer::Retry)
                fs::rename(away, images.path());
        };
        t.desk.queueAnswer(answer);
        const std::size_t before = messageBoxes().size();
        if (ts().PageNumber == 1)
            PAGENEXT(app);
        else
            PAGEPREVIOUS(app);
        t.desk.onMessageBox = nullptr;
        const auto boxes = messageBoxes();
        ASSERT_EQ(boxes.size(), before + 1) << (answer == ui::Answer::Retry ? "retry" : "cancel");
        EXPECT_EQ(boxes.back().title, "準備の催促");
        EXPECT_EQ(boxes.back().text,
                  "指定されたディスク装置の準備が出来ていません。\r" + images.folder());
        EXPECT_EQ(boxes.back().buttons, ui::Buttons::RetryCancel);
        EXPECT_EQ(app.folders.ImageCount, 30);
        EXPECT_TRUE(thumbs::thumbWindowExists(app));
    }
    fs::rename(away, images.path());
}

class InfoPageTest : public ThumbPageTest {};

TEST_F(InfoPageTest, RowsOfTheInformationList) {
    for (int i = 1; i <= 23; ++i) {
        if (i == 2)
            writeBytes(numbered(i), "broken");
        else
            writeBitmap(numbered(i), colourOf(i));
    }
    ts().ViewMode = 1;
    showImages();
    ASSERT_TRUE(thumbs::thumbWindowExists(app));
    EXPECT_EQ(app.folders.ImageCount, 22);
    EXPECT_EQ(ts().PerPage, 20);
    EXPECT_EQ(ts().PageCount, 2.0f);
    EXPECT_EQ(app.folders.ImageList[1].fileName, "f03.bmp");
    for (int k : {0, 1, 19}) {
        EXPECT_EQ(app.folders.ImageList[k].cellX, 128);
        EXPECT_EQ(app.folders.ImageList[k].cellY, 20 + 18 * k);
    }
    EXPECT_EQ(app.folders.ImageList[0].width, 40);
    EXPECT_EQ(t.tk.text(window()).rfind("画像情報一覧ウィンドウ - ", 0), 0u);
    EXPECT_FALSE(t.tk.menuEnabled(window(), "f3m34"));
    EXPECT_FALSE(t.tk.menuEnabled(window(), "f3m37"));
    // The capture of the list area.
    const auto& h = app.imaging.Slots.Description[4].bmiHeader;
    EXPECT_EQ(h.biWidth, ts().WindowWidth - 116);
    EXPECT_EQ(h.biHeight, 20 + 18 * 20);
    // The type icons were given the list's background.
    const auto icon = platform::readFile(app.folders.Work.iconBmp);
    const ui::ColorRef c = app.core.InfoBackColour;
    EXPECT_EQ(icon[82], std::uint8_t(c >> 16));
    EXPECT_EQ(icon[83], std::uint8_t(c >> 8));
    EXPECT_EQ(icon[84], std::uint8_t(c));
    EXPECT_EQ(icon[85], 0);
    // The icon of a bitmap file stands at (104, row top) on the list background.
    EXPECT_EQ(t.tk.pixel(window(), 104, 20), app.core.InfoBackColour);

    PAGELAST(app);
    EXPECT_EQ(ts().CurrentIndex, 20);
    EXPECT_EQ(app.imaging.Slots.Description[4].bmiHeader.biHeight, 20 + 18 * 2);
}

} // namespace
} // namespace thumbstest
