/*
 * Runs the delete, rename and context menu commands on bitmaps in a temporary folder and compares
 * disk, list, comments and windows afterwards. Message answers are queued before the command that
 * asks for them, in the order of the boxes. Deleting starts either from the marks or from the file
 * in the image window, and both ways bring the list and the window's state up to date. Renaming
 * takes two calls: RENAMEBEGIN opens edit box 7 over an entry, and RENAMECOMMIT checks the typed
 * name and either renames, keeps the box open or gives up. The menu commands lead to the same
 * deletion and rename.
 */
#include "FileOpsFixture.h"
#include "fileops/ContextMenu.h"
#include "fileops/Delete.h"
#include "fileops/FileOpsState.h"
#include "fileops/Rename.h"
#include "imaging/Palettes.h"
#include "info/CommentStore.h"
#include "thumbs/InfoPage.h"
#include "thumbs/ListMouse.h"
#include "thumbs/OpenFile.h"
#include "viewer/ImageWindow.h"

namespace fileopstest {
namespace {

class DeleteTest : public FileOpsTest {
protected:
    // The three images look alike, since these tests tell files apart by name; they start
    // unmarked.
    void three() {
        for (const char* n : {"a.bmp", "b.bmp", "c.bmp"})
            writeBitmap(source.folder(), n, 0x0000FF);
        showSource();
        ASSERT_EQ(app.folders.ImageCount, 3);
    }
    std::string src(const std::string& n) const { return source.folder() + n; }
    bool thumbsOpen() { return thumbs::thumbWindowExists(app); }
};

TEST_F(DeleteTest, NothingMarkedAsksNothing) {
    three();
    DELETEMARKED(app);
    // Without marks the command must return before any dialog, so no answer is queued either.
    EXPECT_TRUE(desk.shown().empty());
    EXPECT_EQ(app.folders.ImageCount, 3);
}

TEST_F(DeleteTest, QuestionNamesOneFileOrCountsSeveral) {
    three();
    mark({"b.bmp"});
    desk.queueAnswer(ui::Answer::No);
    DELETEMARKED(app);
    // Answering No left b marked, and these two join it, which is why the second question counts 3
    // files.
    mark({"a.bmp", "c.bmp"});
    desk.queueAnswer(ui::Answer::No);
    DELETEMARKED(app);
    const auto boxes = messageBoxes();
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].text, "'b.bmp'を削除してもよろしいですか？");
    EXPECT_EQ(boxes[1].text, "これら3個のファイルを削除してもよろしいですか？");
    EXPECT_EQ(boxes[0].title, "ファイル削除の確認");
    EXPECT_EQ(boxes[0].buttons, ui::Buttons::YesNo);
    EXPECT_EQ(boxes[0].icon, ui::Icon::Question);
    EXPECT_EQ(boxes[0].owner, app.core.WindowHandle[WinThumbs]);
    // Two refusals, and the folder still holds its three files.
    EXPECT_EQ(std::distance(fs::directory_iterator(source.path()), {}), 3);
}

TEST_F(DeleteTest, MarkedFilesGoReadOnlyOnesStayUnmarked) {
    three();
    // Without write permission a is refused, while b in the same run is deleted.
    fs::permissions(src("a.bmp"), fs::perms::owner_read);
    // Comments are stored by path. This one has to go with its file, or a later file of the same
    // name would inherit it.
    COMMENTSAVE(app, src("b.bmp"), "a comment");
    mark({"a.bmp", "b.bmp"});
    // Yes answers the question for the whole run, Ok closes the notice about the read-only file.
    desk.queueAnswer(ui::Answer::Yes);
    desk.queueAnswer(ui::Answer::Ok);
    DELETEMARKED(app);
    const auto boxes = messageBoxes();
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[1].title, "削除禁止");
    EXPECT_EQ(boxes[1].text, src("a.bmp") + " は読み込み専用なので削除出来ません。");
    EXPECT_TRUE(fs::exists(src("a.bmp")));
    EXPECT_FALSE(fs::exists(src("b.bmp")));
    EXPECT_EQ(app.folders.ImageCount, 2);
    // The refused file loses its mark, so it does not stay selected for the next command.
    EXPECT_EQ(app.folders.ImageList[indexOf("a.bmp")].mark, 0);
    // With b gone, c moves up from index 2 to 1.
    EXPECT_EQ(app.folders.ImageList[1].fileName, "c.bmp");
    EXPECT_EQ(COMMENTLOAD(app, src("b.bmp")), "");
    EXPECT_TRUE(thumbsOpen());
}

