// Failures of the file system during the operations: a full destination (a small tmpfs), denied
// changes (immutable folders), both needing root (the tests skip without it), and a destination
// that goes away.
#include "FileOpsFixture.h"
#include "core/ErrorHandler.h"
#include "fileops/CopyMove.h"
#include "fileops/Delete.h"
#include "fileops/FileOpsState.h"
#include "fileops/Rename.h"
#include "support/SmallDisk.h"
#include "thumbs/OpenFile.h"

#include <cstdlib>

namespace fileopstest {
namespace {

using testsupport::SmallDisk;

// A folder whose entries cannot be added, removed or renamed while it is immutable.
class Frozen {
public:
    // frozen_ turns true only when chattr exits with 0. Without root, or on a file system that
    // lacks the flag, it stays false and the tests skip. The path goes to the shell in single
    // quotes, so it must not hold one itself.
    explicit Frozen(std::string path) : path_(std::move(path)) {
        frozen_ = std::system(("chattr +i '" + path_ + "' 2>/dev/null").c_str()) == 0;
    }
    // The flag must be off before the temporary folders are removed. That works because each test
    // holds its Frozen as a local, which dies before the fixture and its folders do.
    ~Frozen() {
        if (frozen_)
            std::system(("chattr -i '" + path_ + "'").c_str());
    }
    // A copy would clear the flag in its own destructor while the first object still counts on it.
    Frozen(const Frozen&) = delete;
    Frozen& operator=(const Frozen&) = delete;
    bool frozen() const { return frozen_; }

private:
    std::string path_;
    bool frozen_ = false;
};

// Shared steps for the failure tests: make marked source files, then read back the box titles and
// the number of entries left in a folder.
class RecoveryTest : public FileOpsTest {
protected:
    // Source files of 40 KB each: one fits the small disk, two do not.
    void bigFiles(std::initializer_list<const char*> names) {
        // At three bytes a pixel, 120 * 110 gives 39600 bytes and a header on top, which is the 40
        // KB the disk tests count on.
        for (const char* n : names)
            writeBitmap(source.folder(), n, 0x336699, 120, 110);
        // The list has to be filled before the marks are set, since indexOf finds each name in the
        // shown list.
        showSource();
        for (const char* n : names)
            app.folders.ImageList[indexOf(n)].mark = 1;
    }
    std::string src(const char* n) const { return source.folder() + n; }
    // Titles come in the order the boxes appeared. Comparing the whole vector therefore also
    // proves that no further box was shown.
    std::vector<std::string> titles() const {
        std::vector<std::string> out;
        for (const auto& b : messageBoxes())
            out.push_back(b.title);
        return out;
    }
    // Nothing half-written is left beside the files.
    static int entries(const std::string& folder) {
        // Counts the direct entries of the folder, hidden files and subfolders too, so a leftover
        // temporary file raises the number.
        return int(std::distance(fs::directory_iterator(folder), {}));
    }
};

TEST_F(RecoveryTest, FullDiskRetryCopiesOnceThereIsRoom) {
    SmallDisk disk;
    if (!disk.mounted())
        GTEST_SKIP() << "needs permission to mount a tmpfs";
    bigFiles({"a.bmp"});
    // The stream is a temporary, so the filler is written out and closed at the end of this
    // statement, before the copy starts.
    std::ofstream(disk.folder() + "filler", std::ios::binary) << std::string(40000, 'x');
    // The hook makes room while the box is being shown, so the queued Retry meets a disk that can
    // take the file.
    desk.onMessage = [&](const ui::DialogRecord& r) {
        if (r.title == "容量不足")
            fs::remove(disk.folder() + "filler");
    };
    desk.queueAnswer(ui::Answer::Retry);
    desk.queueFolder(disk.folder());
    COPYMOVE(app, kModeCopy, WinThumbs);
    EXPECT_EQ(titles(), std::vector<std::string>{"容量不足"});
    EXPECT_EQ(readAll(disk.folder() + "a.bmp"), readAll(src("a.bmp")));
    // Only a.bmp remains: the filler is gone and the failed first try left no partial file.
    EXPECT_EQ(entries(disk.folder()), 1);
}

// The disk takes a.bmp but not the new b.bmp. Cancel then splits the move: a is finished and loses
// its source, while b and c stay in the source folder.
TEST_F(RecoveryTest, FullDiskCancelDuringAMoveKeepsWhatWasNotCopied) {
    SmallDisk disk;
    if (!disk.mounted())
        GTEST_SKIP() << "needs permission to mount a tmpfs";
    bigFiles({"a.bmp", "b.bmp", "c.bmp"});
    std::ofstream(disk.folder() + "b.bmp", std::ios::binary) << "the older b";
    // Set up before MOVEMARKED, because the overwrite question comes up inside that call and the
    // test gets no turn until it returns.
    act([this] { tk.click(copyPart("BUTTON2")); }); // overwrite b: there is no room for it
    desk.queueAnswer(ui::Answer::Cancel);
    desk.queueFolder(disk.folder());
    MOVEMARKED(app);
    EXPECT_EQ(titles(), std::vector<std::string>{"容量不足"});
    EXPECT_FALSE(fs::exists(src("a.bmp")));
    EXPECT_TRUE(fs::exists(src("b.bmp")));
    EXPECT_TRUE(fs::exists(src("c.bmp")));
    // The older b is still whole, so a failed overwrite must not have damaged the file it was to
    // replace.
    EXPECT_EQ(readAll(disk.folder() + "b.bmp"), "the older b");
    EXPECT_FALSE(fs::exists(disk.folder() + "c.bmp"));
    // The two entries are the copied a.bmp and the older b.bmp.
    EXPECT_EQ(entries(disk.folder()), 2);
    // The list drops only a.bmp, the one file that really moved, and keeps b and c.
    EXPECT_EQ(app.folders.ImageCount, 2);
}

// The destination folder is moved away while the overwrite question waits (a stick pulled).
class VanishedTest : public RecoveryTest {
protected:
    void SetUp() override {
        bigFiles({"a.bmp", "b.bmp", "c.bmp"});
        std::ofstream(target.folder() + "b.bmp", std::ios::binary) << "the older b";
        // The rename goes first, so the destination is already gone when the click answers the
        // question. By then a.bmp has been copied and lies in the moved folder.
        act([this] {
            fs::rename(target.path(), away);
            tk.click(copyPart("BUTTON2"));
        });
        desk.queueFolder(target.folder());
    }
    // Built from target, a member of a base class and so ready by now. The name is a sibling of
    // the target, which keeps the rename a plain one within the same parent folder.
    const std::string away = target.path() + "-away";
};

TEST_F(VanishedTest, RetryCopiesOnceTheFolderIsBack) {
    // Puts the folder back while the box is up, so that Retry finds it again.
    desk.onMessage = [&](const ui::DialogRecord& r) {
        if (r.title == "準備の催促")
            fs::rename(away, target.path());
    };
    desk.queueAnswer(ui::Answer::Retry);
    ASSERT_EQ(COPYMOVE(app, kModeCopy, WinThumbs), CopyResult::Done);
    EXPECT_EQ(titles(), std::vector<std::string>{"準備の催促"});
    EXPECT_EQ(messageBoxes()[0].buttons, ui::Buttons::RetryCancel);
    // b.bmp must hold the new bytes: the overwrite chosen before the folder went still counts
    // after the retry.
    for (const char* n : {"a.bmp", "b.bmp", "c.bmp"})
        EXPECT_EQ(readAll(target.folder() + n), readAll(src(n))) << n;
    EXPECT_EQ(entries(target.folder()), 3);
}

// The copy made before the folder went cannot be seen at the destination any more: its source
// stays too, and nothing more is asked.
TEST_F(VanishedTest, CancelEndsAMoveAndKeepsEverySourceNotCopied) {
    desk.queueAnswer(ui::Answer::Cancel);
    MOVEMARKED(app);
    EXPECT_EQ(titles(), std::vector<std::string>{"準備の催促"});
    // a.bmp is among them although its copy exists under the other name, since a source may go
    // only when its copy can be seen at the destination.
    for (const char* n : {"a.bmp", "b.bmp", "c.bmp"})
        EXPECT_TRUE(fs::exists(src(n))) << n;
    EXPECT_EQ(readAll(away + "/a.bmp"), readAll(src("a.bmp")));
    EXPECT_EQ(readAll(away + "/b.bmp"), "the older b");
    EXPECT_EQ(app.folders.ImageCount, 3);
    // The renamed folder lies beside the target, not in it, so the test removes it itself.
    fs::remove_all(away);
}

TEST_F(RecoveryTest, DeniedDestinationEndsAMoveWithEverySourceKept) {
    bigFiles({"a.bmp", "b.bmp"});
    // Frozen only now, after the source files are made; from here on nothing can be created in the
    // target.
    Frozen frozen(target.path());
    if (!frozen.frozen())
        GTEST_SKIP() << "needs chattr";
    desk.queueAnswer(ui::Answer::Ok);
    desk.queueFolder(target.folder());
    // Called apart from MOVEFINISH, so that the marks can be checked between the copying and the
    // removal of the sources.
    ASSERT_EQ(COPYMOVE(app, kModeMove, WinThumbs), CopyResult::Done);
    // Two files are marked but one box is shown: the first refusal ends the run.
    EXPECT_EQ(titles(), std::vector<std::string>{"アクセス拒否"});
    // Both entries carry mark 2 although nothing was copied. MOVEFINISH therefore must not delete
    // a source on the strength of the mark alone.
    EXPECT_EQ(app.folders.ImageList[indexOf("a.bmp")].mark, 2);
    EXPECT_EQ(app.folders.ImageList[indexOf("b.bmp")].mark, 2);
    MOVEFINISH(app);
    EXPECT_TRUE(fs::exists(src("a.bmp")));
    EXPECT_TRUE(fs::exists(src("b.bmp")));
}

TEST_F(RecoveryTest, DeniedDeletionsCarryOnAsReadOnlyFiles) {
    bigFiles({"a.bmp", "b.bmp"});
    Frozen frozen(source.path());
    if (!frozen.frozen())
        GTEST_SKIP() << "needs chattr";
    // Four boxes are expected, two for each file. This step asks no confirmation first, as the
    // titles below show.
    for (int i = 0; i < 5; ++i)
        desk.queueAnswer(ui::Answer::Ok);
    DELETEMARKEDSTEP(app);
    EXPECT_EQ(titles(),
              (std::vector<std::string>{"アクセス拒否", "削除禁止", "アクセス拒否", "削除禁止"}));
    EXPECT_EQ(app.folders.ImageCount, 2);
    // The marks are cleared even though both files remain, so a later delete command does not pick
    // them up again.
    EXPECT_EQ(app.folders.ImageList[0].mark, 0);
    EXPECT_EQ(app.folders.ImageList[1].mark, 0);
}

TEST_F(RecoveryTest, DeniedShownDeletionLeavesTheWindowAsItWas) {
    bigFiles({"a.bmp"});
    // bigFiles marks what it makes. The mark is taken off so that only the shown file is at stake
    // here.
    app.folders.ImageList[0].mark = 0;
    SHOWENTRY(app, 0);
    Frozen frozen(source.path());
    if (!frozen.frozen())
        GTEST_SKIP() << "needs chattr";
    // Yes answers the confirmation, Ok the refusal that follows it.
    desk.queueAnswer(ui::Answer::Yes);
    desk.queueAnswer(ui::Answer::Ok);
    DELETESHOWN(app);
    EXPECT_EQ(titles(), (std::vector<std::string>{"ファイル削除の確認", "アクセス拒否"}));
    // The same value is expected when the user keeps a shown file by answering No.
    EXPECT_EQ(app.viewer.FileOpsEnabled, -1);
    EXPECT_EQ(app.folders.ImageCount, 1);
}

TEST_F(RecoveryTest, RenameInAFolderThatRefusesIsARefusedName) {
    bigFiles({"a.bmp"});
    Frozen frozen(source.path());
    if (!frozen.frozen())
        GTEST_SKIP() << "needs chattr";
    // Begin opens the edit box, the typed text replaces the name there, and only the commit
    // touches the disk.
    RENAMEBEGIN(app, 0);
    tk.typeText(thumbs::editBox(app, 7), "b.bmp");
    desk.queueAnswer(ui::Answer::Ok);
    RENAMECOMMIT(app);
    // The refusal by the file system shows the box for a name that cannot be used, not the one for
    // denied access.
    EXPECT_EQ(titles(), std::vector<std::string>{"名前の変更禁止"});
    // The entry keeps the old name and the edit is closed, so list and disk still agree.
    EXPECT_EQ(app.folders.ImageList[0].fileName, "a.bmp");
    EXPECT_FALSE(app.fileops.RenameOpen);
    EXPECT_TRUE(fs::exists(src("a.bmp")));
}

} // namespace
} // namespace fileopstest
