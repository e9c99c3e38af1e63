/*
 * Tests the window that lists pictures whose plug-in is needed: its size, the drawn names, the
 * cutting of long names, closing, and the manual reference. A test sets the list with names(),
 * opens the window with PLUGINNOTICE, then reads pixels and toolkit state back. The window handle
 * in the App's core links the steps: opening sets it and NOTICECLOSE returns it to 0. Closing
 * takes two steps, since the event procedure only records a command and NOTICECLOSE acts on it.
 */
#include "core/App.h"
#include "folders/WorkFiles.h"
#include "imaging/PluginNotice.h"
#include "ui/TestToolkit.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

class NoticeWindowTest : public ::testing::Test {
protected:
    NoticeWindowTest() {
        initFolderPaths(app.folders, "/opt/lumicade/", "/home/someone");
        registerNoticeForms(t.tk);
        // The pictures have to be in these places before PLUGINNOTICE is first called.
        app.core.Bitmap[48] = t.tk.loadResourceBitmap("plugin1");
        app.core.Bitmap[49] = t.tk.loadResourceBitmap("VADODO1");
        app.core.Bitmap[50] = t.tk.loadResourceBitmap("VADODO2");
        t.tk.setEventProcedure([this](ui::Event& e) {
            // What the core's command table and loop body do with the notice's close box.
            if (e.procedure == "FORM2_QUERYCLOSE") {
                // A non-zero cancel keeps the toolkit from destroying the window, and the command
                // code leaves the closing to NOTICECLOSE.
                e.cancel = 100;
                app.core.CommandCode = 100;
            }
        });
    }

    // Sets the list and its separate count together; the two have to agree. Calling it again
    // replaces the earlier names but does not redraw an open window.
    void names(int count, const std::string& stem = "photo") {
        app.folders.PluginNeededList.clear();
        for (int i = 0; i < count; ++i)
            app.folders.PluginNeededList.push_back(stem + std::to_string(i) + ".mag");
        app.folders.PluginNoticeCount = count;
        app.folders.PluginNoticeFolder = "/home/someone/old pictures";
    }
    ui::Handle notice() const { return app.core.WindowHandle[WinPluginNotice]; }
    // Dark pixels of written text in a rectangle of the notice.
    int inkIn(int x, int y, int w, int h) {
        int ink = 0;
        for (int yy = y; yy < y + h; ++yy)
            for (int xx = x; xx < x + w; ++xx) {
                const ui::ColorRef c = t.tk.pixel(notice(), xx, yy);
                // Adds the three channels, 765 for white, and counts the pixel when the sum is
                // below 200. The comparison yields 0 or 1.
                ink += (c & 0xFF) + (c >> 8 & 0xFF) + (c >> 16 & 0xFF) < 200;
            }
        return ink;
    }
    bool nameAt(int row, int column) {
        // Names stand in cells of 120 x 18 pixels starting at (20, 80), so row 1, column 2 begins
        // at (260, 98). The area searched is smaller than the cell to keep the neighbours' ink
        // out.
        return inkIn(20 + 120 * column, 80 + 18 * row, 100, 16) > 10;
    }

    ui::TestToolkit t;
    App app{t.tk};
};

TEST(NoticeLayout, HeightsFollowTheNumberOfNames) {
    // The values follow 80 + 18 * (names / 5) for the list and 140 + 18 * rows for the window,
    // with rows = (names - 1) / 5 up to 25. Five names therefore raise the list to 98 but leave
    // the window at 140, and for 200 names the list grows to 800 while the window stops at 590.
    const struct {
        int names, list, rows, window;
    } cases[] = {
        {1, 80, 0, 140}, {3, 80, 0, 140},     {5, 98, 0, 140},     {6, 98, 1, 158},
        {7, 98, 1, 158}, {125, 530, 24, 572}, {126, 530, 25, 590}, {200, 800, 25, 590},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(imaging::noticeListHeight(c.names), c.list) << c.names;
        EXPECT_EQ(imaging::noticeRows(c.names), c.rows) << c.names;
        EXPECT_EQ(imaging::noticeWindowHeight(c.names), c.window) << c.names;
    }
}

TEST_F(NoticeWindowTest, NothingToTellOpensNothing) {
    names(0);
    imaging::PLUGINNOTICE(app);
    EXPECT_EQ(notice(), 0);
}

