// Page layout, title and page icons of the thumbnail window.
#include "ThumbFixture.h"
#include "thumbs/ThumbLayout.h"

#include <array>
#include <cmath>
#include <vector>

namespace thumbstest {
namespace {

// Checks the sizes that LAYOUT derives from the image count, the thumbnail size and the area, and
// then what is built on them: title, page icons, frame strips, window size and position. The
// window is opened without reading a folder; tests write counts and sizes straight into the app's
// state and call the step under test. Text height depends on the installed font, so most expected
// values are worked out from the measured height. THUMBWINDOWSIZE uses the cell height, so LAYOUT
// has to run before it.
class LayoutTest : public ThumbFixture {
protected:
    void SetUp() override {
        THUMBWINDOW(app);
        app.folders.CurrentFolder = "/photo";
    }
    ThumbState& ts() { return app.thumbs; }
};

TEST(Layout, APictureFitsInsideItsCellInItsOwnProportions) {
    // Input is picture width and height, then cell width and height. For 1080 x 1920 in 80 x 70
    // the height fills the cell, the width is 70 * 1080 / 1920 = 39.4, so 39, and the left edge is
    // (80 - 39) / 2, rounded down to 20. Sides round to the nearest pixel: in the 300 cell 168.75
    // becomes 169.
    const std::vector<std::pair<std::array<int, 4>, ui::Rect>> cases{
        {{1080, 1920, 80, 70}, {20, 0, 39, 70}}, // a phone's upright photo
        {{5120, 2880, 80, 70}, {0, 12, 80, 45}}, // a panorama
        {{100, 100, 80, 70}, {5, 0, 70, 70}},
        {{160, 140, 80, 70}, {0, 0, 80, 70}},  // the cell's own shape
        {{1, 100000, 80, 70}, {39, 0, 1, 70}}, // a side never rounds to nothing
        {{100000, 1, 80, 70}, {0, 34, 80, 1}},
        {{0, 50, 80, 70}, {0, 0, 80, 70}}, // no size: the whole cell
        {{1080, 1920, 300, 300}, {65, 0, 169, 300}},
    };
    for (const auto& [in, expected] : cases)
        EXPECT_EQ(thumbs::fitInCell(in[0], in[1], in[2], in[3]), expected) << in[0] << "x" << in[1];
}

TEST_F(LayoutTest, InitialSizesWithTheMeasuredNameFont) {
    app.folders.ImageCount = 45;
    LAYOUT(app);
    const int h = ts().TextHeight;
    EXPECT_EQ(ts().NameFontSize, 13);
    EXPECT_EQ(h, t.tk.textHeight(window(), "警"));
    ASSERT_GT(h, 0);
    // With a text height of 15 the gap is 6, the cell 70 + 15 + 6 = 91, and the row gap 27.3
    // rounded to 27, well over its minimum of 12.
    const int gap = int(std::lround(0.4 * h));
    const int cell = 70 + h + gap;
    const int gapY = std::max(int(std::lround(0.3 * cell)), 12);
    EXPECT_EQ(ts().CellHeight, cell);
    EXPECT_EQ(ts().GapX, 32);
    EXPECT_EQ(ts().GapY, gapY);
    EXPECT_EQ(ts().Columns, 6);
    // One gap is added to the area because n rows have only n - 1 gaps. At a text height of 15
    // this is (480 + 27 - 20) / (91 + 27) = 487 / 118, so 4 rows.
    EXPECT_EQ(ts().Rows, (480 + gapY - 20) / (cell + gapY));
    // Six thumbnails of 80, five gaps of 32 and 12 more: 480 + 160 + 12.
    EXPECT_EQ(ts().PageWidth, 652);
    EXPECT_EQ(ts().PageHeight, ts().Rows * cell + (ts().Rows - 1) * gapY + 12);
    if (h == 15) { // the worked example
        EXPECT_EQ(ts().CellHeight, 91);
        EXPECT_EQ(ts().GapY, 27);
        EXPECT_EQ(ts().Rows, 4);
        EXPECT_EQ(ts().PageHeight, 457);
    }
    EXPECT_EQ(ts().PerPage, 6 * ts().Rows);
    // Whole-number division rounded up, turned into a float only afterwards because PageCount is
    // one. With 24 on a page, 68 / 24 gives 2 pages for 45 images.
    EXPECT_EQ(ts().PageCount, float((45 + ts().PerPage - 1) / ts().PerPage));
}

TEST_F(LayoutTest, Bounds) {
    struct Case {
        int thumbWidth, areaWidth, count;
        int fontSize, columns;
    };
    // The name font stays between 12 and 30. At least one column remains even if the area of 50 is
    // narrower than the thumbnail of 80, and five images get five columns although six would fit.
    // That case has to stay last, because the checks after the loop read the state it leaves.
    for (const Case& c :
         {Case{40, 770, 45, 12, 13}, Case{300, 770, 45, 30, 2}, Case{300, 400, 45, 30, 1},
          Case{80, 50, 45, 13, 1}, Case{80, 770, 5, 13, 5}}) {
        ts().ThumbWidth = c.thumbWidth;
        ts().AreaWidth = c.areaWidth;
        app.folders.ImageCount = c.count;
        LAYOUT(app);
        EXPECT_EQ(ts().NameFontSize, c.fontSize) << c.thumbWidth;
        EXPECT_EQ(ts().Columns, c.columns) << c.thumbWidth << " " << c.areaWidth;
        EXPECT_GE(ts().Rows, 1);
    }
    // Five images with room for more: one row of five, one page.
    EXPECT_EQ(ts().Rows, 1);
    EXPECT_EQ(ts().PerPage, 5);
    EXPECT_EQ(ts().PageCount, 1.0f);
}

TEST_F(LayoutTest, SmallerThumbnailsKeepTheFirstImageOfThePageShown) {
    app.folders.ImageCount = 200;
    LAYOUT(app);
    ASSERT_EQ(ts().PerPage, 24);
    // Indices count from 0, so with 24 on a page entry 48 is the first of page 3. Smaller
    // thumbnails put more on a page, and the page number has to follow for entry 48 to stay in
    // view.
    ts().CurrentIndex = 48; // page 3
    ts().ThumbWidth = 40;
    LAYOUT(app);
    const int first = (int(ts().PageNumber) - 1) * ts().PerPage;
    EXPECT_LE(first, 48);
    EXPECT_GT(first + ts().PerPage, 48);
}

TEST_F(LayoutTest, TitleOfBothViews) {
    app.folders.ImageCount = 45;
    // Set by hand without LAYOUT, so the expected title does not depend on the font.
    ts().PerPage = 20;
    ts().PageCount = 3;
    ts().PageNumber = 2;
    PAGEHEADER(app);
    EXPECT_EQ(t.tk.text(window()),
              "サムネイル画像ウィンドウ - /photo   画像数＝45   ページ＝2／3   "
              "ページ内画像数＝20");
    EXPECT_EQ(t.tk.text(thumbs::editBox(app, 1)), "2");
    ts().ViewMode = 1;
    // The last page holds only the rest: 45 - 2 * 20 = 5.
    ts().PageNumber = 3;
    PAGEHEADER(app);
    EXPECT_EQ(t.tk.text(window()), "画像情報一覧ウィンドウ - /photo   画像ファイル数＝45   "
                                   "ページ＝3／3   ページ内画像ファイル数＝5");
}

TEST_F(LayoutTest, HeaderClearsMarksAndPreparesTheStripsAndErasers) {
    app.folders.ImageCount = 3;
    for (int i = 0; i < 3; ++i)
        app.folders.ImageList[i].mark = 1;
    LAYOUT(app);
    // Switched on beforehand, as the marks are, so that the header has something to clear.
    t.tk.setMenuEnabled(window(), "f3m21", true);
    PAGEHEADER(app);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(app.folders.ImageList[i].mark, 0);
    EXPECT_FALSE(t.tk.menuEnabled(window(), "f3m21"));
    EXPECT_FALSE(t.tk.menuEnabled(window(), "f3m23"));
    const auto& s = app.imaging.Slots;
    // The strips match the frame around a thumbnail, 6 pixels wider on each side: 80 + 12 = 92
    // across and the cell height + 12 down. The 2 is the frame's thickness.
    EXPECT_EQ(s.Description[10].bmiHeader.biWidth, 92);
    EXPECT_EQ(s.Description[10].bmiHeader.biHeight, 2);
    EXPECT_EQ(s.Description[11].bmiHeader.biHeight, ts().CellHeight + 12);
    EXPECT_NE(s.MemoryDC[10], 0);
    const ui::Handle eraser = app.core.Bitmap[60];
    EXPECT_EQ(t.tk.surface(eraser).width, 92);
    EXPECT_EQ(t.tk.pixel(eraser, 0, 0), app.core.BackColour);
    EXPECT_EQ(t.tk.surface(app.core.Bitmap[62]).height, ts().TextHeight);
}

// The navigation items and which look each page icon has.
TEST_F(LayoutTest, PageIcons) {
    const ui::Handle bar = thumbs::pictureBox(app, 1);
    // A pixel where the enabled and the disabled "previous" icons differ.
    ui::Point probe{-1, -1};
    // Finds the first pixel that tells the two looks apart and then leaves both loops. A pixel
    // that is equal in both would let the comparison below pass with the wrong icon.
    for (int y = 0; y < 20 && probe.x < 0; ++y)
        for (int x = 0; x < 20 && probe.x < 0; ++x)
            if (t.tk.pixel(app.core.Bitmap[1], x, y) != t.tk.pixel(app.core.Bitmap[5], x, y))
                probe = {x, y};
    ASSERT_GE(probe.x, 0);
    struct Case {
        float page, count;
        bool first, prev, next, last;
    };
    // First, middle and last of three pages, then a single page, on which all four items are off.
    for (const Case& c :
         {Case{1, 3, false, false, true, true}, Case{2, 3, true, true, true, true},
          Case{3, 3, true, true, false, false}, Case{1, 1, false, false, false, false}}) {
        ts().PageNumber = c.page;
        ts().PageCount = c.count;
        PAGEICONS(app);
        EXPECT_EQ(t.tk.menuEnabled(window(), "f3m351"), c.first) << c.page << "/" << c.count;
        EXPECT_EQ(t.tk.menuEnabled(window(), "f3m352"), c.prev);
        EXPECT_EQ(t.tk.menuEnabled(window(), "f3m353"), c.next);
        EXPECT_EQ(t.tk.menuEnabled(window(), "f3m354"), c.last);
        const ui::Handle prevLook = app.core.Bitmap[c.prev ? 1 : 5];
        // The "previous" icon has its top left corner at 184, 5 in the bar, so the probe found in
        // the bitmap is shifted by that much.
        EXPECT_EQ(t.tk.pixel(bar, 184 + probe.x, 5 + probe.y),
                  t.tk.pixel(prevLook, probe.x, probe.y));
    }
}

TEST_F(LayoutTest, WindowSizeAndCentring) {
    app.folders.ImageCount = 45;
    LAYOUT(app);
    THUMBWINDOWSIZE(app);
    const int frame = t.tk.frameHeight();
    EXPECT_EQ(ts().WindowWidth, 2 * frame + 774);
    EXPECT_EQ(ts().WindowHeight, 2 * frame + t.tk.captionHeight() + t.tk.menuHeight() + 480 + 34);
    // Too small in both directions: the width stops at 640, and the height keeps room for one
    // whole row of cells.
    ts().AreaWidth = 100;
    ts().AreaHeight = 50;
    THUMBWINDOWSIZE(app);
    EXPECT_EQ(ts().WindowWidth, 640);
    EXPECT_EQ(ts().WindowHeight,
              2 * frame + t.tk.captionHeight() + t.tk.menuHeight() + ts().CellHeight + 16 + 34);
    PAGEHEADER(app);
    CENTREWINDOW(app);
    const ui::Rect r = t.tk.outerRect(window());
    EXPECT_EQ(r.x, int(std::lround((1280 - ts().WindowWidth) / 2.0)));
    EXPECT_EQ(r.w, ts().WindowWidth);
    EXPECT_TRUE(t.tk.isVisible(window()));
    // A window moved by the user must stay where it is, so the second call may not bring x back to
    // (1280 - 640) / 2 = 320.
    t.tk.move(window(), 5, 5);
    CENTREWINDOW(app); // once per display
    EXPECT_EQ(t.tk.outerRect(window()).x, 5);
}

} // namespace
} // namespace thumbstest