TEST_F(DeleteTest, DeletingTheLastEntriesClosesTheThumbnailWindow) {
    three();
    mark({"a.bmp", "b.bmp", "c.bmp"});
    desk.queueAnswer(ui::Answer::Yes);
    DELETEMARKED(app);
    EXPECT_EQ(app.folders.ImageCount, 0);
    // An empty list leaves nothing to show, so the thumbnail window closes; with entries left over
    // it stays open.
    EXPECT_FALSE(thumbsOpen());
    EXPECT_EQ(std::distance(fs::directory_iterator(source.path()), {}), 0);
}

TEST_F(DeleteTest, DeletingTheShownFileMarksTheImageWindow) {
    three();
    SHOWENTRY(app, indexOf("b.bmp"));
    // The handle is taken before the deletion: the same window must live on, with its title and
    // menu changed.
    const ui::Handle w = app.core.WindowHandle[WinImage];
    mark({"b.bmp"});
    desk.queueAnswer(ui::Answer::Yes);
    DELETEMARKED(app);
    EXPECT_EQ(tk.text(w), "個別画像ウィンドウ - " + src("b.bmp") + "（削除）");
    // File commands go off, as there is no file left to act on, while moving to other images stays
    // on.
    EXPECT_EQ(app.viewer.FileOpsEnabled, 0);
    EXPECT_EQ(app.viewer.DeletedFlag, 1);
    EXPECT_EQ(app.viewer.NavigationEnabled, -1); // two entries remain
    for (const char* item : {"f5m12", "f5m22", "f5m23", "f5m24"})
        EXPECT_FALSE(tk.menuEnabled(w, item)) << item;
}

// Entries deleted before and after the one the image window shows: the rest keep their order
// and the window's index follows its image.
TEST_F(DeleteTest, MarkedEntriesLeaveTogetherAndTheShownIndexFollows) {
    for (const char* n : {"a.bmp", "b.bmp", "c.bmp", "d.bmp", "e.bmp"})
        writeBitmap(source.folder(), n, 0x00FF00);
    showSource();
    SHOWENTRY(app, indexOf("d.bmp"));
    // d is shown at index 3. Two of the marked entries, a and c, stand before it and e after it,
    // so its new index is 3 - 2 = 1.
    mark({"a.bmp", "c.bmp", "e.bmp"});
    desk.queueAnswer(ui::Answer::Yes);
    DELETEMARKED(app);
    ASSERT_EQ(app.folders.ImageCount, 2);
    EXPECT_EQ(app.folders.ImageList[0].fileName, "b.bmp");
    EXPECT_EQ(app.folders.ImageList[1].fileName, "d.bmp");
    // The slot just past the new end is cleared, so no old name stays readable there.
    EXPECT_EQ(app.folders.ImageList[2].fileName, "");
    EXPECT_EQ(app.viewer.CurrentIndex, 1);
    EXPECT_EQ(std::distance(fs::directory_iterator(source.path()), {}), 2);
}

TEST_F(DeleteTest, DeleteShownAsksAndDeletes) {
    three();
    SHOWENTRY(app, indexOf("c.bmp"));
    // Three calls in turn: refused, carried out, and repeated on a file that is already gone.
    desk.queueAnswer(ui::Answer::No);
    DELETESHOWN(app);
    EXPECT_TRUE(fs::exists(src("c.bmp")));
    desk.queueAnswer(ui::Answer::Yes);
    DELETESHOWN(app);
    EXPECT_FALSE(fs::exists(src("c.bmp")));
    EXPECT_EQ(app.folders.ImageCount, 2);
    // The third call asks no question. It gives a plain notice, so the queued answer is Ok and not
    // Yes.
    desk.queueAnswer(ui::Answer::Ok);
    DELETESHOWN(app);
    const auto boxes = messageBoxes();
    ASSERT_EQ(boxes.size(), 3u);
    // This text has a space after the quoted name, unlike the question for a marked file.
    EXPECT_EQ(boxes[0].text, "'c.bmp' を削除してもよろしいですか？");
    EXPECT_EQ(boxes[2].title, "ファイル削除の通知");
    EXPECT_EQ(boxes[2].text, "'c.bmp' は既に削除されています。");
    EXPECT_EQ(boxes[2].icon, ui::Icon::Information);
}

