/*
 * Checks the routines that fill and size the folder window, search for folders and follow the
 * pointer over the window's button. The fixture registers the forms, creates the windows and puts
 * their handles into the core state, where the routines find them. A test then lays out files or a
 * folder list, queues the dialog answers, folder picks or pointer positions, calls the routine and
 * reads the outcome from the state, the toolkit and the recorded dialogs. Queueing has to come
 * before the call, because the routine takes its answers while it runs. A finished search calls
 * ShowFolder, which the fixture replaces with a counter.
 */
#include "folders/FolderWindow.h"

#include "FolderFixture.h"
#include "folders/FolderListFile.h"
#include "ui/ColourTable.h"
#include "ui/Toolkit.h"

#include <gtest/gtest.h>

namespace {

using folderstest::readBytes;

// What the folder routines need of the folder window and the notice window.
void registerTestForms(ui::Toolkit& tk) {
    ui::MenuItem search;
    search.name = "gfind";
    search.caption = "画像データ検索(&S)";
    tk.registerMenu({"FORMMENU", {search}});
    ui::FormTemplate folder;
    folder.name = "MAINFORM";
    folder.caption = "フォルダウィンドウ";
    // The position is deliberately not 0,0: the combo test expects the window at 0,0 afterwards,
    // so it can tell that FOLDERCOMBO moved it.
    folder.outer = {159, 199, 518, 68};
    folder.menu = "FORMMENU";
    ui::ControlTemplate combo;
    combo.kind = ui::ControlKind::Combo;
    combo.name = "COMBO1";
    combo.rect = {112, 0, 1000, 500};
    folder.controls.push_back(combo);
    tk.registerForm(folder);
    ui::FormTemplate notice;
    notice.name = "FORM4";
    notice.style.popup = true;
    // With neither caption nor frame, the outer rectangle the tests read is just the text size
    // plus its margins.
    notice.style.caption = notice.style.sizingFrame = false;
    notice.font = {"ＭＳ Ｐゴシック", 13, false};
    // The tests expect this colour again after a search, and inside the tip while it stands.
    notice.backColour = 0xE0FFFF;
    ui::ControlTemplate edit;
    edit.kind = ui::ControlKind::Edit;
    edit.name = "EDIT10";
    edit.rect = {16, 76, 408, 24};
    edit.style.hidden = true;
    notice.controls.push_back(edit);
    tk.registerForm(notice);
}

// Forms must be registered before createWindow can build from them, and each control handle is
// looked up in the window just made. The indexes used here (combo 1, edit 10, bitmap 17) are slots
// of the shared core state, so they have to stay in step with the routines under test.
class FolderWindow : public folderstest::FolderFixture {
protected:
    FolderWindow() {
        ui::Toolkit& tk = t.tk;
        registerTestForms(tk);
        CoreState& core = app().core;
        core.WindowHandle[WinFolder] = tk.createWindow("MAINFORM");
        core.ComboHandle[1] = tk.control(core.WindowHandle[WinFolder], "COMBO1");
        core.WindowHandle[WinNotice] = tk.createWindow("FORM4");
        core.EditHandle[10] = tk.control(core.WindowHandle[WinNotice], "EDIT10");
        core.Bitmap[17] = tk.newBitmap(32, 32);
        tk.show(core.WindowHandle[WinNotice]);
        // Counts the calls, so a test can tell a list that was replaced and shown (1) from one
        // that was left alone (0).
        st().ShowFolder = [this] { ++shown; };
    }
    ui::Handle window() { return app().core.WindowHandle[WinFolder]; }
    ui::Handle combo() { return app().core.ComboHandle[1]; }
    ui::Handle notice() { return app().core.WindowHandle[WinNotice]; }
    int comboCount() { return t.tk.comboCount(combo()); }

    // The screen point of a client point of the folder window.
    ui::Point screenOf(int x, int y) {
        // The client area begins inside the frame and below the caption and menu, so those sizes
        // are added to the window's corner. The rectangle is read at the moment of the call;
        // points must therefore be computed after FOLDERCOMBO, which moves the window.
        ui::Rect outer = t.tk.outerRect(window());
        return {outer.x + t.tk.frameWidth() + x,
                outer.y + t.tk.frameHeight() + t.tk.captionHeight() + t.tk.menuHeight() + y};
    }
    // Keeps FolderCount equal to the length of FolderList, as the routines read both. The index
    // must lie inside the list.
    void setList(std::vector<std::string> folders, int index = 0) {
        st().FolderList = std::move(folders);
        st().FolderCount = std::int32_t(st().FolderList.size());
        st().FolderIndex = index;
    }

