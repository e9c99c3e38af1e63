// The keys and the wheel of the image and thumbnail windows, pressed through the scripted desk
// and carried out by the main loop's dispatch.
#include "CoreFixture.h"
#include "core/MainLoop.h"
#include "core/Startup.h"
#include "info/InfoWindow.h"
#include "thumbs/OpenFile.h"
#include "thumbs/ThumbWindow.h"
#include "thumbs/ToolbarActions.h"
#include "ui/Toolkit.h"
#include "viewer/ImageWindow.h"
#include "viewer/Toolbar.h"

#include <gtest/gtest.h>

namespace {

// A 24-bit bitmap file of one colour.
std::string solidBmp(int w, int h) {
    testsupport::BmpSpec s;
    s.width = w;
    s.height = h;
    s.pelsPerMeter = 0;
    s.pixels.assign(testsupport::rowBytes(24, w) * std::size_t(h), 0x80);
    const std::vector<std::uint8_t> b = testsupport::makeBmp(s);
    return std::string(b.begin(), b.end());
}

struct KeysFixture : CoreFixture {
    // The scans enter the folders they read; the next tests start where these began.
    const fs::path startedIn = fs::current_path();
    ~KeysFixture() { fs::current_path(startedIn); }

    explicit KeysFixture(int files = 4) {
        for (int i = 0; i < files; ++i)
            writeBytes(home / "photos" / (std::string("p") + std::to_string(10 + i) + ".bmp"),
                       solidBmp(20 + i, 10));
        STARTUP(app, program.folder());
    }
    ui::Handle image() const { return app.core.WindowHandle[WinImage]; }
    ui::Handle thumbs() const { return app.core.WindowHandle[WinThumbs]; }
    std::string shownName() const { return app.viewer.CurrentEntry.fileName; }
    void open(int i) { SHOWENTRY(app, i); }
    void press(ui::Handle w, int key) {
        t.tk.pressKey(w, key);
        while (t.tk.eventPending())
            DISPATCH(app);
    }
    void wheel(ui::Point at, int notches) {
        t.tk.turnWheel(image(), at, notches);
        while (t.tk.eventPending())
            DISPATCH(app);
    }
    ui::Size shown() const { return {app.viewer.ShownWidth, app.viewer.ShownHeight}; }
};

TEST(Keys, StepAndJumpThroughTheFolderAsTheToolbarDoes) {
    KeysFixture f;
    const std::vector<std::tuple<int, int, const char*>> cases{
        {1, ui::vk::Right, "p12.bmp"}, {1, ui::vk::Space, "p12.bmp"}, {1, ui::vk::Next, "p12.bmp"},
        {1, ui::vk::Left, "p10.bmp"},  {1, ui::vk::Back, "p10.bmp"},  {1, ui::vk::Prior, "p10.bmp"},
        {2, ui::vk::Home, "p10.bmp"},  {1, ui::vk::End, "p13.bmp"},   {3, ui::vk::Right, "p10.bmp"},
        {0, ui::vk::Left, "p13.bmp"},
    };
    for (const auto& [from, key, expected] : cases) {
        f.open(from);
        f.press(f.image(), key);
        EXPECT_EQ(f.shownName(), expected) << "from " << from << ", key " << key;
        EXPECT_EQ(f.t.tk.text(f.image()),
                  "個別画像ウィンドウ - " + f.home.folder() + "photos/" + expected);
    }
}

TEST(Keys, ZoomOriginalSizeAndTheWheel) {
    KeysFixture f;
    f.open(0); // 20 x 10
    f.press(f.image(), '0');
    EXPECT_EQ(f.app.viewer.Zoomed, 0); // inert at the own size
    f.press(f.image(), ui::vk::Add);
    EXPECT_EQ(f.shown(), (ui::Size{22, 11}));
    EXPECT_EQ(f.app.viewer.Zoomed, -1);
    f.press(f.image(), ui::vk::Subtract);
    EXPECT_EQ(f.shown(), (ui::Size{19, 9}));
    f.press(f.image(), '0');
    EXPECT_EQ(f.shown(), (ui::Size{20, 10}));
    EXPECT_EQ(f.app.viewer.Zoomed, 0);

    f.wheel({200, 200}, 2);
    EXPECT_EQ(f.shown(), (ui::Size{zoomInSide(22), 12}));
    f.wheel({200, 200}, -1);
    EXPECT_EQ(f.shown(), (ui::Size{zoomOutSide(zoomInSide(22)), 10}));
    const ui::Size before = f.shown();
    f.wheel({100, 10}, 1); // over the tool bar
    EXPECT_EQ(f.shown(), before);
}

TEST(Keys, EqualsAndCtrlPlusZoomInCtrlMinusZoomsOut) {
    KeysFixture f;
    const int ctrl = ui::vk::WithCtrl;
    const std::vector<std::pair<int, ui::Size>> cases{
        {ui::vk::OemPlus, {22, 11}},
        {ctrl | ui::vk::OemPlus, {22, 11}}, // Ctrl and the "=" key: Ctrl++ without Shift
        {ctrl | ui::vk::Add, {22, 11}},
        {ctrl | ui::vk::Subtract, {18, 9}},
        {ctrl | 'F', {20, 10}}, // other Ctrl keys are not their plain key
        {ctrl | ui::vk::Right, {20, 10}},
    };
    for (const auto& [key, size] : cases) {
        f.open(0); // 20 x 10, at its own size
        f.press(f.image(), key);
        EXPECT_EQ(f.shown(), size) << key;
        EXPECT_EQ(f.shownName(), "p10.bmp") << key;
    }
}

TEST(Keys, CtrlQEndsCtrlWClosesAndF1OpensTheManualFromBothWindows) {
    KeysFixture f;
    const int ctrl = ui::vk::WithCtrl;
    f.open(0);
    for (ui::Handle w : {f.image(), f.thumbs()}) {
        f.press(w, ctrl | 'Q');
        EXPECT_EQ(f.app.core.CommandCode, 90) << w; // the end command's code
    }
    f.press(f.thumbs(), ctrl | 'W');
    EXPECT_EQ(f.app.core.CommandCode, 93); // the thumbnail window's close
    for (ui::Handle w : {f.image(), f.thumbs()})
        f.press(w, ui::vk::F1);
    const std::string manual = f.program.folder() + "ソフトウェア説明書.doc";
    EXPECT_EQ(f.t.desk.openedDocuments(), (std::vector<std::string>{manual, manual}));
    f.press(f.image(), ctrl | 'W');
    EXPECT_FALSE(imageWindowExists(f.app));
}

// The folder and information windows take no keys of their own; these three reach them anyway,
// the information window's comment box holding the focus.
TEST(Keys, CtrlQCtrlWAndF1InTheFolderAndInformationWindows) {
    KeysFixture f;
    const int ctrl = ui::vk::WithCtrl;
    const ui::Handle folder = f.app.core.WindowHandle[WinFolder];
    INFOWINDOW(f.app, 0);
    const ui::Handle info = f.app.core.WindowHandle[WinInfo];
    for (ui::Handle w : {folder, info}) {
        f.press(w, ctrl | 'Q');
        EXPECT_EQ(f.app.core.CommandCode, 90) << w;
        EXPECT_TRUE(f.app.core.EndRequested) << w; // loops of questions stop for it
        f.app.core.EndRequested = false;
        f.press(w, ui::vk::F1);
    }
    const std::string manual = f.program.folder() + "ソフトウェア説明書.doc";
    EXPECT_EQ(f.t.desk.openedDocuments(), (std::vector<std::string>{manual, manual}));
    f.press(info, ctrl | 'W');
    EXPECT_FALSE(infoWindowExists(f.app));
    EXPECT_TRUE(f.t.tk.exists(folder));
    f.app.core.CommandCode = 0;
    f.press(folder, ctrl | 'W');
    EXPECT_EQ(f.app.core.CommandCode, 90); // as its close box: the program ends
    EXPECT_FALSE(f.app.core.EndRequested);
}

TEST(Keys, NoKeyActsWhileASizeBoxHasTheFocus) {
    KeysFixture f;
    f.open(1);
    f.t.tk.setFocus(f.app.core.EditHandle[5]);
    const int ctrl = ui::vk::WithCtrl;
    for (int key : {ui::vk::Right, ui::vk::Next, ui::vk::Home, ui::vk::Escape, int('0'), int('F'),
                    ui::vk::OemPlus, ctrl | ui::vk::Add, ctrl | 'W', ctrl | 'Q', ui::vk::F1}) {
        f.press(f.image(), key);
        EXPECT_NE(f.app.core.CommandCode, 90) << key; // no end
    }
    EXPECT_EQ(f.shownName(), "p11.bmp");
    EXPECT_EQ(f.shown(), (ui::Size{21, 10}));
    EXPECT_TRUE(f.t.desk.openedDocuments().empty());
    EXPECT_TRUE(imageWindowExists(f.app));
    f.t.tk.setFocus(f.image());
    f.press(f.image(), ui::vk::Escape);
    EXPECT_FALSE(imageWindowExists(f.app));
}

TEST(Keys, ALargePhotoOpensFittedToTheWorkAreaAndItsWindowStaysInside) {
    KeysFixture f;
    writeBytes(f.home / "photos/big.bmp", solidBmp(2400, 1800));
    f.t.desk.setWorkArea(ui::Rect{0, 32, 1280, 992}); // a panel along the top
    SHOWFOLDER(f.app);
    f.open(0);
    ASSERT_EQ(f.shownName(), "big.bmp");
    // Max client 1252 x 891 within the work area less the margins: 1212 x 851; the height
    // decides.
    EXPECT_EQ(f.shown(), (ui::Size{1134, 851}));
    EXPECT_EQ(f.app.viewer.Zoomed, -1);
    ui::Rect r = f.t.tk.outerRect(f.image());
    EXPECT_EQ(r.w, 2 * 4 + 40 + 1134);
    EXPECT_EQ(r.x, 0);
    EXPECT_EQ(r.y, 32);
    f.press(f.image(), 'F');
    EXPECT_EQ(f.shown(), (ui::Size{1134, 851}));

    // At its own size the window fills the work area and no more.
    f.press(f.image(), '0');
    EXPECT_EQ(f.shown(), (ui::Size{2400, 1800}));
    r = f.t.tk.outerRect(f.image());
    EXPECT_EQ(r, (ui::Rect{0, 32, 1280, 992}));
}

TEST(Keys, PageKeysTurnTheThumbnailPages) {
    KeysFixture f(30); // two pages of 24
    ASSERT_EQ(f.app.thumbs.PageCount, 2.0f);
    const std::vector<std::pair<int, float>> presses{{ui::vk::Next, 2},  {ui::vk::Next, 2},
                                                     {ui::vk::Prior, 1}, {ui::vk::Prior, 1},
                                                     {ui::vk::End, 2},   {ui::vk::Home, 1}};
    for (const auto& [key, page] : presses) {
        f.press(f.thumbs(), key);
        EXPECT_EQ(f.app.thumbs.PageNumber, page) << key;
    }
    f.t.tk.setFocus(f.app.core.EditHandle[1]); // the page box keeps its keys
    f.press(f.thumbs(), ui::vk::Next);
    EXPECT_EQ(f.app.thumbs.PageNumber, 1.0f);
}

// The keyboard cursor's raised frame: the white line 6 pixels left of entry i's cell.
bool cursorFrameOn(KeysFixture& f, int i) {
    const ImageEntry& e = f.app.folders.ImageList[std::size_t(i)];
    return f.t.tk.pixel(f.thumbs(), e.cellX - 6, e.cellY + 10) == 0xFFFFFF;
}

TEST(Keys, ArrowsMoveTheThumbnailCursorAcrossPagesAndEnterOpensItsPicture) {
    KeysFixture f(28); // pages of 6 x 4; the second holds a full row and a short one
    using namespace ui::vk;
    f.press(f.thumbs(), Return);
    f.press(f.thumbs(), Space);
    EXPECT_FALSE(imageWindowExists(f.app)) << "nothing before an arrow shows the cursor";
    EXPECT_EQ(f.app.folders.ImageList[0].mark, 0);
    for (int i = 0; i < 7; ++i)
        f.press(f.thumbs(), Right);
    EXPECT_TRUE(cursorFrameOn(f, 7));
    EXPECT_FALSE(cursorFrameOn(f, 6));
    f.press(f.thumbs(), Return);
    EXPECT_EQ(f.shownName(), "p17.bmp");
    const std::vector<std::tuple<int, int, float>> steps{
        {Up, 1, 1},     {Up, 1, 1},    {Left, 0, 1},  {Left, 0, 1},  // the ends hold it
        {Down, 6, 1},   {Down, 12, 1}, {Down, 18, 1}, {Down, 24, 2}, // the page turns with it
        {Down, 24, 2},  {Left, 23, 1}, {Down, 27, 2}, // above the short row: its last entry
        {Right, 27, 2}, {Up, 21, 1},
    };
    for (const auto& [key, index, page] : steps) {
        f.press(f.thumbs(), key);
        EXPECT_EQ(f.app.thumbs.KeyIndex, index) << key;
        EXPECT_EQ(f.app.thumbs.PageNumber, page) << key;
        EXPECT_TRUE(cursorFrameOn(f, index)) << key;
    }
    f.press(f.thumbs(), Next); // a page turned by other means takes the cursor away
    EXPECT_FALSE(cursorFrameOn(f, 24));
    f.press(f.thumbs(), Return);
    EXPECT_EQ(f.shownName(), "p17.bmp");
}

TEST(Keys, SpaceMarksTheCursorsThumbnailAndDeleteDeletesTheMarkedOrThatOne) {
    KeysFixture f(5);
    using namespace ui::vk;
    const std::vector<ImageEntry>& list = f.app.folders.ImageList;
    f.press(f.thumbs(), Right);
    f.press(f.thumbs(), Space);
    EXPECT_EQ(list[1].mark, 1);
    EXPECT_TRUE(f.t.tk.menuEnabled(f.thumbs(), "f3m23"));
    EXPECT_FALSE(cursorFrameOn(f, 1)); // the sunken frame of the mark shows
    f.press(f.thumbs(), Space);
    EXPECT_EQ(list[1].mark, 0);
    EXPECT_FALSE(f.t.tk.menuEnabled(f.thumbs(), "f3m23"));
    EXPECT_TRUE(cursorFrameOn(f, 1));

    // With nothing marked the Del accelerator's item is disabled: the key reaches the cursor.
    f.t.desk.queueAnswer(ui::Answer::No);
    f.t.tk.pressAccelerator(f.thumbs(), {Delete});
    while (f.t.tk.eventPending())
        DISPATCH(f.app);
    ASSERT_EQ(f.t.desk.shown().size(), 1u);
    EXPECT_EQ(f.t.desk.shown().back().text, "'p11.bmp'を削除してもよろしいですか？");
    EXPECT_EQ(list[1].mark, 0) << "kept, so unmarked again";
    f.t.desk.queueAnswer(ui::Answer::Yes);
    f.press(f.thumbs(), Delete);
    EXPECT_FALSE(fs::exists(f.home / "photos/p11.bmp"));
    EXPECT_EQ(f.app.folders.ImageCount, 4);
    EXPECT_TRUE(cursorFrameOn(f, 1)); // on the next file now

    f.press(f.thumbs(), Space); // p12
    f.press(f.thumbs(), Right);
    f.press(f.thumbs(), Space); // p13
    f.t.desk.queueAnswer(ui::Answer::Yes);
    f.t.tk.pressAccelerator(f.thumbs(), {Delete});
    while (f.t.tk.eventPending())
        DISPATCH(f.app);
    EXPECT_EQ(f.t.desk.shown().back().text, "これら2個のファイルを削除してもよろしいですか？");
    EXPECT_EQ(f.app.folders.ImageCount, 2);
    EXPECT_TRUE(fs::exists(f.home / "photos/p14.bmp"));
}

TEST(Keys, TheCursorMovesFromRowToRowInTheInformationList) {
    KeysFixture f(25); // 20 rows a page
    VIEWINFO(f.app);
    using namespace ui::vk;
    for (int key : {Down, Down, Right, Up})
        f.press(f.thumbs(), key);
    EXPECT_EQ(f.app.thumbs.KeyIndex, 2);
    f.press(f.thumbs(), Space);
    EXPECT_EQ(f.app.folders.ImageList[2].mark, 1);
    for (int i = 0; i < 18; ++i)
        f.press(f.thumbs(), Down);
    EXPECT_EQ(f.app.thumbs.PageNumber, 2.0f);
    f.press(f.thumbs(), Return);
    EXPECT_EQ(f.shownName(), "p30.bmp");
}

TEST(Keys, NoThumbnailKeyActsWhileABoxHasTheFocusAndTheWheelTurnsPages) {
    KeysFixture f(30);
    using namespace ui::vk;
    f.press(f.thumbs(), Right);
    f.t.tk.setFocus(f.app.core.EditHandle[1]);
    for (int key : {Right, Down, Space, Return, Delete})
        f.press(f.thumbs(), key);
    EXPECT_EQ(f.app.thumbs.KeyIndex, 1);
    EXPECT_EQ(f.app.folders.ImageList[1].mark, 0);
    EXPECT_FALSE(imageWindowExists(f.app));
    EXPECT_TRUE(f.t.desk.shown().empty());

    const std::vector<std::pair<int, float>> notches{{-1, 2}, {-1, 2}, {1, 1}, {1, 1}, {-2, 2}};
    for (const auto& [n, page] : notches) {
        f.t.tk.turnWheel(f.thumbs(), {300, 300}, n);
        while (f.t.tk.eventPending())
            DISPATCH(f.app);
        EXPECT_EQ(f.app.thumbs.PageNumber, page) << n;
    }
}

TEST(Keys, AThumbnailWindowLargerThanTheScreenKeepsItsTitleBarBelowThePanel) {
    KeysFixture f;
    f.t.desk.setWorkArea(ui::Rect{0, 32, 1280, 992});
    ThumbState& t = f.app.thumbs;
    t.ThumbWidth = t.AreaWidth = f.app.core.MaxClientWidth;
    t.ThumbHeight = t.AreaHeight = f.app.core.MaxClientHeight;
    SHOWPAGE(f.app);
    const ui::Rect r = f.t.tk.outerRect(f.thumbs());
    ASSERT_GT(r.h, 992);
    EXPECT_EQ(r.y, 32);
    EXPECT_GE(r.x, 0);
}

} // namespace
