/*
 * Runs the picture information window from opening to closing on the offscreen toolkit and checks
 * what it shows and what it stores. open() hands an entry to INFOWINDOW; typeAndPress() then edits
 * the comment and delivers the click, which the fixture's event procedure passes on to INFOOK or
 * INFOCLOSE. Titles and edit boxes are read back as text, while the value rows are only drawn, so
 * rowShows() compares their pixels with a reference drawing. The stored side is checked through
 * COMMENTLOAD and COMMENTFIND under the picture's path.
 */
#include "imglib/ImgLib.h"
#include "info/CommentStore.h"
#include "info/InfoTexts.h"
#include "info_window_fixture.h"
#include "thumbs/ThumbState.h"

namespace {

using infotest::InfoWindowFixture;
using infotest::makeBmp;

class InfoWindowTest : public InfoWindowFixture {
protected:
    // Something other than the bare background inside the preview frame.
    bool previewDrawn() {
        // The reference must reach past the last pixel compared, x 112 and y 418; the 400 x 450
        // bitmap does.
        const ui::Handle ref = t.tk.newBitmap(400, 450);
        t.tk.drawBitmap(ref, app.core.Bitmap[26], 0, -1);
        int differing = 0;
        for (int y = 354; y < 354 + 65; ++y)
            for (int x = 14; x < 14 + 99; ++x)
                differing += t.tk.pixel(ref, x, y) != t.tk.pixel(window(), x, y);
        t.tk.deleteBitmap(ref);
        // The frame has 99 x 65 = 6435 pixels; more than 20 must differ, so a few stray pixels do
        // not pass for a picture.
        return differing > 20;
    }
    // A failed ASSERT leaves only this helper: the failure is recorded, but the calling test runs
    // on with no window.
    void open(const ImageEntry& e) {
        INFOWINDOW(app, e);
        ASSERT_NE(window(), 0);
    }
    // The typed text replaces what the box held, so an empty string clears the comment. The
    // handler has finished when this returns, and after a successful save or a cancel window() is
    // already 0.
    void typeAndPress(const std::string& text, const char* button) {
        t.tk.typeText(edit9(), text);
        t.tk.click(t.tk.control(window(), button));
        deliverAll();
    }
};

TEST_F(InfoWindowTest, ShowsTheFactsOfAnEightBitBitmap) {
    // 3780 pixels per metre x 0.0254 = 96.01, which the rows below show as 96 dpi.
    const std::string path = writeFile("photo.bmp", makeBmp(40, 30, 8, 3780));
    ASSERT_TRUE(testsupport::setLocalFileTime(path, 2005, 3, 3, 9, 5, 7));
    // The comment has to be stored before the window opens, as the box is filled during opening.
    COMMENTSAVE(app, path, "前のコメント");
    open(scanned("photo.bmp"));

    ui::Toolkit& tk = t.tk;
    EXPECT_EQ(tk.text(window()), "画像情報ー" + path);
    EXPECT_TRUE(tk.isVisible(window()));
    EXPECT_EQ(tk.clientRect(window()).w, 341) << "all of the background shows";
    EXPECT_EQ(tk.clientRect(window()).h, 424);
    EXPECT_EQ(tk.text(app.core.EditHandle[8]), "photo");
    EXPECT_EQ(tk.text(edit9()), "前のコメント");
    EXPECT_EQ(tk.focus(), edit9());
    EXPECT_EQ(app.core.ButtonHandle[6], tk.control(window(), "Button6"));
    EXPECT_EQ(app.core.ButtonHandle[7], tk.control(window(), "Button7"));

    // An 8-bit file starts with 54 header bytes and 256 x 4 table bytes, 1078 together. Rows of 40
    // bytes need no padding, so 1200 pixel bytes follow and the file has 2278.
    const std::string size = info::sizeText(std::int64_t(1078 + 40 * 30));
    EXPECT_TRUE(rowShows(36, size)) << size;
    EXPECT_TRUE(rowShows(56, "bmp"));
    EXPECT_TRUE(rowShows(116, "2005年03月03日09時05分07秒"));
    EXPECT_TRUE(rowShows(136, "2005年03月03日"));
    EXPECT_TRUE(rowShows(176, "40 x 30 ピクセル"));
    EXPECT_TRUE(rowShows(196, "96 dpi ( dot／inch )"));
    EXPECT_TRUE(rowShows(216, "96 dpi ( dot／inch )"));
    EXPECT_TRUE(rowShows(236, "256色"));
    EXPECT_TRUE(rowShows(256, "8 bpp ( bit／pixel )"));
    EXPECT_FALSE(rowShows(256, "24 bpp ( bit／pixel )")) << "the comparison sees the text";
    EXPECT_TRUE(previewDrawn());
}

// The name box and the type row split at the first "."; the loader takes the format from the
// last one, so the picture is still read.
TEST_F(InfoWindowTest, TheExtensionBeginsAtTheFirstDot) {
    writeFile("photo.2005.bmp", makeBmp(40, 30, 24, 2835));
    open(scanned("photo.2005.bmp"));
    EXPECT_EQ(t.tk.text(app.core.EditHandle[8]), "photo");
    EXPECT_TRUE(rowShows(56, "2005.bmp"));
    EXPECT_TRUE(previewDrawn());
}

// The facts an entry already carries are the ones shown; the file gives its times and preview.
TEST_F(InfoWindowTest, ShowsTheEntrysOwnFacts) {
    const std::string path = writeFile("a.bmp", makeBmp(8, 8, 24, 0));
    ImageEntry e = scanned("a.bmp");
    // None of these values match the 8 x 8 file with 24 bits, so a fact taken from the file
    // instead of the entry would show. The vertical resolution stays unset and gives the dash in
    // row 216.
    e.width = 1234;
    e.height = 56;
    e.bitCount = 4;
    e.xPelsPerMeter = 2835;
    open(e);
    EXPECT_TRUE(rowShows(176, "1234 x 56 ピクセル"));
    EXPECT_TRUE(rowShows(196, "72 dpi ( dot／inch )"));
    EXPECT_TRUE(rowShows(216, "      -"));
    EXPECT_TRUE(rowShows(236, "16色"));
}

TEST_F(InfoWindowTest, PngAndJpegFilesAreDecodedForTheirFactsAndPreview) {
    imglib::Library lib;
    const std::string bmp = writeFile("source.bmp", makeBmp(200, 50, 24, 0));
    // One decoded bitmap is the source of both files, so its handle is released only after the
    // second has been written. The encoders return 0 on success.
    const imglib::Handle h = lib.BMPtoDIB(bmp);
    ASSERT_FALSE(imglib::isFailure(h));
    ASSERT_EQ(lib.DIBtoPNG(pics + "wide.png", h), 0u);
    ASSERT_EQ(lib.DIBtoJPG(pics + "wide.jpeg", h, 90), 0u);
    lib.DeleteDIB(h);

    // The second turn opens over the window of the first, which INFOWINDOW replaces, so nothing
    // has to be closed in between.
    for (const char* name : {"wide.png", "wide.jpeg"}) {
        SCOPED_TRACE(name);
        open(scanned(name));
        EXPECT_TRUE(rowShows(176, "200 x 50 ピクセル"));
        EXPECT_TRUE(rowShows(236, "16777216色"));
        EXPECT_TRUE(rowShows(256, "24 bpp ( bit／pixel )"));
        // The length of a compressed file does not follow from its dimensions, so the expected
        // size is read from the disk.
        EXPECT_TRUE(
            rowShows(36, info::sizeText(std::int64_t(infotest::fs::file_size(pics + name)))));
        EXPECT_TRUE(previewDrawn());
    }
}

TEST_F(InfoWindowTest, AFileThatCannotBeReadStillGetsItsWindow) {
    // The entry is filled in by hand because scanned() asks the disk for the size, and this file
    // does not exist. The size row can therefore only come from the entry, while the three date
    // rows have no source.
    ImageEntry e;
    e.folder = pics;
    e.fileName = "gone.jpg";
    e.fileSize = 10'000;
    open(e);
    for (int y : {96, 116, 136})
        EXPECT_TRUE(rowShows(y, "不  明")) << y;
    EXPECT_TRUE(rowShows(36, "10,000バイト（10KB ）"));
    EXPECT_FALSE(previewDrawn());

    // The name promises a PNG, but only the first four of the eight signature bytes are right.
    // Decoding fails, and the width and height keep the zeros they had after the scan.
    writeFile("broken.png", {0x89, 'P', 'N', 'G', 1, 2, 3});
    open(scanned("broken.png"));
    EXPECT_FALSE(previewDrawn());
    EXPECT_TRUE(rowShows(176, "0 x 0 ピクセル"));
}

TEST_F(InfoWindowTest, OkStoresReplacesAndEmptiesTheComment) {
    const std::string path = writeFile("c.bmp", makeBmp(4, 4, 24, 0));
    // A running total over the five openings: 1, 2, 2, 3, 3. Each check builds on the one before,
    // so an opening added in the middle shifts the later numbers.
    int redraws = 0;
    app.info.window.RedrawInfoList = [&](App&) { ++redraws; };
    app.core.WindowHandle[WinThumbs] = t.tk.createWindow("FORM7"); // stands in for window 3
    // The list is redrawn after a save while this is 1; the last step sets it to 0 and expects no
    // redraw.
    app.thumbs.ViewMode = 1;

    open(scanned("c.bmp"));
    typeAndPress("青い空\n二行目", "Button6");
    EXPECT_FALSE(t.tk.exists(window()));
    EXPECT_EQ(window(), 0);
    EXPECT_EQ(COMMENTLOAD(app, path), "青い空\n二行目");
    EXPECT_EQ(redraws, 1);

    // The first window is gone, so the text now in the box was read back from the store.
    open(scanned("c.bmp"));
    EXPECT_EQ(t.tk.text(edit9()), "青い空\n二行目");
    typeAndPress("cloudy", "Button6");
    EXPECT_EQ(COMMENTLOAD(app, path), "cloudy");
    EXPECT_EQ(redraws, 2);

    open(scanned("c.bmp"));
    t.tk.click(t.tk.control(window(), "Button6")); // unchanged: nothing stored, no redraw
    deliverAll();
    EXPECT_FALSE(t.tk.exists(app.core.WindowHandle[WinInfo]));
    EXPECT_EQ(redraws, 2);

    open(scanned("c.bmp"));
    typeAndPress("", "Button6");
    EXPECT_EQ(COMMENTLOAD(app, path), "");
    // COMMENTLOAD gives an empty string both for an emptied comment and for none at all; only
    // COMMENTFIND tells the two apart.
    EXPECT_TRUE(COMMENTFIND(app, path)) << "an emptied comment keeps its record";
    EXPECT_EQ(redraws, 3);

    app.thumbs.ViewMode = 0;
    open(scanned("c.bmp"));
    typeAndPress("thumbnails shown", "Button6");
    EXPECT_EQ(redraws, 3) << "the thumbnail view shows no comments";
}

TEST_F(InfoWindowTest, CancelAndTheCloseBoxStoreNothing) {
    const std::string path = writeFile("d.bmp", makeBmp(4, 4, 24, 0));
    COMMENTSAVE(app, path, "kept");
    // Taken after the save above. An unchanged time shows that the directory file was not even
    // rewritten with equal content, which COMMENTLOAD could not reveal.
    const auto before = infotest::fs::last_write_time(program + "COM_DIR");

    open(scanned("d.bmp"));
    typeAndPress("discarded", "Button7");
    EXPECT_FALSE(t.tk.exists(window()));
    EXPECT_EQ(app.core.EditHandle[9], 0);

    open(scanned("d.bmp"));
    // Kept in a local because window() reads 0 once the window has closed.
    const ui::Handle w = window();
    t.tk.typeText(edit9(), "also discarded");
    t.tk.requestClose(w);
    deliverAll();
    EXPECT_FALSE(t.tk.exists(w)) << "the close box closes the window at once";
    EXPECT_EQ(window(), 0);
    EXPECT_EQ(app.core.EditHandle[8], 0);
    EXPECT_EQ(app.core.ButtonHandle[6], 0);

    EXPECT_EQ(COMMENTLOAD(app, path), "kept");
    EXPECT_EQ(infotest::fs::last_write_time(program + "COM_DIR"), before);
    INFOCLOSE(app); // nothing left to close
}

TEST_F(InfoWindowTest, ASecondWindowReplacesTheFirst) {
    const std::string a = writeFile("a.bmp", makeBmp(4, 4, 24, 0));
    const std::string b = writeFile("b.bmp", makeBmp(4, 4, 24, 0));
    open(scanned("a.bmp"));
    const ui::Handle first = window();
    t.tk.typeText(edit9(), "typed for a");
    open(scanned("b.bmp"));
    EXPECT_FALSE(t.tk.exists(first));
    EXPECT_EQ(form7Windows(), 1);
    EXPECT_EQ(t.tk.text(window()), "画像情報ー" + b);
    // The second picture has no comment, so an empty box proves that the text typed for the first
    // was not carried over; the last check proves it was not saved either.
    EXPECT_EQ(t.tk.text(edit9()), "");
    EXPECT_EQ(COMMENTLOAD(app, a), "");
}

// A refused save tells why in a message box and leaves the window as it was.
TEST_F(InfoWindowTest, ARefusedSaveIsReportedAndTheWindowStays) {
    // prepare runs inside the loop, just before its case, because the second one overwrites the
    // comment store's files.
    struct Case {
        const char* what;
        std::function<std::string()> prepare; // gives the file's path
        CommentResult result;
    };
    const Case cases[] = {
        {"key too long",
         [&] {
             // The folder and file names are each short enough for the file system, but with the
             // ending they make over 300 characters. The key field in the record built below holds
             // 256.
             const std::string deep = pics + std::string(200, 'd') + "/";
             infotest::fs::create_directories(deep);
             const std::string path = deep + std::string(100, 'n') + ".bmp";
             std::ofstream(path, std::ios::binary) << "BM";
             return path;
         },
         CommentResult::KeyRefused},
        {"tenth data file full",
         [&] {
             // One comment filling COM_DAT9 past its limit, as ten full data files leave it.
             const std::string key = "/p/x.jpg";
             // A 5-byte head, with the data file's digit and its length, is followed by one
             // 265-byte record. The record holds the key in its first 256 bytes, the digit at 256
             // and the comment's length at 261. Both lengths must agree with the 5,000,001 bytes
             // written to COM_DAT9.
             infotest::Bytes names(2), dir(5 + 265, 0);
             testsupport::put(names, 0, std::uint32_t(key.size()), 2);
             dir[0] = '9';
             testsupport::put(dir, 1, 5'000'001, 4);
             std::copy(key.begin(), key.end(), dir.begin() + 5);
             dir[5 + 256] = '9';
             testsupport::put(dir, 5 + 261, 5'000'001, 4);
             std::ofstream(program + "FILNM_LNG", std::ios::binary)
                 .write(reinterpret_cast<const char*>(names.data()), 2);
             std::ofstream(program + "COM_DIR", std::ios::binary)
                 .write(reinterpret_cast<const char*>(dir.data()), std::streamsize(dir.size()));
             std::ofstream(program + "COM_DAT9", std::ios::binary) << std::string(5'000'001, 'z');
             return writeFile("e.bmp", makeBmp(4, 4, 24, 0));
         },
         CommentResult::StoreFull},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        t.desk.clearShown();
        const std::string path = c.prepare();
        // scanned() looks only in the pics folder, and the first case's file lies deeper, so the
        // entry is put together from the path.
        ImageEntry e;
        e.folder = infotest::fs::path(path).parent_path().string() + "/";
        e.fileName = infotest::fs::path(path).filename().string();
        open(e);
        // The answer must be waiting before the press, because the message box opens while the
        // click is being delivered.
        t.desk.queueAnswer(ui::Answer::Ok);
        typeAndPress("a comment", "Button6");

        ASSERT_EQ(t.desk.shown().size(), 1u);
        const ui::DialogRecord& box = t.desk.shown()[0];
        const std::optional<CommentNotice> notice = commentNotice(c.result, path);
        ASSERT_TRUE(notice);
        EXPECT_EQ(box.kind, ui::DialogKind::MessageBox);
        EXPECT_EQ(box.title, notice->title);
        EXPECT_EQ(box.text, notice->text);
        EXPECT_EQ(box.buttons, ui::Buttons::Ok);
        EXPECT_EQ(box.icon, ui::Icon::None);
        EXPECT_EQ(box.owner, window());
        EXPECT_TRUE(t.tk.exists(window())) << "the window stays usable";
        EXPECT_EQ(t.tk.text(edit9()), "a comment");
        EXPECT_EQ(COMMENTLOAD(app, path), "");
        // The refused save left the window open, so it is closed here before the next case.
        INFOCLOSE(app);
    }
}

} // namespace