TEST_F(NoticeWindowTest, ThreeNamesStandInTheFirstRowOfACentredWindow) {
    names(3);
    imaging::PLUGINNOTICE(app);
    ASSERT_NE(notice(), 0);
    ui::Toolkit& tk = t.tk;
    EXPECT_EQ(tk.formName(notice()), "FORM2");
    EXPECT_TRUE(tk.isVisible(notice()));
    EXPECT_EQ(tk.text(notice()), "/home/someone/old pictures");
    EXPECT_EQ(tk.outerRect(notice()), (ui::Rect{(1280 - 640) / 2, (1024 - 140) / 2, 640, 140}));
    EXPECT_TRUE(nameAt(0, 0) && nameAt(0, 1) && nameAt(0, 2));
    EXPECT_FALSE(nameAt(0, 3));
    // Banner and list backgrounds, not the white of the window.
    EXPECT_NE(tk.pixel(notice(), 300, 30), 0xFFFFFFu);
    EXPECT_NE(tk.pixel(notice(), 630, tk.clientRect(notice()).h - 1) & 0xFFFFFF, 0xFFFFFFu);
    EXPECT_GT(inkIn(152, 10, 400, 14), 50) << "T1";
}

TEST_F(NoticeWindowTest, SevenNamesTakeTwoRows) {
    names(7);
    imaging::PLUGINNOTICE(app);
    EXPECT_EQ(t.tk.outerRect(notice()).h, 158);
    // Five names fill the first row, so the sixth and seventh take columns 0 and 1 of the second.
    EXPECT_TRUE(nameAt(1, 0) && nameAt(1, 1));
    EXPECT_FALSE(nameAt(1, 2));
}

// Beyond 125 names the window shows 25 rows of 5; the same window is reused and redrawn.
TEST_F(NoticeWindowTest, TwoHundredNamesFillTwentyFiveRows) {
    // Opens the small window first, so that the larger list has to resize and redraw an existing
    // one.
    names(3);
    imaging::PLUGINNOTICE(app);
    const ui::Handle first = notice();
    names(200);
    imaging::PLUGINNOTICE(app);
    EXPECT_EQ(notice(), first);
    EXPECT_EQ(t.tk.outerRect(notice()), (ui::Rect{320, (1024 - 590) / 2, 640, 590}));
    ASSERT_GE(t.tk.clientRect(notice()).h, 80 + 18 * 25);
    // Row 24, column 4 is the 125th name, the last one with a place.
    EXPECT_TRUE(nameAt(24, 4));
    EXPECT_FALSE(inkIn(0, 80 + 18 * 25, 630, 10)) << "nothing below the 25th row";
}

TEST_F(NoticeWindowTest, LongNamesAreCutToNinetyPixelsAndAnEllipsis) {
    // The window is needed for its font, since noticeItem measures the text in it.
    names(1);
    imaging::PLUGINNOTICE(app);
    ui::Toolkit& tk = t.tk;
    const ui::Handle w = notice();
    // A name whose item is exactly 112 pixels wide, and the same with one more letter.
    std::string exact;
    // Tries mixes of wide and narrow letters, because one letter alone may never add up to exactly
    // 112 pixels. That width is the longest still shown whole, and one more letter passes it.
    for (int wide = 0; wide < 20 && exact.empty(); ++wide)
        for (int narrow = 0; narrow < 40 && exact.empty(); ++narrow) {
            const std::string name =
                std::string(std::size_t(wide), 'm') + std::string(std::size_t(narrow), 'i');
            if (tk.textWidth(w, "・ " + name) == 112)
                exact = name;
        }
    ASSERT_FALSE(exact.empty()) << "no name of exactly 112 pixels in this font";
    EXPECT_EQ(imaging::noticeItem(tk, w, exact), "・ " + exact);

    const std::string cut = imaging::noticeItem(tk, w, exact + "m");
    ASSERT_TRUE(cut.ends_with("..."));
    const std::string kept = cut.substr(0, cut.size() - 3);
    EXPECT_LE(tk.textWidth(w, kept), 90);
    EXPECT_TRUE(("・ " + exact + "m").starts_with(kept));
    EXPECT_GT(tk.textWidth(w, kept + "m"), 90) << "no more was cut than needed";

    // Whole characters go, never a part of one; a name that is not UTF-8 is cut all the same.
    const std::string japanese = imaging::noticeItem(tk, w, "長い長い長い日本語の名前の画像.mag");
    ASSERT_TRUE(japanese.ends_with("..."));
    // "・ " is 4 bytes, every character of the name 3.
    EXPECT_EQ((japanese.size() - 3 - 4) % 3, 0u) << japanese;
    // 0xE9 announces a three-byte UTF-8 character, but no continuation byte follows, so stepping
    // back to a character start must still come to an end.
    const std::string bytes = imaging::noticeItem(tk, w, std::string(60, '\xE9'));
    EXPECT_TRUE(bytes.ends_with("..."));
}

