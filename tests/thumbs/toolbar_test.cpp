// The tool bars of the thumbnail window: hits, looks, tips and what the buttons do.
#include "core/EndRequests.h"
#include "core/ErrorHandler.h"
#include "thumbs/AreaDialog.h"
#include "thumbs/Bitmaps.h"
#include "thumbs/Toolbar.h"
#include "thumbs/ToolbarActions.h"
#include "thumbs/ToolbarBoxes.h"
#include "toolbar_fixture.h"

#include <csignal>

namespace thumbstest {
namespace {

// Each case probes an edge. On the thumbnail bar button 0 covers x 4 to 23 and y 5 to 24, so 24
// and 27 fall in the gap before button 1 at x 28. The last button starts at 320 and is hit at 338
// but not at 339, which makes it 19 pixels wide where button 0 has 20.
TEST(ToolbarHits, IconsGapsAndGroups) {
    struct Case {
        int x, y, button;
    };
    for (const Case& c : {Case{4, 5, 0},     Case{23, 24, 0},   Case{24, 10, -1}, Case{27, 10, -1},
                          Case{28, 10, 1},   Case{71, 10, 2},   Case{72, 10, -1}, Case{80, 10, 3},
                          Case{100, 10, -1}, Case{104, 10, 4},  Case{156, 10, 6}, Case{184, 10, 7},
                          Case{208, 10, 8},  Case{250, 10, -1}, Case{272, 10, 9}, Case{296, 10, 10},
                          Case{338, 24, 11}, Case{339, 10, -1}, Case{10, 4, -1},  Case{10, 25, -1}})
        EXPECT_EQ(thumbButtonAt(c.x, c.y), c.button) << c.x << "," << c.y;
    // The information bar stacks its buttons in three rows, starting at y 5, 35 and 65. Its first
    // row has no fourth button, so (76, 5) misses while (76, 54) hits button 6. Button 10 starts
    // at x 76 and is hit up to 91, so it is narrower than the 20-pixel button 0.
    for (const Case& c : {Case{4, 5, 0}, Case{52, 24, 2}, Case{76, 5, -1}, Case{24, 10, -1},
                          Case{4, 30, -1}, Case{4, 35, 3}, Case{76, 54, 6}, Case{28, 65, 8},
                          Case{91, 84, 10}, Case{92, 70, -1}, Case{10, 85, -1}})
        EXPECT_EQ(infoButtonAt(c.x, c.y), c.button) << c.x << "," << c.y;
    EXPECT_EQ(thumbButtonIcon(11).x, 320);
    EXPECT_EQ(infoButtonIcon(10).x, 76);
    EXPECT_EQ(infoButtonIcon(10).y, 65);
}

// Below 200 a step is a tenth of the side, from 200 on a twentieth: 199 grows by 19.9 to 219,
// while 200 grows by 10 to 210. Small sides still grow by at least one pixel, so 4 becomes 5.
TEST(ToolbarSizes, EnlargeAndShrinkSteps) {
    struct Case {
        int side, larger, smaller;
    };
    for (const Case& c : {Case{80, 88, 72}, Case{70, 77, 63}, Case{4, 5, 4}, Case{1, 2, 1},
                          Case{199, 219, 179}, Case{200, 210, 190}, Case{400, 420, 380}})
        EXPECT_EQ(enlargeSide(c.side, 5000), c.larger) << c.side;
    // Shrinking follows the same two rates but may stand still: a tenth of 4 rounds away and 4
    // stays 4, and 1 never reaches 0.
    for (const Case& c : {Case{80, 88, 72}, Case{4, 5, 4}, Case{1, 2, 1}, Case{200, 210, 190}})
        EXPECT_EQ(shrinkSide(c.side), c.smaller) << c.side;
    // The second argument is a ceiling: 5% on 1000 would give 1050, and the limit cuts it to 1004.
    EXPECT_EQ(enlargeSide(1000, 1004), 1004);
}

// The number is read from the front of the text and reading stops at the first character that does
// not belong to it, so "7.5px" gives 7.5. Text without a leading number gives 0, and a huge value
// is capped at 1e9.
TEST(ToolbarBoxes, LeadingNumbers) {
    struct Case {
        const char* text;
        double value;
    };
    for (const Case& c : {Case{"12", 12}, Case{" -5", -5}, Case{"7.5px", 7.5}, Case{"abc", 0},
                          Case{"", 0}, Case{"99999999999999", 1e9}})
        EXPECT_DOUBLE_EQ(leadingNumber(c.text), c.value) << c.text;
}

class ToolbarTest : public ToolbarFixture {
protected:
    void SetUp() override { showFolder(30); } // 24 a page: pages of 24 and 6

