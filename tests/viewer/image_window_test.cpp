#include "ViewerFixture.h"
#include "imaging/Load.h"
#include "viewer/Keys.h"
#include "viewer/Toolbar.h"

#include <filesystem>

namespace viewer_test {
namespace {

class ImageWindowTest : public ViewerTest {};

TEST_F(ImageWindowTest, WindowSizeFollowsTheShownImage) {
    struct Case {
        int w, h;
    };
    for (const Case c : {Case{200, 150}, Case{1000, 700}, Case{600, 20}}) {
        SCOPED_TRACE(std::to_string(c.w) + " x " + std::to_string(c.h));
        writeBmp("p.bmp", c.w, c.h);
        open("p.bmp");
        const CoreState& k = app.core;
        const ui::Rect outer = t.tk.outerRect(window());
        const ui::Rect client = t.tk.clientRect(window());
        EXPECT_EQ(outer.w, std::max(540, 2 * k.FrameWidth + 40 + c.w));
        EXPECT_EQ(outer.h, 2 * k.FrameHeight + k.CaptionHeight + k.MenuHeight + 70 + c.h);
        EXPECT_EQ(app.viewer.X0, (client.w - c.w) / 2);
        EXPECT_EQ(app.viewer.Y0, (client.h - 30 - c.h) / 2 + 30);
        EXPECT_EQ(t.tk.text(app.core.EditHandle[5]), std::to_string(c.w));
        EXPECT_EQ(t.tk.text(app.core.EditHandle[6]), std::to_string(c.h));
        // The picture is drawn at the draw position.
        EXPECT_EQ(windowPixel(app.viewer.X0, app.viewer.Y0), checker(0, 0));
        EXPECT_EQ(windowPixel(app.viewer.X0 + 4, app.viewer.Y0), checker(4, 0));
    }
    if (app.core.FrameWidth == 4) {
        writeBmp("p.bmp", 1000, 700);
        open("p.bmp");
        EXPECT_EQ(t.tk.outerRect(window()).w, 1048);
    }
}

// A photo larger than the work area opens fitted, as F shows it, in a window within the work
// area; the boxes show the fitted size and the zoom goes on from there.
TEST_F(ImageWindowTest, APictureLargerThanTheWorkAreaOpensFitted) {
    const CoreState& k = app.core;
    struct Case {
        ui::Rect area;
        int w, h;
    };
    for (const Case c : {Case{{0, 0, 1280, 1024}, 2400, 1800}, Case{{0, 40, 1280, 900}, 1200, 860},
                         Case{{0, 0, 1280, 1024}, 300, 2400}}) {
        SCOPED_TRACE(std::to_string(c.w) + " x " + std::to_string(c.h));
        t.desk.setWorkArea(c.area);
        writeBmp("big.bmp", c.w, c.h);
        open("big.bmp");
        const ViewerState& v = app.viewer;
        const auto [maxW, maxH] = maxImageClient(app);
        EXPECT_EQ(std::make_pair(int(v.ShownWidth), int(v.ShownHeight)),
                  fittedSize(c.w, c.h, maxW, maxH));
        EXPECT_EQ(v.Zoomed, -1);
        EXPECT_EQ(t.tk.text(k.EditHandle[5]), std::to_string(v.ShownWidth));
        EXPECT_EQ(t.tk.text(k.EditHandle[6]), std::to_string(v.ShownHeight));
        const ui::Rect outer = t.tk.outerRect(window());
        EXPECT_LE(outer.w, c.area.w);
        EXPECT_LE(outer.h, c.area.h);
        const int fitted = v.ShownWidth;
        ZOOMIN(app);
        EXPECT_GT(v.ShownWidth, fitted);
        TOOLCOMMAND(app, 10); // 原寸
        EXPECT_EQ(v.ShownWidth, c.w);
        EXPECT_EQ(v.Zoomed, 0);
    }
    // One that fits opens at its own size.
    t.desk.setWorkArea(std::nullopt);
    writeBmp("fits.bmp", 1000, 700);
    open("fits.bmp");
    EXPECT_EQ(app.viewer.ShownWidth, 1000);
    EXPECT_EQ(app.viewer.Zoomed, 0);
}

// A reduced new picture is drawn straight from the pixel buffer; the window keeps a full-size
// bitmap of it all the same, which later draws use while the buffer holds other pictures.
TEST_F(ImageWindowTest, AReducedPictureDrawsAsItsRedrawsDo) {
    const Painter stripes = [](int x, int y) { // 64 colours, for the 8-bit file too
        return std::uint32_t((x * 7 + y) % 8 * 32) | std::uint32_t(y / 3 % 8 * 32) << 8;
    };
    for (int bits : {24, 8}) {
        SCOPED_TRACE(bits);
        writeBmp("big.bmp", 1500, 900, bits, stripes);
        open("big.bmp");
        const ViewerState& v = app.viewer;
        ASSERT_LT(v.ShownWidth, 1500);
        const auto picture = [&] {
            std::vector<std::uint32_t> seen;
            for (int y = 0; y < v.ShownHeight; y += 7)
                for (int x = 0; x < v.ShownWidth; x += 5)
                    seen.push_back(windowPixel(v.X0 + x, v.Y0 + y));
            return seen;
        };
        const std::vector<std::uint32_t> first = picture();
        EXPECT_EQ(first.front(), stripes(0, 0));
        // Another file through the pixel buffer and slot 0, as the thumbnail page loads them.
        app.imaging.Load.SourceFileName = writeBmp("other.bmp", 30, 20);
        imaging::LOADBYNAME(app);
        app.imaging.Draw.NewImage = 0;
        REDISPLAY(app);
        EXPECT_EQ(picture(), first);
    }
}

// At its own size a picture larger than the work area is seen in part, in a window within the
// work area; the scroll keys and a drag on the picture move the part seen, never beyond the
// picture.
TEST_F(ImageWindowTest, APictureLargerThanTheWindowPans) {
    const ui::Rect area{0, 0, 1280, 1024};
    writeBmp("big.bmp", 2000, 1500);
    makeList(2);
    app.folders.ImageList[0] = entryFor("big.bmp");
    app.viewer.CurrentIndex = 0;
    app.viewer.NavigationEnabled = -1;
    SHOWIMAGE(app);
    TOOLCOMMAND(app, 10); // 原寸
    const ViewerState& v = app.viewer;
    ASSERT_EQ(v.ShownWidth, 2000);
    const ui::Rect outer = t.tk.outerRect(window());
    EXPECT_LE(outer.w, area.w);
    EXPECT_LE(outer.h, area.h);
    const auto& seen = v.RepaintState;
    const ui::Rect client = t.tk.clientRect(window());
    EXPECT_EQ(seen[0] + seen[2], client.w);
    EXPECT_EQ(seen[1] + seen[3], client.h);
    auto shows = [&](int x, int y) { // the picture's pixel x, y at the part's top left corner
        EXPECT_EQ(v.PanX, x);
        EXPECT_EQ(v.PanY, y);
        EXPECT_EQ(windowPixel(seen[0], seen[1]), checker(x, y));
        EXPECT_EQ(windowPixel(seen[0] + 5, seen[1] + 3), checker(x + 5, y + 3));
    };
    shows(0, 0);

    IMAGEKEY(app, 82); // Down
    const int down = std::max(seen[3] / 10, 16);
    shows(0, down);
    IMAGEKEY(app, 81); // Up
    IMAGEKEY(app, 81);
    shows(0, 0);
    t.desk.setKey(ui::vk::Shift, true);
    IMAGEKEY(app, 72); // Shift+Right pans instead of stepping
    EXPECT_EQ(v.CurrentIndex, 0);
    shows(std::max(seen[2] / 10, 16), 0);
    t.desk.setKey(ui::vk::Shift, false);

    // A drag begun on the picture: the picture follows the pointer, up to its far corner.
    const ui::Point at{client.x + seen[0] + 100, client.y + seen[1] + 100};
    t.desk.setPointer(at);
    IMAGEDRAG(app, true);
    t.desk.setPointer({at.x - 30, at.y - 50});
    IMAGEDRAG(app, true);
    shows(std::max(seen[2] / 10, 16) + 30, 50);
    t.desk.setPointer({at.x - 5000, at.y - 5000});
    IMAGEDRAG(app, true);
    shows(2000 - seen[2], 1500 - seen[3]);
    IMAGEDRAG(app, false);
    t.desk.setPointer({at.x + 5000, at.y});
    IMAGEDRAG(app, true); // a press outside the picture starts no drag
    IMAGEDRAG(app, true);
    shows(2000 - seen[2], 1500 - seen[3]);

    // The tip of a tool bar button redraws the part seen, not the picture's corner.
    const ui::Point onButton = t.tk.clientToScreen(window(), {6, 12});
    t.desk.setPointerPath({onButton, onButton, {at.x, at.y}});
    TOOLTIP(app);
    shows(2000 - seen[2], 1500 - seen[3]);

    // Stepping (Right without Shift) shows the next picture from its top left corner.
    IMAGEDRAG(app, false);
    IMAGEKEY(app, 72);
    EXPECT_EQ(v.CurrentIndex, 1);
    EXPECT_EQ(v.PanX, 0);
    EXPECT_EQ(v.PanY, 0);
}

TEST_F(ImageWindowTest, DrawPositionStaysBelowTheStripAndInside) {
    EXPECT_EQ(drawPosition(532, 220, 200, 150), std::make_pair(166, 50));
    EXPECT_EQ(drawPosition(800, 600, 300, 900), std::make_pair(250, 30)); // taller than the area
    EXPECT_EQ(drawPosition(800, 600, 1200, 100), std::make_pair(0, 265)); // wider than the area
}

TEST_F(ImageWindowTest, ShowsTitleControlsAndToolbar) {
    writeBmp("a.bmp", 40, 30);
    open("a.bmp");
    ASSERT_TRUE(imageWindowExists(app));
    EXPECT_EQ(title(), "個別画像ウィンドウ - " + folder() + "a.bmp");
    EXPECT_EQ(app.viewer.FullPath, folder() + "a.bmp");
    const ui::Rect edit5 = t.tk.outerRect(app.core.EditHandle[5]);
    const ui::Rect client = t.tk.clientRect(window());
    EXPECT_EQ(edit5.x - client.x, 300);
    EXPECT_EQ(edit5.w, 48);
    EXPECT_EQ(edit5.h, 27);
    EXPECT_EQ(t.tk.font(app.core.EditHandle[6]).size, 17);
    EXPECT_FALSE(t.tk.isVisible(app.core.PictureHandle[9]));
    EXPECT_TRUE(t.tk.menuEnabled(window(), "f5m12"));
    // The greyed "原画像に戻す" differs from its usable look once zoomed.
    const ui::Handle strip = app.core.PictureHandle[2];
    const platform::Surface before = t.tk.surface(strip);
    ZOOMIN(app);
    EXPECT_NE(t.tk.surface(strip).pixels, before.pixels);
    // The window background is the image-window colour.
    EXPECT_EQ(windowPixel(1, 40), 0xFF0000u);
}

TEST_F(ImageWindowTest, SteppingWrapsAroundAList) {
    makeList(12);
    ViewerState& v = app.viewer;
    v.NavigationEnabled = -1;
    v.CurrentIndex = 11;
    v.NavigationStep = 1;
    SHOWIMAGE(app);
    EXPECT_EQ(v.CurrentIndex, 0);
    EXPECT_EQ(title(), "個別画像ウィンドウ - " + folder() + "img0.bmp");
    v.NavigationStep = -1;
    SHOWIMAGE(app);
    EXPECT_EQ(v.CurrentIndex, 11);
    EXPECT_EQ(v.ShownWidth, 8 + 11);
}

TEST_F(ImageWindowTest, AfterADeletionTheNextImageTakesTheSameIndex) {
    makeList(5);
    ViewerState& v = app.viewer;
    v.CurrentIndex = 2;
    v.NavigationStep = 0;
    SHOWIMAGE(app);
    // The shown file went; the list closed up behind it.
    app.folders.ImageList.erase(app.folders.ImageList.begin() + 2);
    app.folders.ImageCount = 4;
    v.DeletedFlag = 1;
    v.NavigationStep = -1;
    SHOWIMAGE(app);
    EXPECT_EQ(v.CurrentIndex, 2);
    EXPECT_EQ(v.CurrentEntry.fileName, "img3.bmp");
    EXPECT_EQ(v.DeletedFlag, 0);
    // The last file deleted: the list starts again.
    v.CurrentIndex = 4;
    v.DeletedFlag = 1;
    v.NavigationStep = 1;
    SHOWIMAGE(app);
    EXPECT_EQ(v.CurrentEntry.fileName, "img0.bmp");
}

TEST_F(ImageWindowTest, AnEmptyListOnlyGreysNavigation) {
    makeList(2);
    app.viewer.NavigationEnabled = -1;
    SHOWIMAGE(app);
    app.folders.ImageCount = 0;
    const std::string shown = title();
    app.viewer.NavigationStep = 1;
    SHOWIMAGE(app);
    EXPECT_EQ(app.viewer.NavigationEnabled, 0);
    EXPECT_EQ(title(), shown);
}

TEST_F(ImageWindowTest, AnUnreadableFileKeepsThePreviousPicture) {
    writeBmp("good.bmp", 60, 40);
    writeFile("bad.bmp", {'B', 'M', 1, 2, 3});
    writeFile("notes.txt", {'x'});
    open("good.bmp");
    ZOOMIN(app);
    const std::string shown = title();
    const std::int16_t x0 = app.viewer.X0, y0 = app.viewer.Y0;
    for (const char* name : {"bad.bmp", "notes.txt", "gone.bmp"}) {
        SCOPED_TRACE(name);
        t.desk.queueAnswer(ui::Answer::Ok);
        open(name);
        ASSERT_FALSE(t.desk.shown().empty());
        EXPECT_EQ(t.desk.shown().back().title, "画像形式の不一致");
        EXPECT_EQ(t.desk.shown().back().text, "処理対象となる画像形式ではありません。");
        EXPECT_EQ(title(), shown);
        EXPECT_EQ(app.viewer.CurrentEntry.fileName, "good.bmp");
        EXPECT_EQ(app.viewer.Zoomed, -1);
        EXPECT_EQ(windowPixel(x0, y0), checker(0, 0));
    }
    // The previous picture still zooms from what is loaded.
    ZOOMOUT(app);
    EXPECT_EQ(app.viewer.ShownWidth, 59);
    EXPECT_EQ(windowPixel(app.viewer.X0, app.viewer.Y0), checker(0, 0));
}

TEST_F(ImageWindowTest, AFailedOpenLeavesTheStepButtonsOfThePictureShown) {
    makeList(3);
    writeFile("bad.bmp", {'B', 'M', 1, 2, 3});
    app.viewer.NavigationEnabled = -1;
    SHOWIMAGE(app);
    t.desk.queueAnswer(ui::Answer::Ok);
    open("bad.bmp");
    EXPECT_EQ(app.viewer.NavigationEnabled, -1);
    app.viewer.NavigationStep = 1;
    SHOWIMAGE(app);
    EXPECT_EQ(title(), "個別画像ウィンドウ - " + folder() + "img1.bmp");
}

TEST_F(ImageWindowTest, AFirstFileThatCannotBeShownOpensNoWindow) {
    writeFile("bad.bmp", {'B', 'M'});
    t.desk.queueAnswer(ui::Answer::Ok);
    open("bad.bmp");
    EXPECT_FALSE(imageWindowExists(app));
    EXPECT_EQ(t.desk.shown().size(), 1u);
}

TEST_F(ImageWindowTest, RepaintCopiesThePictureFromSlot5) {
    writeBmp("a.bmp", 50, 40);
    open("a.bmp");
    const int x0 = app.viewer.X0, y0 = app.viewer.Y0;
    t.tk.clear(window());
    ASSERT_EQ(windowPixel(x0, y0), 0xFF0000u);
    app.core.RedrawPending = 1;
    REPAINTIMAGE(app);
    EXPECT_EQ(windowPixel(x0, y0), checker(0, 0));
    EXPECT_EQ(windowPixel(x0 + 49, y0 + 39), checker(49, 39));
    EXPECT_EQ(app.core.RedrawPending, 0);
}

TEST_F(ImageWindowTest, ZoomReusesTheLoadedImage) {
    writeBmp("a.bmp", 40, 20);
    open("a.bmp");
    std::filesystem::remove(folder() + "a.bmp"); // a reload would fail now
    ZOOMIN(app);
    ZOOMIN(app);
    EXPECT_EQ(app.viewer.ShownWidth, 48);
    EXPECT_EQ(app.viewer.ShownHeight, 24);
    EXPECT_EQ(t.tk.text(app.core.EditHandle[5]), "48");
    EXPECT_EQ(t.tk.text(app.core.EditHandle[6]), "24");
    EXPECT_EQ(windowPixel(app.viewer.X0 + 47, app.viewer.Y0 + 23), checker(39, 19));
    EXPECT_TRUE(t.desk.shown().empty());
}

} // namespace
} // namespace viewer_test
