// Pointer tracking on the thumbnails: hits, the status line, frames and clicks.
#include "ThumbFixture.h"
#include "thumbs/KeyCursor.h"
#include "thumbs/ThumbHover.h"

namespace thumbstest {
namespace {

// Moves a scripted pointer and scripted buttons over a page of eight thumbnails and checks what
// the tracking reports, draws, marks and opens. Pointer positions and button states are set up
// before each call, because THUMBHOVER reads them while it runs. Results are read from the
// entries' marks, the menu items, the status box and single pixels just outside a cell, where the
// frames are drawn. Opening an entry and the popup menu are replaced by hooks, so the tests can
// record the calls and choose the menu's outcome.
class HoverTest : public ThumbFixture {
protected:
    void SetUp() override {
        for (int i = 0; i < 8; ++i)
            writeBitmap(std::string(1, char('a' + i)) + ".bmp", 0x0000FF);
        showImages();
        // A waiting event ends the wait in THUMBHOVER, so those left over from building the window
        // would cut the first test short.
        t.tk.discardEvents(); // the window's own resizes
        background = at(ts().MarginX + 1, ts().MarginY + 1);
        // The tests rely on this grid: entries 0 to 5 fill the first row, 6 and 7 start the
        // second, and cells 8 to 11 are empty.
        ASSERT_EQ(ts().Columns, 6);
        ASSERT_EQ(ts().Rows, 2);
        app.thumbs.ShowListEntry = [this](App& a) { opened.push_back(a.viewer.CurrentIndex); };
    }
    ThumbState& ts() { return app.thumbs; }
    // A screen point at an offset from the corner of cell k. With six columns, k = 7 is column 1
    // of row 1. k may lie past the last entry, and an offset past the cell's size reaches into the
    // gap.
    ui::Point cell(int k, int dx = 10, int dy = 10) {
        return onScreen(ts().OriginX + (k % ts().Columns) * (ts().ThumbWidth + ts().GapX) + dx,
                        ts().OriginY + (k / ts().Columns) * (ts().CellHeight + ts().GapY) + dy);
    }
    void pointAt(ui::Point p) { t.desk.setPointer(p); }
    std::string status() { return t.tk.text(thumbs::editBox(app, 4)); }
    ui::ColorRef at(int x, int y) { return t.tk.pixel(window(), x, y); }