    int shown = 0;
};

TEST_F(FolderWindow, ComboShowsTheFoldersCutAndSizesTheWindow) {
    // The closing slash is dropped and the rest cut to 67 characters. Counting is by character,
    // not by byte: "/写真/" is 4 characters, so 63 of the 70 x's still fit, 4 + 63 = 67. A cut by
    // bytes would leave fewer. The root folder "/" ends up as an empty item.
    std::string longPath = "/" + std::string(78, 'p') + "/"; // 80 characters
    std::string japanese = "/写真/" + std::string(70, 'x') + "/";
    setList({"/a/", longPath, japanese, "/"}, 1);
    FOLDERCOMBO(app());
    ui::Toolkit& tk = t.tk;
    ASSERT_EQ(comboCount(), 4);
    EXPECT_EQ(tk.comboItem(combo(), 0), "/a");
    EXPECT_EQ(tk.comboItem(combo(), 1), longPath.substr(0, 67));
    EXPECT_EQ(tk.comboItem(combo(), 2), "/写真/" + std::string(63, 'x'));
    EXPECT_EQ(tk.comboItem(combo(), 3), "");
    EXPECT_EQ(tk.comboSelected(combo()), 1);

    // The width starts from a floor of 300 and grows with the widest item as shown, after the cut.
    // The window gets 140 more than that and the combo 20 more.
    int widest = 300;
    for (int i = 0; i < 4; ++i)
        widest = std::max(widest, tk.textWidth(combo(), tk.comboItem(combo(), i)));
    ui::Rect outer = tk.outerRect(window());
    EXPECT_EQ(outer, (ui::Rect{0, 0, widest + 140,
                               2 * tk.frameHeight() + tk.captionHeight() + tk.menuHeight() + 26}));
    EXPECT_EQ(tk.outerRect(combo()).w, widest + 20); // the height is the dropped list's
    EXPECT_TRUE(tk.isVisible(window()));
    EXPECT_EQ(tk.text(window()), "フォルダウィンドウ - フォルダ総数＝4");
}

TEST_F(FolderWindow, ShortFoldersGiveTheSmallestWidth) {
    // "/a" is narrower than the floor of 300, so the window is 300 + 140 = 440 wide and the combo
    // 300 + 20 = 320.
    setList({"/a/"});
    FOLDERCOMBO(app());
    EXPECT_EQ(t.tk.outerRect(window()).w, 440);
    EXPECT_EQ(t.tk.outerRect(combo()).w, 320);
}

// With no folders the routine shows one message, titled with the current folder, and returns
// before it touches the combo or the caption. The caption without a folder total is the proof that
// the window was left as created.
TEST_F(FolderWindow, EmptyListShowsTheMessageAndLeavesTheWindow) {
    st().CurrentFolder = "/shown";
    desk().queueAnswer(ui::Answer::Ok);
    FOLDERCOMBO(app());
    ASSERT_EQ(desk().shown().size(), 1u);
    EXPECT_EQ(desk().shown()[0].text, "このフォルダには表示する画像がありません。");
    EXPECT_EQ(desk().shown()[0].title, "/shown");
    EXPECT_EQ(desk().shown()[0].icon, ui::Icon::None);
    EXPECT_EQ(comboCount(), 0);
    EXPECT_EQ(t.tk.text(window()), "フォルダウィンドウ");
}

TEST_F(FolderWindow, HomeSearchSavesTheListAndShowsTheFirstFolder) {
    std::string home = st().HomeFolder;
    // The files are made out of order so that the expected list shows the sort: A, then its
    // subfolder, then b, with case ignored.
    tree.file("home/b/x.jpg");
    tree.file("home/A/y.png");
    tree.file("home/A/deeper/z.gif");
    SEARCHALL(app());
    std::vector<std::string> expected{home + "/A/", home + "/A/deeper/", home + "/b/"};
    EXPECT_EQ(st().FolderList, expected);
    // The saved file must hold exactly the encoded list with index 0, since picking the home
    // folder later reads it back.
    EXPECT_EQ(readBytes(st().Work.folderList), encodeFolderList(0, expected));
    EXPECT_EQ(st().ScanRoot, home);
    EXPECT_EQ(st().FolderIndex, 0);
    EXPECT_EQ(comboCount(), 3);
    EXPECT_EQ(t.tk.text(window()), "フォルダウィンドウ - フォルダ総数＝3");
    EXPECT_EQ(shown, 1);
    // The notice is put away again.
    EXPECT_EQ(t.tk.outerRect(notice()).w, 0);
    EXPECT_EQ(t.tk.outerRect(notice()).h, 0);
    EXPECT_FALSE(t.tk.isVisible(app().core.EditHandle[10]));
    EXPECT_EQ(t.tk.backColour(notice()), 0xE0FFFFu);
}

TEST_F(FolderWindow, HomeSearchFindingNothingWritesNoFile) {
    // A list and a picked root are set first, so the checks below can show that a fruitless search
    // changes neither, writes no file and shows no folder.
    setList({"/kept/"});
    st().ScanRoot = "/picked";
    desk().queueAnswer(ui::Answer::Ok);
    SEARCHALL(app());
    EXPECT_EQ(messages(), std::vector<std::string>{"このフォルダには表示する画像がありません。"});
    EXPECT_FALSE(std::filesystem::exists(st().Work.folderList));
    EXPECT_EQ(st().FolderList, std::vector<std::string>{"/kept/"});
    EXPECT_EQ(st().FolderCount, 1);
    EXPECT_EQ(st().ScanRoot, "/picked");
    EXPECT_EQ(shown, 0);
    EXPECT_EQ(t.tk.outerRect(notice()).w, 0);
}

TEST_F(FolderWindow, OpenFolderSearchesThePickedFolder) {
    tree.file("pics/one/a.bmp");
    tree.file("pics/two/b.bmp");
    // The old index is 1, so the 0 expected afterwards proves that a new list starts at its first
    // folder.
    setList({"/old/", "/older/"}, 1);
    // The pick ends in a slash, but ScanRoot is expected without it.
    desk().queueFolder(tree.path("pics") + "/");
    OPENFOLDER(app());
    EXPECT_EQ(desk().shown().back().title, "フォルダの選択");
    EXPECT_EQ(st().FolderList,
              (std::vector<std::string>{tree.path("pics/one/"), tree.path("pics/two/")}));
    EXPECT_EQ(st().FolderIndex, 0);
    EXPECT_EQ(st().ScanRoot, tree.path("pics"));
    EXPECT_EQ(app().core.RedrawPending, 1);
    EXPECT_EQ(shown, 1);
    // Only a search of the home folder writes the saved list; a picked folder must not overwrite
    // it.
    EXPECT_FALSE(std::filesystem::exists(st().Work.folderList));
}

TEST_F(FolderWindow, OpenFolderWithoutImagesOrCancelledKeepsTheList) {
    tree.file("empty/readme.txt");
    setList({"/old/"});
    // An empty pick stands for a cancelled dialog. It adds no message, so the single one expected
    // below comes from the second call, for the folder without images.
    desk().queueFolder("");
    OPENFOLDER(app());
    desk().queueFolder(tree.path("empty"));
    desk().queueAnswer(ui::Answer::Ok);
    OPENFOLDER(app());
    EXPECT_EQ(messages(), std::vector<std::string>{"このフォルダには表示する画像がありません。"});
    EXPECT_EQ(desk().shown().back().title, tree.path("empty"));
    EXPECT_EQ(st().FolderList, std::vector<std::string>{"/old/"});
    EXPECT_EQ(shown, 0);
}

TEST_F(FolderWindow, PickingTheHomeFolderReloadsTheSavedList) {
    // The saved folder holds no image, so a search could not have produced it. Finding it in the
    // list means the file was read.
    std::string saved = tree.folder("saved") + "/";
    folderstest::writeBytes(st().Work.folderList, encodeFolderList(0, {saved}));
    tree.file("home/unsaved/a.jpg"); // a search would find this one
    setList({"/old/"});
    st().ScanRoot = "/picked";
    // The closing slash must not stop the pick from being recognised as the home folder.
    desk().queueFolder(st().HomeFolder + "/");
    OPENFOLDER(app());
    EXPECT_EQ(st().FolderList, std::vector<std::string>{saved});
    EXPECT_EQ(st().ScanRoot, st().HomeFolder);
    EXPECT_EQ(shown, 1);
}

TEST_F(FolderWindow, PickingTheHomeFolderWithoutASavedListSearchesIt) {
    tree.file("home/unsaved/a.jpg");
    desk().queueFolder(st().HomeFolder);
    OPENFOLDER(app());
    EXPECT_EQ(st().FolderList, std::vector<std::string>{st().HomeFolder + "/unsaved/"});
    EXPECT_TRUE(std::filesystem::exists(st().Work.folderList));
}

TEST_F(FolderWindow, IconHitIsTheButtonAreaOfTheFolderWindow) {
    setList({"/a/"});
    FOLDERCOMBO(app());
    // The hit area runs from x 4 to 23 and y 5 to 24, both ends included, which makes 20 by 20
    // points. The cases take two opposite corners, the middle and the first point beyond each
    // side. A hit gives 0 and a miss -1.
    struct Case {
        int x, y, hit;
    } cases[] = {{4, 5, 0},   {23, 24, 0}, {10, 10, 0}, {3, 5, -1},
                 {24, 5, -1}, {4, 4, -1},  {4, 25, -1}};
    for (const Case& c : cases) {
        desk().setPointer(screenOf(c.x, c.y));
        EXPECT_EQ(ICONHIT(app()), c.hit) << c.x << "," << c.y;
    }
    desk().setPointer(screenOf(10, 10));
    // The same point that was a hit is a miss once another window lies under the pointer, so
    // position alone does not decide.
    desk().setWindowAt(notice());
    EXPECT_EQ(ICONHIT(app()), -1);
}

TEST_F(FolderWindow, HoverShowsTheTipAndAPressOpensTheFolderDialog) {
    setList({"/a/"});
    FOLDERCOMBO(app());
    ui::Point on = screenOf(10, 10), off = screenOf(200, 10);
    // The last point is off the button, which is what ends the hover loop; the button sequence
    // supplies a press and its release on the way.
    desk().setPointerPath({on, on, on, on, on, on, off});
    desk().setButtonSequence({{true}, {true}, {false}});
    desk().queueFolder("");
    ICONHOVER(app());
    ASSERT_FALSE(desk().shown().empty());
    EXPECT_EQ(desk().shown().back().kind, ui::DialogKind::Folder);
    // Left flat, the tip put away.
    EXPECT_EQ(t.tk.pixel(window(), 3, 10), ui::colourOfCode(14));
    EXPECT_EQ(t.tk.pixel(window(), 24, 10), ui::colourOfCode(14));
    EXPECT_EQ(t.tk.outerRect(notice()).w, 0);
}

TEST_F(FolderWindow, TheTipStandsBelowTheButtonWhileTheHoverLasts) {
    tree.file("pics/a.bmp");
    setList({"/a/"});
    FOLDERCOMBO(app());
    ui::Toolkit& tk = t.tk;
    ui::Point on = screenOf(10, 10);
    desk().setPointerPath({on, on, on, on, on, on, screenOf(200, 10)});
    desk().setButtonSequence({{true}, {false}});
    desk().queueFolder(tree.path("pics"));
    ui::Rect tip;
    ui::ColorRef corner = 0, inside = 0;
    // The picked folder is shown while the pointer is still on the button.
    st().ShowFolder = [&] {
        tip = tk.outerRect(notice());
        corner = tk.pixel(notice(), 0, 0);
        inside = tk.pixel(notice(), 2, 2);
    };
    ICONHOVER(app());
    ui::Rect outer = tk.outerRect(window());
    // The tip's left edge is counted from the window's outer edge, but its top from the client
    // area, 14 points down. Its size is the text plus 10 across and 8 down.
    EXPECT_EQ(tip, (ui::Rect{outer.x + 30,
                             outer.y + tk.frameHeight() + tk.captionHeight() + tk.menuHeight() + 14,
                             tk.textWidth(notice(), "フォルダを開く") + 10,
                             tk.textHeight(notice(), "フォルダを開く") + 8}));
    EXPECT_EQ(corner, 0x000000u);
    EXPECT_EQ(inside, 0xE0FFFFu);
}

} // namespace