TEST_F(DeleteTest, DeleteShownOutsideTheListLeavesTheList) {
    three();
    // The image lies outside the listed folder, so the window shows a file that has no entry in
    // the list.
    const std::string other = writeBitmap(target.folder(), "z.bmp", 0x00FF00);
    OPENFILE(app, other);
    ASSERT_EQ(app.viewer.FullPath, other);
    desk.queueAnswer(ui::Answer::Yes);
    DELETESHOWN(app);
    EXPECT_FALSE(fs::exists(other));
    // No entry may be taken out by mistake; the window is still marked as showing a deleted file.
    EXPECT_EQ(app.folders.ImageCount, 3);
    EXPECT_TRUE(tk.text(app.core.WindowHandle[WinImage]).ends_with("（削除）"));
}

// One typed name with the boxes it brings up and the state it leaves behind.
struct RenameCase {
    const char* name;
    const char* from;
    const char* typed;
    std::vector<ui::Answer> answers;
    std::vector<std::string> titles; // message boxes shown, in order
    const char* onDisk;              // the file's name afterwards
    // The box stays open where the user can correct the name, and closes after a rename, on the
    // unchanged name and when a file outside the list holds the name.
    bool boxOpen;
};

class Rename : public DeleteTest, public ::testing::WithParamInterface<RenameCase> {};

