// Marking the whole page, the page colour, click-to-open and the sort of the list.
#include "thumbs/Bitmaps.h"
#include "thumbs/ListMouse.h"
#include "thumbs/ToolbarActions.h"
#include "thumbs/ViewCommands.h"
#include "toolbar_fixture.h"

#include <fstream>
#include <iterator>

namespace thumbstest {
namespace {

// Builds a list entry without a file behind it. The defaults are equal for all entries, so a test
// sets only the fields its sort key looks at.
ImageEntry entry(const char* name, std::int64_t size = 0, int year = 2005, int month = 1,
                 int day = 1, int hour = 0, int minute = 0, int second = 0) {
    ImageEntry e;
    e.fileName = name;
    e.fileSize = size;
    e.year = year;
    e.month = month;
    e.day = day;
    e.hour = hour;
    e.minute = minute;
    e.second = second;
    return e;
}

class SortTest : public ToolbarFixture {
protected:
    // The window is opened without a folder because the sort takes its key and direction from the
    // check marks of the window's menu.
    void SetUp() override { THUMBWINDOW(app); }
    void list(std::vector<ImageEntry> entries) {
        app.folders.ImageList = std::move(entries);
        // The count is kept apart from the vector and must agree with it, since order() walks the
        // list by ImageCount.
        app.folders.ImageCount = int(app.folders.ImageList.size());
    }
    // Checks one of the three sort keys and clears the others, as the menu would. The comparison
    // goes through string_view so that it compares the characters and not the pointers.
    void key(const char* item) {
        for (const char* k : {"f3m363", "f3m364", "f3m365"})
            t.tk.setMenuChecked(window(), k, std::string_view(k) == item);
    }
    // Both direction items are set, because they exclude each other and a single change would
    // leave both checked.
    void descending() {
        t.tk.setMenuChecked(window(), "f3m361", false);
        t.tk.setMenuChecked(window(), "f3m362", true);
    }
    std::string order() {
        std::string names;
        for (int i = 0; i < app.folders.ImageCount; ++i)
            names += app.folders.ImageList[std::size_t(i)].fileName + " ";
        return names;
    }
};

// A plain byte comparison would put "C.png" before "a1.gif". Without regard to case the two names
// in A come first, and "A.bmp" leads because the dot sorts before the digit 1. No key is set, so
// this is also the default order.
TEST_F(SortTest, ByNameIgnoringTheCaseOfLetters) {
    list({entry("C.png"), entry("b.jpg"), entry("A.bmp"), entry("a1.gif")});
    SORTLIST(app);
    EXPECT_EQ(order(), "A.bmp a1.gif b.jpg C.png ");
    descending();
    SORTLIST(app);
    EXPECT_EQ(order(), "C.png b.jpg a1.gif A.bmp ");
}

// The sort is not stable: exchanging C with A puts the smallest size first and leaves B before A,
// although A came first and has the same size.
TEST_F(SortTest, EqualSizesMayChangeTheirOrder) {
    list({entry("A", 5), entry("B", 5), entry("C", 3)});
    key("f3m365");
    SORTLIST(app);
    EXPECT_EQ(order(), "C B A ");
}

// The year has to outweigh the rest: "old" has the larger month, day and time, yet belongs first.
// "new" and "later" differ by one second, so the comparison must reach down to the seconds.
TEST_F(SortTest, DatesAcrossAYearEnd) {
    list({entry("new", 0, 2005, 1, 1, 0, 0, 0), entry("old", 0, 2004, 12, 31, 23, 59, 59),
          entry("later", 0, 2005, 1, 1, 0, 0, 1)});
    key("f3m364");
    SORTLIST(app);
    EXPECT_EQ(order(), "old new later ");
}

class MarkAllTest : public ToolbarFixture {
protected:
    void SetUp() override {
        showFolder(30); // the second page holds 6
        // Moves to the entries with index 24 to 29. The events left over from opening the window
        // are then dropped so that they cannot disturb the commands under test.
        PAGELAST(app);
        t.tk.discardEvents();
    }
    // Counts the entries of the whole list with this mark value, so a mark set on another page
    // would show up too.
    int marked(int mark) {
        int n = 0;
        for (int i = 0; i < app.folders.ImageCount; ++i)
            n += app.folders.ImageList[std::size_t(i)].mark == mark;
        return n;
    }
};

TEST_F(MarkAllTest, SelectAllOnAPartialLastPageThenDeselect) {
    // Mark 2 must survive both commands. Selecting therefore turns only 5 of the 6 entries on the
    // page to mark 1, and deselecting clears those 5 alone.
    app.folders.ImageList[25].mark = 2; // kept by a move
    const ImageEntry& e = app.folders.ImageList[24];
    // The point lies 6 pixels outside the cell, where the frame of a marked entry is drawn. Its
    // colour is saved first to show later that deselecting restores the page.
    const ui::ColorRef background = at(e.cellX - 6, e.cellY - 6);
    SELECTALL(app);
    EXPECT_EQ(marked(1), 5);
    for (int i = 24; i < 30; ++i)
        EXPECT_NE(app.folders.ImageList[std::size_t(i)].mark, 0) << i;
    EXPECT_EQ(app.folders.ImageList[25].mark, 2);
    EXPECT_EQ(at(e.cellX - 6, e.cellY - 6), 0x000000u) << "the sunken frame";
    EXPECT_TRUE(t.tk.menuEnabled(window(), "f3m21"));

    DESELECTALL(app);
    EXPECT_EQ(marked(1), 0);
    EXPECT_EQ(app.folders.ImageList[25].mark, 2);
    EXPECT_EQ(at(e.cellX - 6, e.cellY - 6), background);
    EXPECT_FALSE(t.tk.menuEnabled(window(), "f3m21"));
    const ui::Handle greyed = app.core.Bitmap[thumbs::BmpCopy21];
    // Button 3 starts at x 80 and y 5 of the bar. With no entry at mark 1 left, it shows its
    // greyed icon again.
    EXPECT_EQ(t.tk.pixel(picture(1), 80 + 10, 5 + 10), t.tk.pixel(greyed, 10, 10));
}

TEST_F(MarkAllTest, SelectAllInTheInformationViewInvertsTheRows) {
    VIEWINFO(app);
    PAGELAST(app); // pages of 20: the last holds 10
    // Rows are 18 pixels high and start at y 20, so row 9 is the last of the 10 entries and row 10
    // the first empty line.
    const ui::ColorRef before = at(300, 20 + 18 * 9 + 5);
    const ui::ColorRef after = at(300, 20 + 18 * 10 + 5);
    SELECTALL(app);
    EXPECT_EQ(marked(1), 10);
    // A row is marked by XOR with a fixed colour, so drawing the mark a second time restores the
    // old pixels. Marking one row twice would thus make it look unmarked.
    EXPECT_EQ(at(300, 20 + 18 * 9 + 5), before ^ ui::colourOfCode(5));
    EXPECT_EQ(at(300, 20 + 18 * 10 + 5), after) << "no row beyond the last entry";
    DESELECTALL(app);
    EXPECT_EQ(at(300, 20 + 18 * 9 + 5), before);
}

TEST_F(MarkAllTest, PageColourOfEachView) {
    // An empty answer stands for a cancelled dialog, which must leave the colour alone. The dialog
    // has to open on the current colour.
    t.desk.queueColour(std::nullopt);
    PAGECOLOUR(app);
    EXPECT_EQ(app.core.BackColour, 0xD87965u) << "cancelled";
    EXPECT_EQ(t.desk.shown().back().startColour, 0xD87965u);

    const std::uint32_t pen = ts().Pens[ThumbState::PenBack];
    t.desk.queueColour(0x00FF00);
    PAGECOLOUR(app);
    EXPECT_EQ(app.core.BackColour, 0x00FF00u);
    // The page buffer keeps 5 bits of each channel.
    EXPECT_EQ(at(ts().MarginX + 1, ts().MarginY + 1) & 0xF8F8F8u, 0x00F800u) << "drawn again";
    EXPECT_NE(ts().Pens[ThumbState::PenBack], pen) << "a new pen";
    EXPECT_EQ(app.core.InfoBackColour, 0xF0F0F0u);

    VIEWINFO(app);
    t.desk.queueColour(0xFFFFFF);
    PAGECOLOUR(app);
    EXPECT_EQ(app.core.InfoBackColour, 0xFFFFFFu);
    // Twenty rows of 18 pixels from y 20 end at 379, so this point lies just below the list and
    // shows the bare page colour.
    EXPECT_EQ(at(700, 380), 0xFFFFFFu);
}

TEST_F(MarkAllTest, ClickToOpenSwitchesTheIconsOfBothBars) {
    CLICKTOGGLE(app);
    EXPECT_FALSE(t.tk.menuChecked(window(), "f3m33"));
    const ui::Handle click = app.core.Bitmap[thumbs::BmpClick];
    const ui::Handle pressed = app.core.Bitmap[thumbs::BmpClickPsh];
    EXPECT_EQ(t.tk.pixel(picture(1), 156 + 3, 5 + 3), t.tk.pixel(click, 3, 3));
    // The information bar is repainted although the thumbnail view is showing, so its icon is
    // already right when the view changes. Button 6 sits at (76, 35) there and at (156, 5) on the
    // other bar.
    EXPECT_EQ(t.tk.pixel(picture(10), 76 + 3, 35 + 3), t.tk.pixel(click, 3, 3));
    CLICKTOGGLE(app);
    EXPECT_TRUE(t.tk.menuChecked(window(), "f3m33"));
    EXPECT_EQ(t.tk.pixel(picture(1), 156 + 3, 5 + 3), t.tk.pixel(pressed, 3, 3));
}

// An upright picture of 108 x 192 (a phone's 1080 x 1920 shrunk) on the first page.
class ProportionTest : public ToolbarFixture {
protected:
    void show() {
        app.core.MaxClientWidth = 1004;
        app.core.MaxClientHeight = 900;
        writeBitmap("a.bmp", 0x0000FF, 108, 192);
        writeBitmap("b.bmp", 0x00FF00, 40, 30);
        showImages();
    }
    std::string settings() {
        // Read in binary so that the tests compare the line ends exactly as written.
        std::ifstream in(program.folder() + "settings.ini", std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }
    // The columns of the cell's middle row that show the picture, not the page.
    std::pair<int, int> pictureColumns() {
        const ImageEntry& e = app.folders.ImageList[0];
        // The page colour is taken 3 pixels left of the cell, on row 35 of a cell 70 high. The
        // result holds the first and last differing column, both inclusive, or -1 and -1 if the
        // picture does not show at all.
        const ui::ColorRef page = at(e.cellX - 3, e.cellY + 35);
        int first = -1, last = -1;
        for (int x = 0; x < ts().ThumbWidth; ++x)
            if (at(e.cellX + x, e.cellY + 35) != page) {
                first = first < 0 ? x : first;
                last = x;
            }
        return {first, last};
    }
};

TEST_F(ProportionTest, OnTheThumbnailKeepsItsProportionsInsideItsCellAndIsRemembered) {
    show();
    EXPECT_FALSE(t.tk.menuChecked(window(), "f3m38"));
    EXPECT_EQ(pictureColumns(), (std::pair{0, 79})); // filling the cell, as by default
    PROPORTIONTOGGLE(app);
    EXPECT_TRUE(t.tk.menuChecked(window(), "f3m38"));
    // The height is the limit: 70/192 of 108 gives 39 columns. The 41 columns left over put the
    // picture at 20, so it ends at 20 + 39 - 1 = 58.
    EXPECT_EQ(pictureColumns(), (std::pair{20, 58})); // 39 x 70, centred
    const ImageEntry& e = app.folders.ImageList[0];
    const ui::ColorRef picture = at(e.cellX + 40, e.cellY + 35);
    // The first and last rows of the cell show the picture too, so it uses the full height and
    // leaves page colour only at the sides.
    EXPECT_EQ(at(e.cellX + 20, e.cellY), picture);
    EXPECT_EQ(at(e.cellX + 20, e.cellY + 69), picture);
    EXPECT_EQ(settings(), "thumbnail-proportions=1\n");
    PROPORTIONTOGGLE(app);
    EXPECT_EQ(pictureColumns(), (std::pair{0, 79}));
    EXPECT_EQ(settings(), "thumbnail-proportions=0\n");
}

TEST_F(ProportionTest, ANewWindowTakesTheRememberedChoiceAndOtherSettingsStay) {
    // The temporary stream closes at the end of this statement, so the settings are on disk before
    // show() opens the window that reads them.
    std::ofstream(program.folder() + "settings.ini")
        << "slide-seconds=3\nthumbnail-proportions=1\n";
    show();
    EXPECT_TRUE(t.tk.menuChecked(window(), "f3m38"));
    EXPECT_EQ(pictureColumns(), (std::pair{20, 58}));
    PROPORTIONTOGGLE(app);
    // Saving replaces the one line it owns and keeps the other setting and the order of the lines.
    EXPECT_EQ(settings(), "slide-seconds=3\nthumbnail-proportions=0\n");
}

} // namespace
} // namespace thumbstest
