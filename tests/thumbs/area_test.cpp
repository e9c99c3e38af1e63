// The drawing-area dialog RSIZE_INP and the fit of a whole folder on one page.
#include "thumbs/AreaDialog.h"
#include "thumbs/ThumbHover.h"
#include "thumbs/ThumbLayout.h"
#include "toolbar_fixture.h"

namespace thumbstest {
namespace {

// Drives the modal size dialog through callbacks queued before the call that opens it, then reads
// the outcome from the shared thumbnail state, the beep count and the window title. Besides typed
// sizes the tests cover the keyboard order of the dialog and a mouse button still held when it
// closes. The later tests run the one-page fit and judge its result by laying the page out again
// one pixel larger. Sizes, page count and current image all live in the app's thumbnail state, so
// what one call leaves there is the start of the next.
TEST(AreaTexts, RangeText) {
    EXPECT_EQ(areaRangeText(1004), "( 1 ～ 1004 )");
    EXPECT_EQ(areaRangeText(900), "( 1 ～ 900 )");
}

class AreaTest : public ToolbarFixture {
protected:
    // The user types w and h into the dialog and presses OK.
    void answer(std::string w, std::string h) {
        // The callback runs only when the next dialog opens, after this method has returned, so it
        // holds copies of w and h. It therefore has to be queued before AREADIALOG is called.
        t.desk.queueModal([w, h](ui::Toolkit& k, ui::Handle d) {
            k.typeText(k.control(d, "RSIZE_ED11"), w);
            k.typeText(k.control(d, "RSIZE_ED12"), h);
            k.click(k.control(d, "RSIZE_BTN7"));
        });
    }
    // Whether the page was drawn again since the title was overwritten.
    void markTitle() { t.tk.setText(window(), "unchanged"); }
    // Works because drawing a page writes the title anew. The answer means something only if the
    // title held the marker before the dialog was opened.
    bool redrawn() { return t.tk.text(window()) != "unchanged"; }
};

TEST_F(AreaTest, TheDialogOffersTheCurrentSizesAndTheirRanges) {
    showFolder(3);
    t.desk.queueModal([this](ui::Toolkit& k, ui::Handle d) {
        const ui::Handle w = k.control(d, "RSIZE_ED11"), h = k.control(d, "RSIZE_ED12");
        const ui::Handle wRange = k.control(d, "RSIZE_TXT9");
        EXPECT_EQ(k.text(w), "770");
        EXPECT_EQ(k.text(h), "480");
        EXPECT_EQ(k.text(wRange), "( 1 ～ 1004 )");
        EXPECT_EQ(k.text(k.control(d, "RSIZE_TXT10")), "( 1 ～ 900 )");
        const ui::Rect client = k.clientRect(d);
        // Positions are taken relative to the client area, so the check does not depend on where
        // the dialog stands on the screen.
        EXPECT_EQ(k.outerRect(w).y - client.y, 53);
        EXPECT_EQ(k.outerRect(h).y - client.y, 94);
        EXPECT_EQ(k.outerRect(wRange).y - client.y, 58);
        EXPECT_EQ(k.font(w).size, 13);
        EXPECT_EQ(k.font(k.control(d, "RSIZE_TXT7")).size, 14);
        EXPECT_EQ(k.font(wRange).size, 13);
        EXPECT_EQ(k.focus(), w);
        EXPECT_EQ(k.selectionLength(w), 3) << "the whole text selected";
        k.click(k.control(d, "RSIZE_BTN8"));
    });
    markTitle();
    AREADIALOG(app);
    EXPECT_EQ(t.desk.shown().back().title, "幅と高さの入力");
    EXPECT_FALSE(redrawn()) << "cancelled";
}

TEST_F(AreaTest, ChecksBeepAndKeepTheOldSize) {
    showFolder(3);
    struct Case {
        const char* w;
        const char* h;
    };
    // Each case spoils one field and leaves the other valid: zero, negative, not a number, and one
    // above the maximum (1005 over 1004, 901 over 900). A single beep is expected for each.
    for (const Case& c : {Case{"0", "480"}, Case{"-5", "480"}, Case{"abc", "480"},
                          Case{"1005", "480"}, Case{"770", "901"}, Case{"770", "0"}}) {
        // The count runs on over the rounds, so each round compares it with its own start.
        const int beeps = t.tk.beepCount();
        answer(c.w, c.h);
        markTitle();
        AREADIALOG(app);
        EXPECT_EQ(t.tk.beepCount() - beeps, 1) << c.w << " x " << c.h;
        EXPECT_EQ(ts().AreaWidth, 770);
        EXPECT_EQ(ts().AreaHeight, 480);
        EXPECT_FALSE(redrawn());
    }
    answer("770", "480");
    markTitle();
    AREADIALOG(app);
    EXPECT_FALSE(redrawn()) << "OK without a change";

    // The marker need not be set again: the OK without a change has just left it in the title, so
    // the final check still detects a drawing.
    answer("1004", "900");
    AREADIALOG(app);
    EXPECT_EQ(ts().AreaWidth, 1004) << "the maximum is accepted";
    EXPECT_EQ(ts().AreaHeight, 900);
    EXPECT_TRUE(redrawn());
}

// Enter presses the focused button, else OK; Tab goes width, height, OK, キャンセル, width.
TEST_F(AreaTest, EnterAndTabWorkTheDialog) {
    showFolder(3);
    // The count starts at the width field, so three tabs end on キャンセル and Enter there discards the
    // typed 500. Four tabs are back at the width, where Enter counts as OK.
    for (auto [tabs, accepted] :
         {std::pair{0, true}, {1, true}, {2, true}, {3, false}, {4, true}}) {
        // An accepted round leaves 500 behind. Without this reset the round with three tabs would
        // start at 500 and could not show that 770 was kept.
        ts().AreaWidth = 770;
        t.desk.queueModal([tabs](ui::Toolkit& k, ui::Handle d) {
            k.typeText(k.control(d, "RSIZE_ED11"), "500");
            for (int i = 0; i < tabs; ++i)
                k.pressKey(d, ui::vk::Tab);
            k.pressKey(d, ui::vk::Return);
        });
        AREADIALOG(app);
        EXPECT_EQ(ts().AreaWidth, accepted ? 500 : 770) << tabs << " tabs";
    }
}

// The click on OK or キャンセル ends there: the thumbnail under the button sees no click.
TEST_F(AreaTest, TheClickThatEndsTheDialogReachesNoThumbnail) {
    showFolder(3);
    std::vector<int> opened;
    app.thumbs.ShowListEntry = [&](App& a) { opened.push_back(a.viewer.CurrentIndex); };
    const ui::Point cell = onScreen(ts().OriginX + 10, ts().OriginY + 10);
    for (const char* button : {"RSIZE_BTN7", "RSIZE_BTN8"}) {
        // Six readings lie on the first thumbnail with the left button held down, as if the click
        // on the dialog's button were still going on. The last point is off the window, so that
        // the tracking has an end.
        t.desk.setPointerPath({cell, cell, cell, cell, cell, cell, {2000, 1000}});
        t.desk.setButtons({.left = true});
        t.desk.queueModal(
            [button](ui::Toolkit& k, ui::Handle d) { k.click(k.control(d, button)); });
        AREADIALOG(app);
        THUMBHOVER(app);
        EXPECT_EQ(app.folders.ImageList[0].mark, 0) << button;
        EXPECT_TRUE(opened.empty()) << button;
        t.desk.setButtons({});
    }
}

TEST_F(AreaTest, ANarrowAreaNarrowsTheThumbnails) {
    showFolder(3);
    answer("50", "480");
    AREADIALOG(app);
    EXPECT_EQ(ts().AreaWidth, 50);
    EXPECT_EQ(ts().ThumbWidth, 50);
    EXPECT_EQ(ts().ThumbHeight, 70) << "the height on its own";
}

// The fit leaves the largest square size at which one page holds every image.
void expectLargestFit(App& app) {
    ThumbState& t = app.thumbs;
    const int side = t.ThumbWidth;
    EXPECT_EQ(t.ThumbHeight, side);
    EXPECT_EQ(t.PageCount, 1);
    // PageCount is worked out by LAYOUT, so the larger size shows its effect only after a new
    // layout.
    t.ThumbWidth = t.ThumbHeight = side + 1;
    LAYOUT(app);
    EXPECT_GT(t.PageCount, 1) << "one pixel more needs another page";
    // Puts the fitted size and its layout back, because callers go on to check the state that the
    // fit left.
    t.ThumbWidth = t.ThumbHeight = side;
    LAYOUT(app);
}

TEST_F(AreaTest, FitGrowsAFewImages) {
    showFolder(6);
    ONEPAGEFIT(app);
    EXPECT_EQ(ts().AreaWidth, 1004);
    EXPECT_EQ(ts().AreaHeight, 900);
    // Six images end above 100 pixels and the 90 of the next test below it, so the search is seen
    // to depend on the number of images.
    EXPECT_GT(ts().ThumbWidth, 100);
    expectLargestFit(app);
    EXPECT_EQ(ts().CurrentIndex, 0);
}

TEST_F(AreaTest, FitShrinksManyImages) {
    showFolder(90);
    ONEPAGEFIT(app);
    EXPECT_LT(ts().ThumbWidth, 100);
    expectLargestFit(app);
    EXPECT_EQ(ENTRIESONPAGE(app), 90);
}

TEST_F(AreaTest, FitSearchesStayWithinTheirBounds) {
    showFolder(1);
    // The fit takes its area from these maxima. The thumbnail is square, so in 300 x 250 a single
    // image can reach 250 and no more.
    app.core.MaxClientWidth = 300;
    app.core.MaxClientHeight = 250;
    ONEPAGEFIT(app);
    EXPECT_EQ(ts().ThumbWidth, 250) << "one image fits at any size: the smaller side";

    // Nothing fits on one page of a 10 x 10 area: the search ends at one pixel.
    showFolder(3);
    app.core.MaxClientWidth = app.core.MaxClientHeight = 10;
    ONEPAGEFIT(app);
    EXPECT_EQ(ts().ThumbWidth, 1);
    EXPECT_EQ(ts().ThumbHeight, 1);
}

TEST_F(AreaTest, FitOfAnEmptyListEnds) {
    showFolder(2);
    app.folders.ImageCount = 0;
    t.desk.queueAnswer(ui::Answer::Ok); // the empty-folder message
    ONEPAGEFIT(app);
    // With no images there is no second page to stop the growth, so only the bound of the area can
    // end the search.
    EXPECT_LE(ts().ThumbWidth, 900);
    EXPECT_FALSE(thumbs::thumbWindowExists(app));
}

} // namespace
} // namespace thumbstest