TEST_P(Rename, TypedNameIsCheckedThenRenamed) {
    const RenameCase& c = GetParam();
    // B.bmp is the listed neighbour for the duplicate case; notes.txt below is on disk but is not
    // an image, so the list does not know it.
    for (const char* n : {c.from, "B.bmp"})
        writeBitmap(source.folder(), n, 0x0000FF);
    std::ofstream(src("notes.txt")) << "not an image";
    showSource();
    COMMENTSAVE(app, src(c.from), "kept");
    // Taken once and used after the rename as well: the entry keeps its place in the list under
    // the new name.
    const int i = indexOf(c.from);
    RENAMEBEGIN(app, i);
    tk.typeText(thumbs::editBox(app, 7), c.typed);
    for (ui::Answer a : c.answers)
        desk.queueAnswer(a);
    RENAMECOMMIT(app);

    std::vector<std::string> titles;
    for (const auto& b : messageBoxes())
        titles.push_back(b.title);
    EXPECT_EQ(titles, c.titles);
    EXPECT_TRUE(fs::exists(src(c.onDisk)));
    EXPECT_EQ(app.folders.ImageList[i].fileName, c.onDisk);
    EXPECT_EQ(app.fileops.RenameOpen, c.boxOpen);
    EXPECT_EQ(tk.isVisible(thumbs::editBox(app, 7)), c.boxOpen);
    // The comment has to follow the file to its new name, or stay with the old one if nothing was
    // renamed.
    EXPECT_EQ(COMMENTLOAD(app, src(c.onDisk)), "kept");
    EXPECT_EQ(readAll(src("notes.txt")), "not an image");
    // Three files before and after: nothing was overwritten, and no name led out of the folder.
    EXPECT_EQ(std::distance(fs::directory_iterator(source.path()), {}), 3);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Rename,
    ::testing::Values(
        RenameCase{"CaseOfExtension", "photo.BMP", "photo2.bmp", {}, {}, "photo2.bmp", false},
        RenameCase{"ExtensionWarningYes",
                   "a.bmp",
                   "a.dib",
                   {ui::Answer::Yes},
                   {"ファイル名変更"},
                   "a.dib",
                   false},
        RenameCase{"ExtensionWarningNo",
                   "a.bmp",
                   "a.dib",
                   {ui::Answer::No},
                   {"ファイル名変更"},
                   "a.bmp",
                   true},
        RenameCase{"Duplicate",
                   "c.bmp",
                   "B.BMP",
                   {ui::Answer::Ok},
                   {"ファイル名変更エラー"},
                   "c.bmp",
                   true},
        RenameCase{"OwnName", "a.bmp", "a.bmp", {}, {}, "a.bmp", false},
        RenameCase{"UnlistedFileTaken",
                   "a.bmp",
                   "notes.txt",
                   {ui::Answer::Yes, ui::Answer::Ok},
                   {"ファイル名変更", "名前の変更禁止"},
                   "a.bmp",
                   false},
        RenameCase{"Slash",
                   "a.bmp",
                   "sub/a.bmp",
                   {ui::Answer::Ok},
                   {"ファイル名変更エラー"},
                   "a.bmp",
                   true},
        RenameCase{"UpOneFolder",
                   "a.bmp",
                   "../escaped.png",
                   {ui::Answer::Ok},
                   {"ファイル名変更エラー"},
                   "a.bmp",
                   true},
        RenameCase{
            "Dots", "a.bmp", "..", {ui::Answer::Ok}, {"ファイル名変更エラー"}, "a.bmp", true},
        RenameCase{
            "Empty", "a.bmp", "", {ui::Answer::Ok}, {"ファイル名変更エラー"}, "a.bmp", true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(DeleteTest, RenameMessagesAndTheBoxOverTheName) {
    for (const char* n : {"B.bmp", "c.bmp"})
        writeBitmap(source.folder(), n, 0x0000FF);
    showSource();
    const int i = indexOf("c.bmp");
    const ImageEntry& e = app.folders.ImageList[i];
    RENAMEBEGIN(app, i);
    const ui::Handle box = thumbs::editBox(app, 7);
    const ui::Rect client = tk.clientRect(thumbs::thumbWindow(app));
    const ui::Rect r = tk.outerRect(box);
    const ThumbState& t = app.thumbs;
    // Starts 6 pixels left of the cell and is 12 wider than the thumbnail, so 6 pixels stick out
    // on either side.
    EXPECT_EQ(r.x - client.x, e.cellX - 6);
    EXPECT_EQ(r.y - client.y, e.cellY + t.CellHeight - t.TextHeight);
    EXPECT_EQ(r.w, t.ThumbWidth + 12);
    EXPECT_EQ(r.h, t.TextHeight + 10);
    EXPECT_EQ(tk.text(box), "c.bmp");
    // The five characters of "c.bmp" are all selected, so typing replaces the old name.
    EXPECT_EQ(tk.selectionLength(box), 5);

    tk.typeText(box, "B.BMP");
    desk.queueAnswer(ui::Answer::Ok);
    RENAMECOMMIT(app);
    tk.typeText(box, "c.jpeg");
    desk.queueAnswer(ui::Answer::No);
    RENAMECOMMIT(app);
    const auto boxes = messageBoxes();
    ASSERT_EQ(boxes.size(), 2u);
    // Names the file that is in the way as the list spells it, B.bmp, and not as it was typed.
    EXPECT_EQ(boxes[0].text, "B.bmp は既に存在します。\r別の名前を指定して下さい。");
    EXPECT_EQ(boxes[1].text,
              "\r 拡張子を変更するとファイルが使えなくなる可能性があります。変更しますか ？");
    EXPECT_EQ(boxes[1].icon, ui::Icon::Warning);
    // After No the typed name stays and all six characters of "c.jpeg" are selected for another
    // try.
    EXPECT_EQ(tk.selectionLength(box), 6);
    EXPECT_TRUE(app.fileops.RenameOpen);

    tk.typeText(box, "../escaped.png");
    desk.queueAnswer(ui::Answer::Ok);
    RENAMECOMMIT(app);
    ASSERT_EQ(messageBoxes().size(), 3u);
    EXPECT_EQ(messageBoxes()[2].text,
              "../escaped.png は名前に使えません。\r別の名前を指定して下さい。");
    EXPECT_TRUE(fs::exists(src("c.bmp")));
}

// Renaming in the list follows a right click, which selected the row: the repainted name and
// type cells keep the row's band, and the other cells are left as they were.
TEST_F(DeleteTest, ListRenameKeepsTheSelectedRowsBand) {
    three();
    app.thumbs.ViewMode = 1;
    INFOPAGE(app);
    const int i = indexOf("b.bmp");
    // Turns the list index into a row on the current page. Pages count from 1, so with 10 per
    // page, index 12 on page 2 would be row 2.
    const int row = i - (int(app.thumbs.PageNumber) - 1) * app.thumbs.PerPage;
    const ui::Handle w = thumbs::thumbWindow(app);
    const int top = app.folders.ImageList[i].cellY;
    // Sampled one pixel below the row's top, before the band is drawn, as the colour to come back
    // to.
    const ui::ColorRef plain = tk.pixel(w, 124, top + 1);
    app.folders.ImageList[i].mark = 1;
    LISTBAND(app, row, 5);
    const ui::ColorRef banded = tk.pixel(w, 124, top + 1);
    // If the band did not change the colour, the comparisons below would prove nothing.
    ASSERT_NE(banded, plain);
    RENAMEBEGIN(app, i);
    tk.typeText(thumbs::editBox(app, 7), "bb.bmp");
    RENAMECOMMIT(app);
    ASSERT_TRUE(fs::exists(src("bb.bmp")));
    // Samples cells across the row, so a repaint that dropped the band in one of them would show.
    for (int x : {124, 200, 336, 600})
        EXPECT_EQ(tk.pixel(w, x, top + 1), banded) << x;
    // A second call takes the band off again, so a cell repainted without it would come out wrong
    // here.
    LISTBAND(app, row, 5);
    EXPECT_EQ(tk.pixel(w, 124, top + 1), plain);
}

TEST_F(DeleteTest, RightClickThenEscapeReportsDismissal) {
    three();
    // The menu acts on the entry under the pointer, so the hover index is set by hand.
    app.thumbs.HoverIndex = indexOf("b.bmp");
    mark({"b.bmp"});
    desk.queuePopup(std::string(ui::kMenuDismissed));
    EXPECT_EQ(POPUPTHUMB(app), PopupOutcome::Dismissed);
    // 6 reports a menu closed without a choice; after a chosen command the byte is back at 0.
    EXPECT_EQ(app.fileops.AnswerByte, 6);
    EXPECT_EQ(app.folders.ImageCount, 3);
    const auto menus = shownOf(ui::DialogKind::PopupMenu);
    ASSERT_EQ(menus.size(), 1u);
    EXPECT_EQ(menus[0].menu, "MENU3");
    EXPECT_TRUE(tk.popupEnabled("MENU3", "sel1"));
    EXPECT_TRUE(tk.popupEnabled("MENU3", "sel3"));
    EXPECT_FALSE(tk.popupEnabled("MENU3", "sel4"));

    desk.queuePopup("sel3");
    EXPECT_EQ(POPUPTHUMB(app), PopupOutcome::EntryOnly);
    EXPECT_TRUE(app.fileops.RenameOpen);
    // Cleared by hand, so that the next menu does not start with a rename under way.
    app.fileops.RenameOpen = false;

    desk.queuePopup("sel23");
    desk.queueAnswer(ui::Answer::Yes);
    // The result tells how far the command reached: rename concerned the one entry, while this
    // deletion worked on the marked ones.
    EXPECT_EQ(POPUPTHUMB(app), PopupOutcome::MarkedEntries);
    EXPECT_EQ(app.fileops.AnswerByte, 0);
    EXPECT_FALSE(fs::exists(src("b.bmp")));
}

TEST_F(DeleteTest, ImageWindowMenuGreysOpenAndRenameAndOffersSharpViewOnlyOn8Bits) {
    three();
    SHOWENTRY(app, 0);
    // Sets the depth by hand, so that sel4 is first checked with an image of more than 8 bits.
    app.viewer.CurrentEntry.bitCount = 24;
    desk.queuePopup(std::string(ui::kMenuDismissed));
    POPUPSHOWN(app);
    EXPECT_EQ(app.fileops.AnswerByte, 6);
    // Open and rename are greyed in the image window's menu, though the thumbnail menu offers
    // both.
    EXPECT_FALSE(tk.popupEnabled("MENU3", "sel1"));
    EXPECT_FALSE(tk.popupEnabled("MENU3", "sel3"));
    EXPECT_FALSE(tk.popupEnabled("MENU3", "sel4"));

    app.core.ScreenDepth = 8;
    // The program's own depth and the desk's are set together, as both have to describe a paletted
    // screen.
    desk.setScreen({640, 480}, 8);
    for (int p = 0; p < imaging::HandleSlots; ++p)
        imaging::PALCREATE(app, p); // as start-up does on a paletted screen
    // Four states without a button and then a press, so that the click comes some time after the
    // command has started and not at once.
    desk.setButtonSequence({{}, {}, {}, {}, {true, false}});
    desk.queuePopup("sel4");
    POPUPSHOWN(app);
    EXPECT_TRUE(tk.popupEnabled("MENU3", "sel4"));
    // The view is temporary: afterwards the reduction setting is 0 and the notice window has no
    // width.
    EXPECT_EQ(app.imaging.Load.ColourReduction, 0);
    EXPECT_EQ(tk.clientRect(app.core.WindowHandle[WinNotice]).w, 0);
}

} // namespace
} // namespace fileopstest
