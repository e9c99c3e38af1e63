// The pointer over the rows of the information list.
#include "thumbs/ListMouse.h"
#include "thumbs/ToolbarActions.h"
#include "toolbar_fixture.h"

namespace thumbstest {
namespace {

// Follows the pointer over the information list: which row it is on, what clicks do to the row,
// and the comment tip and preview that go with it. LISTHIT turns the pointer position into ListRow
// and HoverIndex, and LISTLOOP handles movement and buttons until the pointer leaves or a click is
// dealt with. Each test therefore scripts the pointer and button queries first and then runs the
// loop once. Bands are judged by comparing pixels with those read before the loop.
TEST(CommentPieces, TwentyCharactersALine) {
    const std::string ascii(45, 'a');
    const std::vector<std::string> pieces = commentPieces(ascii);
    ASSERT_EQ(pieces.size(), 3u);
    EXPECT_EQ(pieces[0].size(), 20u);
    EXPECT_EQ(pieces[1].size(), 20u);
    EXPECT_EQ(pieces[2], "aaaaa");

    std::string japanese;
    // Twenty-one characters and the x make 22, though they take 64 bytes; the cut comes after the
    // twentieth character, which leaves two for the second line.
    for (int i = 0; i < 21; ++i)
        japanese += "猫";
    const std::vector<std::string> cut = commentPieces(japanese + "x");
    ASSERT_EQ(cut.size(), 2u) << "a character of three bytes counts as one";
    EXPECT_EQ(cut[1], "猫x");
    // Exactly twenty characters must not leave an empty second piece, and an empty comment gives
    // no piece at all.
    EXPECT_EQ(commentPieces(std::string(20, 'b')).size(), 1u);
    EXPECT_TRUE(commentPieces("").empty());
    EXPECT_EQ(commentPieces("\xE7\x8C").size(), 1u) << "a cut-off sequence stays in one piece";
}

class ListTest : public ToolbarFixture {
protected:
    // The folder is shown first and then switched to the list. Events left over from that are
    // thrown away so that they cannot reach LISTLOOP, and the hook records the index of each
    // opened entry.
    void SetUp() override {
        showFolder(25); // pages of 20 and 5 rows
        VIEWINFO(app);
        t.tk.discardEvents();
        ts().ShowListEntry = [this](App& a) { opened.push_back(a.viewer.CurrentIndex); };
    }
    // Row r covers y from 20 + 18 * r to 17 pixels below; 5 more lands inside it, so row 2 gives
    // 61.
    ui::Point row(int r, int x = 300) { return {x, 20 + 18 * r + 5}; }
    std::vector<int> opened;
};

TEST_F(ListTest, RowsUnderThePointer) {
    struct Case {
        ui::Point p;
        int row;
    };
    // The edges of a full page: 19 is the last line above row 0, and 380 = 20 + 18 * 20 is the
    // first below row 19. Both are -1, inside the window but on no row.
    for (const Case& c : {Case{row(0), 0}, Case{row(19), 19}, Case{{300, 19}, -1},
                          Case{{300, 380}, -1}, Case{{96, 30}, 0}}) {
        t.desk.setPointer(onScreen(c.p.x, c.p.y));
        LISTHIT(app);
        EXPECT_EQ(ts().ListRow, c.row) << c.p.x << "," << c.p.y;
    }
    t.desk.setPointer(offWindow());
    LISTHIT(app);
    // Outside the window is -2, kept apart from the -1 for no row.
    EXPECT_EQ(ts().ListRow, -2);

    PAGELAST(app);
    t.desk.setPointer(onScreen(300, row(4).y));
    LISTHIT(app);
    // ListRow counts within the page and HoverIndex in the whole list: the last page starts at 20,
    // so row 4 is entry 24.
    EXPECT_EQ(ts().ListRow, 4);
    EXPECT_EQ(ts().HoverIndex, 24);
    t.desk.setPointer(onScreen(300, row(5).y));
    LISTHIT(app);
    EXPECT_EQ(ts().ListRow, -1) << "beyond the last entry";
}

TEST_F(ListTest, LeftClicksSelectAndOpenThenDeselect) {
    const ui::Point p = row(2);
    const ui::ColorRef before = at(p.x, p.y);
    restAt(p);
    pressLeft();
    LISTLOOP(app);
    EXPECT_EQ(app.folders.ImageList[2].mark, 1);
    // The band is laid on by XOR, so drawing it a second time brings the old pixels back; the
    // deselecting click below relies on this.
    EXPECT_EQ(at(p.x, p.y), before ^ ui::colourOfCode(5)) << "the red band";
    // Compares the top lines of rows 3 and 4. A band one pixel too tall would change the first but
    // not the second.
    EXPECT_EQ(at(p.x, 20 + 18 * 3), at(p.x, 20 + 18 * 4)) << "only its row";
    EXPECT_EQ(opened, std::vector<int>{2});
    EXPECT_TRUE(t.tk.menuEnabled(window(), "f3m22"));
    EXPECT_FALSE(t.tk.isVisible(picture(8)));

    restAt(p);
    pressLeft();
    LISTLOOP(app);
    EXPECT_EQ(app.folders.ImageList[2].mark, 0);
    EXPECT_EQ(at(p.x, p.y), before);
    EXPECT_FALSE(t.tk.menuEnabled(window(), "f3m22"));
    // The deselecting click must not open the entry again.
    EXPECT_EQ(opened.size(), 1u);
}

TEST_F(ListTest, RightClickThenEscapeLeavesTheRowUnselected) {
    const ui::Point p = row(5);
    const ui::ColorRef before = at(p.x, p.y);
    int menus = 0;
    // Checks from inside the menu call, because the mark lasts only while the menu is up and is
    // gone when LISTLOOP returns.
    ts().PopupThumb = [&](App& a) {
        ++menus;
        EXPECT_EQ(a.folders.ImageList[5].mark, 1) << "marked for the menu";
        return PopupOutcome::Dismissed;
    };
    restAt(p);
    pressRight();
    LISTLOOP(app);
    EXPECT_EQ(menus, 1);
    EXPECT_EQ(app.folders.ImageList[5].mark, 0);
    EXPECT_EQ(at(p.x, p.y), before);
}

TEST_F(ListTest, ARenameFromTheMenuLeavesTheRowAsItWas) {
    const ui::Point p = row(5);
    const ui::ColorRef before = at(p.x, p.y);
    // EntryOnly stands for a menu action that concerned this entry alone; the temporary mark has
    // to be taken back here as after a dismissed menu.
    ts().PopupThumb = [](App&) { return PopupOutcome::EntryOnly; };
    restAt(p);
    pressRight();
    LISTLOOP(app);
    EXPECT_EQ(app.folders.ImageList[5].mark, 0);
    EXPECT_EQ(at(p.x, p.y), before);

    app.folders.ImageList[5].mark = 1; // marked by the user: the menu leaves it so
    restAt(p);
    pressRight();
    LISTLOOP(app);
    EXPECT_EQ(app.folders.ImageList[5].mark, 1);
}

TEST_F(ListTest, RestingOnRowsLeavesThemAsTheyWere) {
    const ui::ColorRef before = at(300, row(1).y);
    std::vector<ui::Point> path;
    // Three queries on row 1, three on row 2 and two on row 3, so the band has to move twice and
    // then vanish as the pointer leaves.
    for (int r : {1, 1, 1, 2, 2, 2, 3, 3})
        path.push_back(onScreen(300, row(r).y));
    path.push_back(offWindow());
    t.desk.setPointerPath(path);
    LISTLOOP(app);
    EXPECT_EQ(at(300, row(1).y), before) << "the hover band is gone";
    EXPECT_EQ(t.tk.pixel(picture(11), 40, 100), t.tk.backColour(picture(11))) << "no preview";
    EXPECT_EQ(ts().ListRow, -2);
}

TEST_F(ListTest, AClickWhileRenamingCarriesOutTheRename) {
    int commits = 0;
    // The hook clears RenameOpen itself, which is why the flag is set again before the second
    // half.
    ts().RenameCommit = [&](App& a) {
        ++commits;
        a.fileops.RenameOpen = false;
    };
    app.fileops.RenameOpen = true;
    // The pointer stays inside the window with no way out scripted, so LISTLOOP has to return by
    // itself after the click.
    t.desk.setPointer(onScreen(300, 10)); // the column titles: no row
    pressLeft();
    LISTLOOP(app);
    EXPECT_EQ(commits, 1);

    app.fileops.RenameOpen = true;
    restAt(row(4));
    pressLeft();
    LISTLOOP(app);
    EXPECT_EQ(commits, 2);
    EXPECT_EQ(app.folders.ImageList[4].mark, 1) << "then the click selects";
}

TEST_F(ListTest, CommentTipOpensDownOrUpByRow) {
    const ui::Handle tip = picture(8);
    const ui::Rect client = t.tk.clientRect(window());
    std::string comment;
    // Forty-five characters break into 20, 20 and 5, the three lines the height below is worked
    // out for.
    for (int i = 0; i < 45; ++i)
        comment += "字";
    COMMENTTIP(app, 700, 3, comment);
    ASSERT_TRUE(t.tk.isVisible(tip));
    const ui::Rect below = t.tk.outerRect(tip);
    const int lineHeight = t.tk.textHeight(tip, "字") + 2;
    // The first piece is a full line and so the widest; it sets the width of the tip.
    const int width = t.tk.textWidth(tip, commentPieces(comment)[0]) + 8;
    EXPECT_EQ(below.y - client.y, 20 + 18 * 3 + 8);
    // The right edge is fixed at 686 and the tip grows to the left with its text.
    EXPECT_EQ(below.x - client.x, 686 - width);
    EXPECT_EQ(below.h, 4 + 3 * lineHeight + 4 + 3) << "three lines";

    COMMENTTIP(app, 700, 12, comment);
    const ui::Rect above = t.tk.outerRect(tip);
    // From row 12 the tip opens upwards: the same starting point, 20 + 18 * 12 + 8 = 244, less the
    // height without its last 3 pixels and 16 more.
    EXPECT_EQ(above.y - client.y, 20 + 18 * 12 + 8 - (below.h - 3) - 16);

    COMMENTTIP(app, 695, 3, comment);
    EXPECT_FALSE(t.tk.isVisible(tip)) << "left of the comment column";
    COMMENTTIP(app, 700, 3, "");
    EXPECT_FALSE(t.tk.isVisible(tip));
}

TEST_F(ListTest, PreviewOnThePanel) {
    const ui::Handle panel = picture(11);
    LISTPREVIEW(app, 0);
    // The preview starts at (6, 68), so 40 and 35 further on is the middle of an 80 x 70 picture;
    // 81 to the right is just past its edge.
    EXPECT_NE(t.tk.pixel(panel, 6 + 40, 68 + 35), t.tk.backColour(panel));
    EXPECT_EQ(t.tk.pixel(panel, 6 + 81, 68 + 35), t.tk.backColour(panel)) << "80 wide";
    // Wipes the first preview, which would otherwise still be there when the missing file is
    // checked.
    t.tk.clear(panel);
    std::filesystem::remove(images.folder() + app.folders.ImageList[3].fileName);
    LISTPREVIEW(app, 3);
    EXPECT_EQ(t.tk.pixel(panel, 6 + 40, 68 + 35), t.tk.backColour(panel)) << "file gone";
}

} // namespace
} // namespace thumbstest