    std::vector<int> opened;
    ui::ColorRef background = 0; // the page colour as the page shows it
};

TEST_F(HoverTest, HitsOnCellsGapsAndBeyondTheLastEntry) {
    struct Case {
        ui::Point p;
        // Zero or more on an entry, -1 inside the window but on no entry, -2 off the window. It is
        // not the entry's index: entry 7 gives 1.
        int result;
        int index;
    };
    const int w = ts().ThumbWidth;
    // Both sides of a cell's edge are tried: w - 1 is the last pixel column that still hits, while
    // w + 4 already lies in the gap.
    const Case cases[] = {
        {cell(0), 0, 0},
        {cell(7, w - 1, 5), 1, 7},
        {cell(0, w + 4, 10), -1, -1},               // the gap between two cells
        {cell(0, 10, ts().CellHeight + 3), -1, -1}, // the gap between two rows
        {cell(8), -1, -1},                          // the partly empty last row
        {cell(0, -3, 10), -1, -1},                  // left of the grid
        {{2000, 1000}, -2, -1},                     // off the window
    };
    for (const Case& c : cases) {
        pointAt(c.p);
        THUMBHIT(app);
        EXPECT_EQ(ts().HoverResult, c.result) << c.p.x << "," << c.p.y;
        // HoverIndex is compared only after a hit; the -1 in the other rows is a filler.
        if (c.result >= 0) {
            EXPECT_EQ(ts().HoverIndex, c.index);
        }
    }
}

TEST_F(HoverTest, RestingOnAnEntryShowsItsSummaryAndAFrameThatGoesAway) {
    const ImageEntry& e = app.folders.ImageList[0];
    const ui::ColorRef before = at(e.cellX - 6, e.cellY - 6);
    // The pointer rests, then moves into the gap: the summary, then the title again.
    t.desk.setPointerPath({cell(0), cell(0), cell(0), cell(0, ts().ThumbWidth + 4)});
    std::vector<std::string> seen;
    THUMBHIT(app);
    // The frame is drawn and erased here without the tracking loop, so the test itself carries the
    // cell just hit over into the Last fields.
    ts().LastIndex = ts().HoverIndex;
    ts().LastLeft = ts().CellLeft;
    ts().LastTop = ts().CellTop;
    ts().LastRight = ts().CellRight;
    ts().LastBottom = ts().CellBottom;
    HOVERFRAME(app);
    // The raised frame is two pixels thick, light at the top left and dark at the bottom right. It
    // runs from 6 pixels before the cell to 5 past it, so an 80 pixel thumbnail has a frame 92
    // wide.
    EXPECT_EQ(at(e.cellX - 6, e.cellY - 6), 0xFFFFFFu);
    EXPECT_EQ(at(e.cellX - 5, e.cellY - 5), 0xC0C0C0u);
    EXPECT_EQ(at(e.cellX + ts().ThumbWidth + 5, e.cellY + ts().CellHeight + 4), 0x000000u);
    EXPECT_EQ(at(e.cellX + ts().ThumbWidth + 4, e.cellY + 10), 0x808080u);
    HOVERERASE(app);
    EXPECT_EQ(at(e.cellX - 6, e.cellY - 6), before);
    EXPECT_EQ(at(e.cellX + ts().ThumbWidth + 5, e.cellY + ts().CellHeight + 4), before);

    t.desk.setPointerPath({cell(0), cell(0), cell(0, ts().ThumbWidth + 4)});
    // Other text goes in first, so that finding the title afterwards proves it was written by this
    // call.
    t.tk.setText(thumbs::editBox(app, 4), "something");
    THUMBHOVER(app);
    EXPECT_EQ(status(), "Lumicade10");
    EXPECT_EQ(at(e.cellX - 6, e.cellY - 6), before);
    EXPECT_TRUE(opened.empty());
}

TEST_F(HoverTest, TheSummaryStaysWhileAnEventEndsTheWait) {
    pointAt(cell(1));
    // The event is posted before the call, so the wait over the entry ends although the pointer
    // never leaves it.
    t.tk.postEvent({ui::EventKind::Updated, window(), 0, "FORM3", "OLECLIENT3"});
    THUMBHOVER(app);
    EXPECT_EQ(status(), "Lumicade10"); // the wait ended without a click
    pointAt(cell(0, ts().ThumbWidth + 4));
    t.tk.setText(thumbs::editBox(app, 4), "x");
    THUMBHOVER(app);
    EXPECT_EQ(status(), "Lumicade10");
    t.tk.discardEvents();
}

TEST_F(HoverTest, LeftClicksMarkAndOpenThenUnmark) {
    const ImageEntry& e = app.folders.ImageList[2];
    pointAt(cell(2));
    // Successive readings of the buttons, left first and right second: pressed, then released,
    // which makes one click.
    t.desk.setButtonSequence({{true}, {false}});
    THUMBHOVER(app);
    EXPECT_EQ(e.mark, 1);
    EXPECT_EQ(opened, std::vector<int>{2});
    EXPECT_TRUE(t.tk.menuEnabled(window(), "f3m21"));
    EXPECT_EQ(at(e.cellX - 6, e.cellY - 6), 0x000000u); // the sunken frame
    // The sunken frame turns the light round: black at the top left, with the light shades in the
    // two lowest rows.
    EXPECT_EQ(at(e.cellX - 6, e.cellY + ts().CellHeight + 4), 0xC0C0C0u);
    EXPECT_EQ(at(e.cellX - 6, e.cellY + ts().CellHeight + 5), 0xFFFFFFu);

    t.desk.setButtonSequence({{true}, {false}});
    THUMBHOVER(app);
    EXPECT_EQ(e.mark, 0);
    EXPECT_EQ(opened.size(), 1u);
    EXPECT_FALSE(t.tk.menuEnabled(window(), "f3m21"));
    EXPECT_EQ(at(e.cellX - 6, e.cellY - 6), background);

    // The first click marked and opened while this item was checked. Without the check a click
    // sets the mark and opens nothing.
    t.tk.setMenuChecked(window(), "f3m33", false);
    t.desk.setButtonSequence({{true}, {false}});
    THUMBHOVER(app);
    EXPECT_EQ(e.mark, 1);
    EXPECT_EQ(opened.size(), 1u); // marked only
}

TEST_F(HoverTest, TheKeyboardCursorsFrameOutlivesAClickThatUnmarksItsThumbnail) {
    const ImageEntry& e = app.folders.ImageList[2];
    THUMBKEY(app, 121); // Right, Right
    THUMBKEY(app, 121);
    t.tk.setMenuChecked(window(), "f3m33", false);
    pointAt(cell(2));
    // The first click marks the entry under the keyboard cursor, the second unmarks it. The
    // unmarking must then leave the cursor's raised frame there, not the bare background as for
    // other entries.
    for (int mark : {1, 0}) {
        t.desk.setButtonSequence({{true}, {false}});
        THUMBHOVER(app);
        EXPECT_EQ(e.mark, mark);
    }
    EXPECT_EQ(at(e.cellX - 6, e.cellY + 10), 0xFFFFFFu); // the raised frame's light side
}

TEST_F(HoverTest, RightClickThenEscapeLeavesTheEntryUnmarked) {
    const ImageEntry& e = app.folders.ImageList[4];
    int menus = 0;
    app.thumbs.PopupThumb = [&](App& a) {
        ++menus;
        // The mark is already set while the menu is open, and is taken back only after the menu
        // has been dismissed.
        EXPECT_EQ(a.folders.ImageList[4].mark, 1);
        return PopupOutcome::Dismissed;
    };
    pointAt(cell(4));
    t.desk.setButtonSequence({{false, true}, {false, true}, {false}});
    THUMBHOVER(app);
    EXPECT_EQ(menus, 1);
    EXPECT_EQ(e.mark, 0);
    EXPECT_FALSE(t.tk.menuEnabled(window(), "f3m22"));
    EXPECT_EQ(at(e.cellX - 6, e.cellY - 6), background);
    EXPECT_TRUE(opened.empty());
}

TEST_F(HoverTest, AChoiceForTheEntryAloneTakesBackOnlyTheRightClicksOwnMark) {
    struct Case {
        PopupOutcome outcome;
        bool markedBefore;
        int mark;
    } const cases[] = {
        {PopupOutcome::EntryOnly, false, 0},
        {PopupOutcome::EntryOnly, true, 1},
        {PopupOutcome::MarkedEntries, false, 1},
        {PopupOutcome::MarkedEntries, true, 1},
    };
    for (const Case& c : cases) {
        ImageEntry& e = app.folders.ImageList[3];
        // Set afresh in each round, since the round before may have left a mark.
        e.mark = c.markedBefore ? 1 : 0;
        app.thumbs.PopupThumb = [&](App&) { return c.outcome; };
        pointAt(cell(3));
        t.desk.setButtonSequence({{false, true}, {false, true}, {false}});
        THUMBHOVER(app);
        EXPECT_EQ(e.mark, c.mark) << int(c.outcome) << c.markedBefore;
        if (c.mark == 0) {
            EXPECT_EQ(at(e.cellX - 6, e.cellY - 6), background);
        }
    }
}

TEST_F(HoverTest, AMarkedEntryGetsNoHoverFrame) {
    const ImageEntry& e = app.folders.ImageList[1];
    pointAt(cell(1));
    t.tk.setMenuChecked(window(), "f3m33", false);
    t.desk.setButtonSequence({{true}, {false}});
    THUMBHOVER(app);
    ASSERT_EQ(e.mark, 1);
    t.desk.setButtonSequence({{false}});
    // Cell 9 is in the empty part of the second row, so the pointer leaves the entry. A hover
    // frame would turn the corner white and its erasing would turn it to background, so black
    // shows that neither took place.
    t.desk.setPointerPath({cell(1), cell(1), cell(9)});
    THUMBHOVER(app);
    EXPECT_EQ(at(e.cellX - 6, e.cellY - 6), 0x000000u); // still the mark frame
}

} // namespace
} // namespace thumbstest
