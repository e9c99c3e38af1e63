/*
 * Checks the image window's toolbar: where its buttons lie, how zoom steps are sized, and what
 * hovering, pressing and typing a size do. The first two tests call plain functions with tables of
 * numbers. The others open a picture, script the pointer, mouse button, focus or keys, and then
 * run the tip or a command directly. Results are read from the viewer's shown size and zoom flag,
 * from hooks that record calls, and from pixels of the strip. Here -1 means set and 0 not set in
 * the zoom flag.
 */
#include "ViewerFixture.h"
#include "viewer/Toolbar.h"

namespace viewer_test {
namespace {

TEST(ToolbarGeometry, ButtonsGroupsAndGaps) {
    struct Case {
        int x, y, button;
    };
    // A button covers 20 columns and rows 4 to 24, and the next starts 24 further on. Before
    // buttons 3, 5 and 8 the gap is 8 wider: button 2 covers 52 to 71, and button 3 starts at 80,
    // not 76.
    const Case cases[] = {
        {3, 10, -1},   {4, 10, 0},    {23, 4, 0},    {24, 10, -1},  {27, 10, -1},  {28, 24, 1},
        {52, 10, 2},   {71, 10, 2},   {72, 10, -1},  {79, 10, -1},  {80, 10, 3},   {103, 10, -1},
        {104, 10, 4},  {123, 10, 4},  {124, 10, -1}, {132, 10, 5},  {180, 10, 7},  {199, 10, 7},
        {200, 10, -1}, {208, 10, 8},  {232, 10, 9},  {256, 10, 10}, {275, 10, 10}, {276, 10, -1},
        {100, 3, -1},  {100, 25, -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(buttonAt(c.x, c.y), c.button) << c.x << "," << c.y;
    // Ties the two functions together: the left edge given for a button must already hit that
    // button.
    for (int i = 0; i < kToolButtons; ++i)
        EXPECT_EQ(buttonAt(buttonLeft(i), 10), i);
}

TEST(ZoomSteps, FactorsTheOnePixelRuleAndBounds) {
    struct Case {
        int side, in, out;
    };
    // Below 200 the rows fit steps of a tenth, from 200 on a twentieth. 199 gives 218.9, rounded
    // to 219, and 179.1, cut to 179. 4 would stay 4 when enlarged, so it moves by one pixel to 5.
    // Results stay within 1 and 2500: 2400 would reach 2520 and stops at 2500, and 3000 comes back
    // to 2500 either way.
    const Case cases[] = {{1, 2, 1},         {2, 3, 1},          {4, 5, 3},
                          {10, 11, 9},       {11, 12, 9},        {199, 219, 179},
                          {200, 210, 190},   {2400, 2500, 2280}, {2500, 2500, 2375},
                          {3000, 2500, 2500}};
    for (const Case& c : cases) {
        EXPECT_EQ(zoomInSide(c.side), c.in) << c.side;
        EXPECT_EQ(zoomOutSide(c.side), c.out) << c.side;
    }
}

// The scripted pointer works in screen coordinates while the tests think in those of the strip, so
// positions pass through a conversion first.
class ToolbarTest : public ViewerTest {
protected:
    // Screen position of client point (x, y) of the image window.
    ui::Point onStrip(int x, int y) { return t.tk.clientToScreen(window(), {x, y}); }
    ui::Handle strip() const { return app.core.PictureHandle[2]; }
    ui::Handle tip() const { return app.core.PictureHandle[9]; }
    platform::ColorRef stripPixel(int x, int y) { return t.tk.pixel(strip(), x, y); }
};

TEST_F(ToolbarTest, HitFollowsThePointerOnTheStripOnly) {
    writeBmp("a.bmp", 40, 30);
    open("a.bmp");
    t.desk.setPointer(onStrip(210, 10));
    EXPECT_EQ(TOOLBARHIT(app), 8);
    t.desk.setPointer(onStrip(230, 10)); // the gap between 8 and 9
    EXPECT_EQ(TOOLBARHIT(app), -1);
    t.desk.setPointer(onStrip(210, 10));
    // The position alone would still hit button 8; the window reported under the pointer decides
    // against it.
    t.desk.setWindowAt(window()); // something else lies over the strip
    EXPECT_EQ(TOOLBARHIT(app), -1);
}

TEST_F(ToolbarTest, PressingRunsTheCommandOnReleaseWhereverThePointerIs) {
    writeBmp("a.bmp", 40, 30);
    open("a.bmp");
    // Rest on "拡 大", press, drag away, release away from the button.
    const ui::Point on = onStrip(212, 12), away = onStrip(600, 300);
    // The command is tied to the press on the button, so it still runs although the pointer is far
    // away by the time of the release.
    t.desk.setPointerPath({on, on, on, away});
    t.desk.setButtonSequence({{true}, {true}, {false}});
    TOOLTIP(app);
    EXPECT_EQ(app.viewer.ShownWidth, 44);
    EXPECT_EQ(app.viewer.Zoomed, -1);
    EXPECT_EQ(app.core.RedrawPending, 0);
    EXPECT_FALSE(t.tk.isVisible(tip()));
    // The frame is erased again.
    EXPECT_EQ(stripPixel(207, 4), kToolbarFace);
    // Button 8 covers columns 208 to 227 and rows 4 to 24, so the two points probed, (207, 4) and
    // (228, 25), lie just outside its opposite corners, where the frame runs.
    EXPECT_EQ(stripPixel(228, 25), kToolbarFace);
}

TEST_F(ToolbarTest, TipBoxNamesTheButtonBesideIt) {
    writeBmp("a.bmp", 40, 30);
    open("a.bmp");
    ui::Rect tipRect;
    bool visible = false;
    platform::ColorRef corner = 0, inside = 0;
    // The tip is hidden again when TOOLTIP returns, so it is measured from inside the command,
    // which runs while the tip is still up.
    app.viewer.Hooks.OpenDialog = [&](App&) {
        visible = t.tk.isVisible(tip());
        tipRect = t.tk.outerRect(tip());
        corner = t.tk.pixel(tip(), 0, 0);
        inside = t.tk.pixel(tip(), 1, 1);
    };
    const ui::Point on = onStrip(6, 12);
    t.desk.setPointerPath({on, on, onStrip(600, 300)});
    t.desk.setButtonSequence({{true}, {false}});
    TOOLTIP(app);
    EXPECT_TRUE(visible);
    const ui::Rect client = t.tk.clientRect(window());
    // The left edge of button 0 is 4, and the tip starts 12 further right.
    EXPECT_EQ(tipRect.x - client.x, 4 + 12);
    EXPECT_EQ(tipRect.y - client.y, 38);
    // The text size plus 8 in both directions; the border is black, and the fill begins one pixel
    // in.
    EXPECT_EQ(tipRect.w, t.tk.textWidth(tip(), "開  く") + 8);
    EXPECT_EQ(tipRect.h, t.tk.textHeight(tip(), "開  く") + 8);
    EXPECT_EQ(corner, 0x000000u);
    EXPECT_EQ(inside, 0xE0FFFFu);
    EXPECT_FALSE(t.tk.isVisible(tip()));
}

TEST_F(ToolbarTest, EnterInASizeBoxEndsTheTip) {
    writeBmp("a.bmp", 40, 30);
    open("a.bmp");
    t.desk.setPointer(onStrip(212, 12)); // stays on the button
    t.desk.setFocus(app.core.EditHandle[5]);
    // The pointer never leaves and no click is scripted, so the Enter key is what ends the tip
    // here. The width of 40 shows that no command ran.
    t.desk.setKey(ui::vk::Return, true);
    TOOLTIP(app);
    EXPECT_FALSE(t.tk.isVisible(tip()));
    EXPECT_EQ(app.viewer.ShownWidth, 40);
}

TEST_F(ToolbarTest, UnusableButtonsShowATipButIgnoreClicks) {
    writeBmp("a.bmp", 40, 30);
    open("a.bmp");
    int opened = 0;
    app.viewer.Hooks.OpenDialog = [&](App&) { ++opened; };
    // "原画像に戻す" while not zoomed, and "前の画像表示" without a list.
    for (int x : {258, 82}) {
        const ui::Point on = onStrip(x, 12);
        t.desk.setPointerPath({on, on, on, onStrip(600, 300)});
        t.desk.setButtonSequence({{true}, {false}});
        TOOLTIP(app);
        EXPECT_EQ(app.viewer.ShownWidth, 40);
        // 3 less than the pointer's column is the column just left of the button, 255 and 79,
        // where a frame would show.
        EXPECT_EQ(stripPixel(x - 3, 4), kToolbarFace);
    }
    // "開 く" is always usable and runs its hook.
    const ui::Point on = onStrip(6, 12);
    t.desk.setPointerPath({on, on, onStrip(600, 300)});
    t.desk.setButtonSequence({{true}, {false}});
    TOOLTIP(app);
    // A count of one also shows that neither of the two presses before reached this hook.
    EXPECT_EQ(opened, 1);
}

TEST_F(ToolbarTest, ButtonsRunTheirCommands) {
    makeList(3);
    app.viewer.NavigationEnabled = -1;
    SHOWIMAGE(app);
    std::vector<std::string> calls;
    ViewerHooks& h = app.viewer.Hooks;
    h.EditStart = [&](App&, int mode) { calls.push_back("edit" + std::to_string(mode)); };
    h.CopyShown = [&](App&) { calls.push_back("copy"); };
    h.DeleteShown = [&](App&) { calls.push_back("delete"); };
    for (int i : {2, 5, 6, 7})
        TOOLCOMMAND(app, i);
    EXPECT_EQ(calls, (std::vector<std::string>{"edit2", "edit1", "copy", "delete"}));
    TOOLCOMMAND(app, 4);
    EXPECT_EQ(app.viewer.CurrentEntry.fileName, "img1.bmp");
    TOOLCOMMAND(app, 3);
    TOOLCOMMAND(app, 3);
    // One step forward led to img1; two steps back go through the first picture and round to the
    // last of the three.
    EXPECT_EQ(app.viewer.CurrentEntry.fileName, "img2.bmp");
    TOOLCOMMAND(app, 8);
    TOOLCOMMAND(app, 8);
    // Two steps up from 10: first 11, then 12.1, shown as 12.
    EXPECT_EQ(app.viewer.ShownWidth, 12);
    TOOLCOMMAND(app, 10); // back to its own size
    EXPECT_EQ(app.viewer.ShownWidth, 10);
    EXPECT_EQ(app.viewer.Zoomed, 0);
}

TEST_F(ToolbarTest, ZoomOfADeletedFileStaysInert) {
    writeBmp("a.bmp", 40, 30);
    open("a.bmp");
    app.viewer.FileOpsEnabled = 0;
    ZOOMIN(app);
    EXPECT_EQ(app.viewer.ShownWidth, 44);
    // The picture does grow, but the zoom flag stays 0, and with it the menu entry and buttons 1
    // and 10 stay unusable.
    EXPECT_EQ(app.viewer.Zoomed, 0);
    EXPECT_FALSE(t.tk.menuEnabled(window(), "f5m12"));
    EXPECT_FALSE(buttonUsable(app, 1));
    EXPECT_FALSE(buttonUsable(app, 10));
}

TEST_F(ToolbarTest, SizeBoxesSetTheShownSizeWithinBounds) {
    writeBmp("a.bmp", 40, 30);
    open("a.bmp");
    struct Case {
        const char *w, *h;
        int shownW, shownH;
    };
    // The rows build on one another: a refused entry keeps the size of the row before. One side
    // out of range refuses both, so 7 x 2501 leaves 2500 x 1.
    const Case cases[] = {{"120", "80", 120, 80}, {"3000", "80", 120, 80}, {"0", "5", 120, 80},
                          {"abc", "5", 120, 80},  {"2500", "1", 2500, 1},  {"7", "2501", 2500, 1}};
    for (const Case& c : cases) {
        t.tk.setText(app.core.EditHandle[5], c.w);
        t.tk.setText(app.core.EditHandle[6], c.h);
        SIZEBOXES(app);
        EXPECT_EQ(app.viewer.ShownWidth, c.shownW) << c.w << " x " << c.h;
        EXPECT_EQ(app.viewer.ShownHeight, c.shownH) << c.w << " x " << c.h;
    }
    EXPECT_EQ(app.viewer.Zoomed, -1);
}

// Enter that confirmed a dialog is still down when the main loop next looks at the boxes.
TEST_F(ToolbarTest, SizeBoxesShowingTheShownSizeChangeNothing) {
    writeBmp("a.bmp", 40, 30);
    open("a.bmp");
    // Kept to compare handles: a redraw would be expected to put another bitmap in the slot, even
    // at the same size.
    const auto picture = app.imaging.Slots.OffscreenBitmap[5];
    SIZEBOXES(app);
    EXPECT_EQ(app.viewer.Zoomed, 0);
    EXPECT_EQ(app.imaging.Slots.OffscreenBitmap[5], picture) << "the picture was drawn again";
    EXPECT_FALSE(buttonUsable(app, 10));
}

} // namespace
} // namespace viewer_test
