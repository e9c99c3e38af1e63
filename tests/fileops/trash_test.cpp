/*
 * Deletes marked and shown files and checks where they end up: in the home trash with a record of
 * their origin, or gone for good after a second question when no trash can be made. Each test
 * queues its answers before the command, because the boxes come up inside the call, in queue
 * order. The boxes pile up over a whole test, so counts after a second command include those of
 * the first.
 */
#include "FileOpsFixture.h"
#include "fileops/Delete.h"
#include "info/CommentStore.h"
#include "platform/Trash.h"
#include "thumbs/OpenFile.h"

namespace fileopstest {
namespace {

class TrashTest : public FileOpsTest {
protected:
    // Three files a, b and c are listed; the assertion stops a test early if the list does not
    // match, as later steps use fixed entry numbers.
    void SetUp() override {
        for (const char* n : {"a.bmp", "b.bmp", "c.bmp"})
            writeBitmap(source.folder(), n, 0x00FF00);
        showSource();
        ASSERT_EQ(app.folders.ImageCount, 3);
    }
    std::string src(const std::string& n) const { return source.folder() + n; }
    // The trash record holds the path with links resolved. Only the folder is made canonical and
    // the name is added after it, because the file itself is already gone when this is called.
    std::string realSrc(const std::string& n) const {
        return fs::canonical(source.path()).string() + "/" + n;
    }
    // The home trash cannot be made: a file stands where its folder would go.
    void blockTrash() { std::ofstream(trash.data.folder() + "Trash") << "not a folder"; }
};

TEST_F(TrashTest, DeletedFilesLieInTheTrashWithWhereTheyCameFrom) {
    COMMENTSAVE(app, src("a.bmp"), "a comment");
    // Read before the delete, to prove later that the trash holds the same bytes.
    const std::string bytes = readAll(src("a.bmp"));
    mark({"a.bmp", "c.bmp"});
    desk.queueAnswer(ui::Answer::Yes);
    DELETEMARKED(app);
    EXPECT_EQ(messageBoxes().size(), 1u); // only the question of the delete command
    for (const char* n : {"a.bmp", "c.bmp"}) {
        EXPECT_FALSE(fs::exists(src(n))) << n;
        EXPECT_TRUE(fs::exists(trash.files() + n)) << n;
        const std::string info = readAll(trash.info() + n + ".trashinfo");
        // Only the beginning is compared, since the date after it changes with every run.
        EXPECT_TRUE(info.starts_with("[Trash Info]\nPath=" + platform::trashEscape(realSrc(n)) +
                                     "\nDeletionDate="))
            << info;
    }
    EXPECT_EQ(readAll(trash.files() + "a.bmp"), bytes);
    // The saved comment goes with the file, so a new file of that name does not inherit it.
    EXPECT_EQ(COMMENTLOAD(app, src("a.bmp")), "");
    EXPECT_EQ(app.folders.ImageCount, 1);
}

TEST_F(TrashTest, TheShownFileGoesToTheTrashAndTheWindowSaysSo) {
    SHOWENTRY(app, 1);
    desk.queueAnswer(ui::Answer::Yes);
    DELETESHOWN(app);
    EXPECT_TRUE(fs::exists(trash.files() + "b.bmp"));
    EXPECT_FALSE(fs::exists(src("b.bmp")));
    // The window keeps the deleted file's name and adds a note to it, while the entry leaves the
    // list.
    EXPECT_EQ(tk.text(app.core.WindowHandle[WinImage]),
              "個別画像ウィンドウ - " + src("b.bmp") + "（削除）");
    EXPECT_EQ(app.folders.ImageCount, 2);
}

TEST_F(TrashTest, WithoutATrashOneQuestionDecidesForAllFiles) {
    blockTrash();
    mark({"a.bmp", "b.bmp"});
    desk.queueAnswer(ui::Answer::Yes); // delete the marked files
    desk.queueAnswer(ui::Answer::Yes); // for good
    DELETEMARKED(app);
    const auto boxes = messageBoxes();
    // Two files but two boxes in all: the command's own question and one about permanent deletion,
    // whose Yes covers b.bmp as well.
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[1].title, "ファイル削除の確認");
    // The text names the first file that could not go to the trash.
    EXPECT_EQ(boxes[1].text, src("a.bmp") + " はごみ箱に移動できません。\r完全に削除しますか？");
    EXPECT_EQ(boxes[1].buttons, ui::Buttons::YesNo);
    EXPECT_EQ(boxes[1].icon, ui::Icon::Warning);
    EXPECT_EQ(boxes[1].preferred, ui::Answer::No); // Enter keeps the file
    EXPECT_EQ(boxes[1].owner, app.core.WindowHandle[WinThumbs]);
    EXPECT_FALSE(fs::exists(src("a.bmp")));
    EXPECT_FALSE(fs::exists(src("b.bmp")));
    EXPECT_EQ(app.folders.ImageCount, 1);

    // The next delete command asks again; No keeps the file, its entry and nothing marked.
    mark({"c.bmp"});
    desk.queueAnswer(ui::Answer::Yes);
    desk.queueAnswer(ui::Answer::No);
    DELETEMARKED(app);
    // Two boxes from the first command and two from this one: the earlier Yes is not remembered.
    EXPECT_EQ(messageBoxes().size(), 4u);
    EXPECT_TRUE(fs::exists(src("c.bmp")));
    EXPECT_EQ(app.folders.ImageCount, 1);
    EXPECT_EQ(app.folders.ImageList[0].mark, 0);
}

TEST_F(TrashTest, AShownFileKeptAtTheQuestionStaysShown) {
    blockTrash();
    SHOWENTRY(app, 0);
    desk.queueAnswer(ui::Answer::Yes);
    desk.queueAnswer(ui::Answer::No);
    DELETESHOWN(app);
    const auto boxes = messageBoxes();
    ASSERT_EQ(boxes.size(), 2u);
    // The question belongs to the image window here, and to the thumbnail window when marked files
    // are deleted.
    EXPECT_EQ(boxes[1].owner, app.core.WindowHandle[WinImage]);
    EXPECT_TRUE(fs::exists(src("a.bmp")));
    // The title has no deletion note, as the file is still there.
    EXPECT_EQ(tk.text(app.core.WindowHandle[WinImage]), "個別画像ウィンドウ - " + src("a.bmp"));
    EXPECT_EQ(app.viewer.FileOpsEnabled, -1);
    EXPECT_EQ(app.folders.ImageCount, 3);
}

} // namespace
} // namespace fileopstest