TEST_F(NoticeWindowTest, TheCloseBoxClosesTheNotice) {
    names(3);
    imaging::PLUGINNOTICE(app);
    const ui::Handle w = notice();
    t.tk.requestClose(w);
    // Runs the queued close request through the event procedure until no event is left.
    while (t.tk.deliverEvent()) {
    }
    EXPECT_TRUE(t.tk.exists(w)) << "the close request is refused and left to the main loop";
    ASSERT_EQ(app.core.CommandCode, 100);
    imaging::NOTICECLOSE(app);
    EXPECT_FALSE(t.tk.exists(w));
    EXPECT_EQ(notice(), 0);
    // With the window gone and the command code still 100, both calls have to accept a handle of
    // 0.
    imaging::NOTICECLOSE(app); // the loop repeats it on later passes
    imaging::NOTICEHOVER(app);
}

TEST_F(NoticeWindowTest, TheChapterReferenceIsFramedOnHoverAndOpensTheManual) {
    names(3);
    imaging::PLUGINNOTICE(app);
    ui::Toolkit& tk = t.tk;
    const imaging::PluginNoticeState& s = app.info.notice;
    ASSERT_GT(s.W3, 100);
    // Both colours are read before the first hover, while no frame is drawn yet.
    const ui::ColorRef corner = tk.pixel(notice(), s.X3, s.Y3);
    const ui::ColorRef underline = tk.pixel(notice(), s.X3 + 10, s.Y3 + s.H3 - 2);
    EXPECT_EQ(underline & 0xFFFFFF, 0u) << "the reference is underlined";
    // The pointer is set in screen coordinates, while the reference's place is kept relative to
    // the window.
    const ui::Point over = tk.clientToScreen(notice(), {s.X3 + s.W3 / 2, s.Y3 + s.H3 / 2});
    const ui::Point away = tk.clientToScreen(notice(), {s.X3 + s.W3 / 2, s.Y3 + s.H3 + 20});

    t.desk.setPointer(over);
    // NOTICEHOVER uses up one state per call: up, down, down, up, down. The manual opens on a
    // change from up to down, so the second and fifth calls open it and the held third does not.
    t.desk.setButtonSequence({{}, {true}, {true}, {}, {true}});
    imaging::NOTICEHOVER(app);
    EXPECT_EQ(s.Highlight, 1);
    EXPECT_EQ(tk.pixel(notice(), s.X3, s.Y3), corner ^ 0xFFFFFFu) << "framed in exclusive-or";
    EXPECT_TRUE(t.desk.openedDocuments().empty());
    imaging::NOTICEHOVER(app); // pressed
    imaging::NOTICEHOVER(app); // still held
    ASSERT_EQ(t.desk.openedDocuments().size(), 1u);
    EXPECT_EQ(t.desk.openedDocuments()[0], "/opt/lumicade/ソフトウェア説明書.doc");
    imaging::NOTICEHOVER(app); // released
    imaging::NOTICEHOVER(app); // pressed again
    EXPECT_EQ(t.desk.openedDocuments().size(), 2u);

    t.desk.setPointer(away);
    imaging::NOTICEHOVER(app);
    EXPECT_EQ(s.Highlight, imaging::NoHighlight);
    EXPECT_EQ(tk.pixel(notice(), s.X3, s.Y3), corner) << "the frame is gone";
    // Drawing in exclusive-or a second time removes the frame and a third time would bring it
    // back, so a further call away from the reference must not draw at all.
    imaging::NOTICEHOVER(app);
    EXPECT_EQ(tk.pixel(notice(), s.X3, s.Y3), corner);
}

// Holding the button while moving onto the reference frames it but opens nothing.
TEST_F(NoticeWindowTest, ADragOntoTheReferenceOpensNothing) {
    names(3);
    imaging::PLUGINNOTICE(app);
    const imaging::PluginNoticeState& s = app.info.notice;
    t.desk.setPointer(t.tk.clientToScreen(notice(), {s.X3 + 5, s.Y3 + 5}));
    // The button is already down at the first call over the reference, so neither call sees a
    // press begin there.
    t.desk.setButtons({true});
    imaging::NOTICEHOVER(app);
    imaging::NOTICEHOVER(app);
    EXPECT_TRUE(t.desk.openedDocuments().empty());
}

} // namespace