    // Hovers button b of the thumbnail tool bar; pressed when press is set.
    void hoverThumbButton(int b, bool press = false) {
        // The point 5 pixels inside the icon lies clear of the gaps and edges, so the hit is sure
        // to be button b.
        const ui::Point icon = thumbButtonIcon(b);
        restAt({icon.x + 5, icon.y + 5});
        if (press)
            pressLeft();
        THUMBTOOLBAR(app);
        // Releasing the mouse buttons here keeps a press from carrying over into the next call of
        // the same test.
        t.desk.setButtons({});
    }
    void hoverInfoButton(int b, bool press = false) {
        const ui::Point icon = infoButtonIcon(b);
        restAt({icon.x + 5, icon.y + 5});
        if (press)
            pressLeft();
        INFOTOOLBAR(app);
        t.desk.setButtons({});
    }
    // Reads a pixel of the thumbnail tool bar in the bar's own coordinates, where the icons start
    // at y 5.
    ui::ColorRef barPixel(int x, int y) { return t.tk.pixel(picture(1), x, y); }
};

TEST_F(ToolbarTest, TheBarShowsItsIconsAndTheTipWithARaisedFrameWhileHovered) {
    EXPECT_EQ(barPixel(340, 15), ui::colourOfCode(14)) << "the face of the bar";
    const ui::Handle icons = app.core.Bitmap[thumbs::BmpHozon1];
    EXPECT_EQ(barPixel(28 + 10, 5 + 10), t.tk.pixel(icons, 10, 10));

    // While the pointer rests, the tip is in the status line; afterwards the title comes back.
    const ui::Point icon = thumbButtonIcon(1);
    t.desk.setPointerPath({onScreen(icon.x + 3, 10)});
    EXPECT_EQ(THUMBTOOLBARHIT(app), 1);
    hoverThumbButton(1);
    EXPECT_EQ(status(), "Lumicade10");
    // One pixel left of the icon and one above it is the corner of the raised frame, so finding
    // the face colour there shows that the frame was erased.
    EXPECT_EQ(barPixel(icon.x - 1, 4), ui::colourOfCode(14)) << "the frame is gone";

    // The 4-pixel gap between the open and the save icon is no button: no tip.
    t.tk.setText(edit(4), "before");
    // x 24 is the first pixel after button 0. The marker text "before" must survive, which proves
    // that the bar wrote neither a tip nor the window title.
    restAt({24, 10});
    THUMBTOOLBAR(app);
    EXPECT_EQ(status(), "before");
}

// A logout while the pointer rests on a button, or holds one down, ends the program at once.
TEST_F(ToolbarTest, AnEndSignalEndsTheProgramWhilePointerRestsOnAButton) {
    catchEndRequests(app);
    for (const bool held : {false, true}) {
        const ui::Point icon = thumbButtonIcon(held ? 9 : 1);
        restAt({icon.x + 5, icon.y + 5}, 50); // long enough to be seen waiting
        if (held) {                           // then let go: a regression fails instead of hanging
            // The left button reads as held for 50 samples and then as released. The wait for the
            // release therefore finishes even if the end request goes unnoticed, and the test then
            // fails on the missing exception.
            std::vector<ui::ButtonState> down(50, {.left = true});
            down.push_back({});
            t.desk.setButtonSequence(down);
        }
        // raise returns only after the handler has run, so the request is already pending when the
        // tool bar starts to wait.
        std::raise(SIGTERM);
        EXPECT_THROW(THUMBTOOLBAR(app), ProgramEnd) << (held ? "held" : "resting");
        // The flag stays set after the throw. Without this reset the second round would end
        // because of the first round's signal.
        app.core.EndRequested = false;
        t.desk.setButtons({});
    }
}

// Buttons 7 and 8 depend on the page number and buttons 3 and 4 on whether an entry is marked.
// Button 6 is usable even with nothing marked. The fixture opens on page 1 of 2, so only the way
// forward is open.
TEST_F(ToolbarTest, UsableButtonsByPageAndMarks) {
    EXPECT_FALSE(BUTTONUSABLE(app, 7)) << "no previous page on page 1";
    EXPECT_TRUE(BUTTONUSABLE(app, 8));
    EXPECT_FALSE(BUTTONUSABLE(app, 3)) << "nothing selected";
    EXPECT_FALSE(BUTTONUSABLE(app, 4));
    EXPECT_TRUE(BUTTONUSABLE(app, 6));
    ts().HoverIndex = 2;
    MARKENTRY(app);
    EXPECT_TRUE(BUTTONUSABLE(app, 3));
    EXPECT_TRUE(BUTTONUSABLE(app, 4));
}

TEST_F(ToolbarTest, PressesOfButtonsThatAreNotUsableDoNothing) {
    int copies = 0, deletes = 0;
    // The hooks stand in for the real copy and delete, so a press can be counted without touching
    // files.
    ts().CopyMarked = [&](App&) { ++copies; };
    ts().DeleteMarked = [&](App&) { ++deletes; };
    hoverThumbButton(7, true);
    EXPECT_EQ(ts().PageNumber, 1);
    EXPECT_EQ(barPixel(thumbButtonIcon(7).x - 1, 4), ui::colourOfCode(14)) << "no frame";
    hoverThumbButton(3, true);
    hoverThumbButton(4, true);
    // The sum is zero only if neither hook ran, since both counters can only rise.
    EXPECT_EQ(copies + deletes, 0);

    ts().HoverIndex = 0;
    MARKENTRY(app);
    hoverThumbButton(3, true);
    EXPECT_EQ(copies, 1);
    // Entry 0 is marked again before the delete button is tried, because that button works only
    // while something is marked.
    ts().HoverIndex = 0;
    MARKENTRY(app);
    hoverThumbButton(4, true);
    EXPECT_EQ(deletes, 1);
}

// Two pages are enough to see both ends: button 8 goes from 1 to 2 and is then unusable, and
// button 7 leads back. Buttons 1 and 2 reach the save and print hooks, once for each press.
TEST_F(ToolbarTest, PagingAndTheHooksOfThePageImage) {
    int saves = 0, prints = 0;
    ts().SavePage = [&](App&) { ++saves; };
    ts().PrintPage = [&](App&) { ++prints; };
    hoverThumbButton(8, true);
    EXPECT_EQ(ts().PageNumber, 2);
    EXPECT_FALSE(BUTTONUSABLE(app, 8)) << "the last page";
    hoverThumbButton(7, true);
    EXPECT_EQ(ts().PageNumber, 1);
    hoverThumbButton(1, true);
    hoverThumbButton(2, true);
    EXPECT_EQ(saves, 1);
    EXPECT_EQ(prints, 1);
}

TEST_F(ToolbarTest, EnlargeAndShrinkRedrawThePage) {
    hoverThumbButton(9, true);
    EXPECT_EQ(ts().ThumbWidth, 88);
    EXPECT_EQ(ts().ThumbHeight, 77);
    EXPECT_EQ(t.tk.text(edit(2)), "88");
    // Shrinking is no exact inverse of enlarging: 80 grows to 88, but a tenth off 88 is 79.2,
    // which gives 79, and 77 gives 69 where it began at 70.
    hoverThumbButton(10, true);
    EXPECT_EQ(ts().ThumbWidth, 79);
    EXPECT_EQ(ts().ThumbHeight, 69);

    // Thumbnails larger than the drawing area make it grow with them.
    ts().ThumbWidth = 780;
    ts().ThumbHeight = 500;
    // Both sides are past 200 and so grow by 5%: 780 to 819 and 500 to 525. The area takes on
    // exactly these sizes because it was smaller in both directions.
    ENLARGE(app);
    EXPECT_EQ(ts().ThumbWidth, 819);
    EXPECT_EQ(ts().AreaWidth, 819);
    EXPECT_EQ(ts().AreaHeight, 525);
    ts().ThumbWidth = ts().ThumbHeight = 1;
    SHRINK(app);
    EXPECT_EQ(ts().ThumbWidth, 1);
    EXPECT_EQ(ts().ThumbHeight, 1);
}

// The check mark of menu item f3m33 holds the state of the option, and the button, the tip and the
// icon follow it. It starts checked, so one press turns it off, changes the tip and puts the
// BmpClick icon on the bar.
TEST_F(ToolbarTest, ClickToOpenButtonSwitchesTheOptionAndItsTip) {
    const ui::Point icon = thumbButtonIcon(6);
    EXPECT_TRUE(t.tk.menuChecked(window(), "f3m33"));
    EXPECT_EQ(thumbTip(app, 6), "クリック後、原画像を表示する。");
    hoverThumbButton(6, true);
    EXPECT_FALSE(t.tk.menuChecked(window(), "f3m33"));
    EXPECT_EQ(thumbTip(app, 6), "クリック後、原画像を表示しない。");
    const ui::Handle click = app.core.Bitmap[thumbs::BmpClick];
    for (int x : {3, 10, 16})
        EXPECT_EQ(barPixel(icon.x + x, 5 + x), t.tk.pixel(click, x, x));
}

TEST_F(ToolbarTest, ViewSwitchButtonsAndTheInformationToolbar) {
    hoverThumbButton(5, true);
    EXPECT_EQ(ts().ViewMode, 1);
    // The menu command of the view on screen is greyed and the other is enabled, so f3m31 and
    // f3m32 swap states with each switch.
    EXPECT_TRUE(t.tk.menuEnabled(window(), "f3m31"));
    EXPECT_FALSE(t.tk.menuEnabled(window(), "f3m32"));
    EXPECT_FALSE(t.tk.isVisible(picture(1)));
    EXPECT_TRUE(t.tk.isVisible(picture(10)));
    EXPECT_FALSE(t.tk.isVisible(edit(4)));
    EXPECT_EQ(t.tk.outerRect(edit(1)).x, t.tk.clientRect(window()).x + 28);

    // The tip of a button shows in the box beside it.
    const ui::Point icon = infoButtonIcon(9);
    t.desk.setPointerPath({onScreen(icon.x + 3, icon.y + 3)});
    EXPECT_EQ(INFOTOOLBARHIT(app), 9);
    EXPECT_EQ(infoTip(app, 9), "次の頁");
    EXPECT_EQ(infoTip(app, 6), "クリック後原画像を表示する");
    // BUTTONUSABLE goes by the current view. Here 7 to 10 mean first, previous, next and last
    // page, while on the thumbnail bar 7 and 8 mean previous and next.
    EXPECT_FALSE(BUTTONUSABLE(app, 7)) << "first page, on page 1";
    EXPECT_FALSE(BUTTONUSABLE(app, 8));
    hoverInfoButton(9, true);
    EXPECT_EQ(ts().PageNumber, 2);
    EXPECT_FALSE(t.tk.isVisible(picture(8))) << "the tip box goes with the pointer";
    EXPECT_FALSE(BUTTONUSABLE(app, 9));
    EXPECT_FALSE(BUTTONUSABLE(app, 10));
    // With two pages, first and previous both lead from 2 to 1, and next and last both lead from 1
    // to 2. Each press therefore starts from the page where its button is usable.
    hoverInfoButton(7, true);
    EXPECT_EQ(ts().PageNumber, 1);
    hoverInfoButton(10, true);
    EXPECT_EQ(ts().PageNumber, 2);
    hoverInfoButton(8, true);
    EXPECT_EQ(ts().PageNumber, 1);

    hoverInfoButton(5, true);
    EXPECT_EQ(ts().ViewMode, 0);
    EXPECT_TRUE(t.tk.isVisible(picture(1)));
    EXPECT_FALSE(t.tk.isVisible(picture(10)));
    EXPECT_FALSE(t.tk.menuEnabled(window(), "f3m31"));
}

TEST_F(ToolbarTest, TheTipBoxOfTheInformationToolbar) {
    VIEWINFO(app);
    // The position is relative to the client area: 30 + 24 and 14 + 30 give the 54 and 44 checked
    // below. The box is as wide as its text plus 10 pixels.
    thumbs::showTipBox(app, infoTip(app, 4), 30 + 24, 14 + 30);
    const ui::Handle tip = picture(8);
    const ui::Rect r = t.tk.outerRect(tip);
    const ui::Rect client = t.tk.clientRect(window());
    EXPECT_EQ(r.x - client.x, 54);
    EXPECT_EQ(r.y - client.y, 44);
    EXPECT_EQ(r.w, t.tk.textWidth(tip, "削  除") + 10);
    EXPECT_EQ(t.tk.pixel(tip, 0, 0), 0x000000u);
    EXPECT_EQ(t.tk.pixel(tip, 2, 2), 0xE0FFFFu) << "pale yellow inside";
}

TEST_F(ToolbarTest, Popup2LeadsToTheFitAndTheDialog) {
    // The answer has to be queued before POPUP2, which opens the menu and acts on the choice
    // within the same call.
    t.desk.queuePopup(std::string(ui::kMenuDismissed));
    POPUP2(app);
    const ui::DialogRecord& menu = t.desk.shown().back();
    EXPECT_EQ(menu.menu, "MENU4");
    EXPECT_EQ(menu.at, t.tk.clientToScreen(window(), {296, 30}));
    EXPECT_EQ(ts().ThumbWidth, 80) << "dismissed: nothing";

    t.desk.queuePopup("m4sel2");
    // The dialog runs inside POPUP2, so the click on RSIZE_BTN8 is queued beforehand to act once
    // it is open.
    t.desk.queueModal([](ui::Toolkit& k, ui::Handle d) { k.click(k.control(d, "RSIZE_BTN8")); });
    POPUP2(app);
    EXPECT_EQ(t.desk.shown().back().menu, "RSIZE_INP");

    t.desk.queuePopup("m4sel1");
    POPUP2(app);
    // The fit widens the area to 1004, and all 30 thumbnails then share one page instead of
    // filling pages of 24 and 6.
    EXPECT_EQ(ts().AreaWidth, 1004);
    EXPECT_EQ(ts().PageCount, 1);
}

// Only 1 and 2 are valid pages here. The rejected texts come first and must leave page 1 in place,
// then "2" and "1" turn there and back.
TEST_F(ToolbarTest, PageBoxTurnsToTheTypedPageOrBeeps) {
    struct Case {
        const char* text;
        bool beeps;
        float page;
    };
    for (const Case& c : {Case{"0", true, 1}, Case{"3", true, 1}, Case{"", true, 1},
                          Case{"2", false, 2}, Case{"1", false, 1}}) {
        // The beep count runs on through the whole test, so each case compares it with its own
        // starting value.
        const int beeps = t.tk.beepCount();
        t.tk.setText(edit(1), c.text);
        PAGEBOX(app);
        EXPECT_EQ(t.tk.beepCount() - beeps, c.beeps ? 1 : 0) << c.text;
        EXPECT_EQ(ts().PageNumber, c.page) << c.text;
    }
}

TEST_F(ToolbarTest, SizeBoxesSetTheThumbnailsOrBeep) {
    struct Case {
        const char* w;
        const char* h;
        bool beeps;
    };
    // The bad values sit just outside the limits of 1 to 1004 for the width and 1 to 900 for the
    // height. One bad box is enough to reject both, so the width stays 80 even where only the
    // height is wrong.
    for (const Case& c : {Case{"0", "70", true}, Case{"80", "0", true}, Case{"1005", "70", true},
                          Case{"80", "901", true}, Case{"", "70", true}}) {
        const int beeps = t.tk.beepCount();
        t.tk.setText(edit(2), c.w);
        t.tk.setText(edit(3), c.h);
        SIZEBOX(app);
        EXPECT_EQ(t.tk.beepCount() - beeps, 1) << c.w << "x" << c.h;
        EXPECT_EQ(ts().ThumbWidth, 80);
    }
    t.tk.setText(edit(2), "1004");
    t.tk.setText(edit(3), "40");
    SIZEBOX(app);
    EXPECT_EQ(ts().ThumbWidth, 1004);
    EXPECT_EQ(ts().AreaWidth, 1004) << "the area grows to the thumbnails";
    EXPECT_EQ(ts().ThumbHeight, 40);
    // A height of 40 fits into the area as it is, so only the width of the area changes.
    EXPECT_EQ(ts().AreaHeight, 480);
}

TEST_F(ToolbarTest, BoxHints) {
    const ui::Rect e2 = t.tk.outerRect(edit(2));
    // The pointer stays over the width box and BOXHINTS still returns with the hint on show. Only
    // the page box makes it wait for the pointer to leave.
    t.desk.setPointer({e2.x + 5, e2.y + 5});
    BOXHINTS(app);
    EXPECT_EQ(status(), "  「幅」 入力 ＢＯＸ （ 1～1004 ）");
    const ui::Rect e3 = t.tk.outerRect(edit(3));
    t.desk.setPointer({e3.x + 5, e3.y + 5});
    BOXHINTS(app);
    EXPECT_EQ(status(), "  「高さ」 入力 ＢＯＸ （ 1～900 ）");

    // Over the page box the hint stays while the pointer does; Enter there turns the page.
    const ui::Rect e1 = t.tk.outerRect(edit(1));
    t.desk.setPointerPath({{e1.x + 5, e1.y + 5}, {e1.x + 5, e1.y + 5}, offWindow()});
    t.desk.setFocus(edit(1));
    // Return reads as down once and then as up, which makes one key press, and the focus on the
    // page box directs it there. The pointer path stays over the box for two samples before it
    // leaves, so there is time to notice the key.
    t.desk.setKeySequence(ui::vk::Return, {true, false});
    t.tk.setText(edit(1), "2");
    BOXHINTS(app);
    EXPECT_EQ(ts().PageNumber, 2);
    EXPECT_EQ(status(), "Lumicade10") << "restored when the pointer left";

    // An event for the main loop ends the wait with the hint still shown.
    t.desk.setPointerPath({{e1.x + 5, e1.y + 5}});
    // The pointer never leaves the box this time, so the posted click is what ends the wait.
    t.tk.postEvent({.kind = ui::EventKind::Click, .window = t.tk.parentWindow(edit(1))});
    BOXHINTS(app);
    EXPECT_EQ(status(), "「ページＮＯ」 入力 ＢＯＸ （ 1～2 ）");
    t.tk.discardEvents();
}

} // namespace
} // namespace thumbstest
