/*
 * Runs the copy and move commands on real temporary folders, with folder choices, message answers
 * and clicks prepared beforehand. A test marks entries, queues its answers, calls a command such
 * as COPYMOVE or MOVEMARKED, and then compares files, marks and message boxes. Everything has to
 * be queued before the call, because the call does not return until its questions have been dealt
 * with. A move has two halves joined by the marks: COPYMOVE leaves 1 on an entry it copied and
 * turns one it did not copy into 2, and MOVEFINISH then deletes the sources still at 1 whose
 * copies exist.
 */
#include "FileOpsFixture.h"
#include "fileops/CopyMove.h"
#include "fileops/FileOpsState.h"
#include "thumbs/OpenFile.h"
#include "viewer/ImageWindow.h"

#include <fcntl.h>
#include <sys/stat.h>

namespace fileopstest {
namespace {

class CopyMoveTest : public FileOpsTest {
protected:
    // Source files a, b, c (red, green, blue) shown and all marked.
    void threeMarked() {
        // Colours keep red in the low byte, so 0x0000FF is red and 0xFF0000 is blue. b gets a size
        // of its own, 50 x 20, which the question layout test reads back.
        writeBitmap(source.folder(), "a.bmp", 0x0000FF);
        writeBitmap(source.folder(), "b.bmp", 0x00FF00, 50, 20);
        writeBitmap(source.folder(), "c.bmp", 0xFF0000);
        showSource();
        // An ASSERT leaves just this helper: on a wrong count nothing gets marked, but the calling
        // test still goes on.
        ASSERT_EQ(app.folders.ImageCount, 3);
        mark({"a.bmp", "b.bmp", "c.bmp"});
    }
    // Joins without a separator, so it relies on folder() ending in "/"; path() is the spelling
    // without it.
    std::string src(const char* n) const { return source.folder() + n; }
    std::string dst(const char* n) const { return target.folder() + n; }
    // Answers the question with a button after checking what it shows.
    void answer(const char* button) {
        // The step is stored now and run later, while the copy waits, so the button name is
        // captured by value. The count therefore tells how many prepared answers were really used.
        act([this, button] {
            ++questionsSeen;
            tk.click(copyPart(button));
        });
    }
    // Looks the index up again on each call, since entries move when others leave the list.
    int markOf(const char* name) const { return app.folders.ImageList[indexOf(name)].mark; }
};

TEST_F(CopyMoveTest, CopiesWithoutQuestionsAndKeepsContentsTimesAndMarks) {
    threeMarked();
    // With c unmarked, its absence from the target shows that the copy follows the marks and not
    // the whole list.
    app.folders.ImageList[indexOf("c.bmp")].mark = 0;
    // Access and modification time are set to a moment long past, so a copy stamped with the
    // current time would fail the check below.
    struct timespec old[2] = {{1000000000, 0}, {1000000000, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, src("a.bmp").c_str(), old, 0), 0);
    desk.queueFolder(target.path()); // without the trailing "/"

    EXPECT_EQ(COPYMOVE(app, kModeCopy, WinThumbs), CopyResult::Done);

    const auto folders = shownOf(ui::DialogKind::Folder);
    ASSERT_EQ(folders.size(), 1u);
    EXPECT_EQ(folders[0].title, "ファイルのコピー");
    EXPECT_TRUE(messageBoxes().empty());
    EXPECT_EQ(readAll(dst("a.bmp")), readAll(src("a.bmp")));
    EXPECT_EQ(readAll(dst("b.bmp")), readAll(src("b.bmp")));
    EXPECT_FALSE(fs::exists(dst("c.bmp")));
    struct stat st {};
    ASSERT_EQ(::stat(dst("a.bmp").c_str(), &st), 0);
    EXPECT_EQ(st.st_mtim.tv_sec, 1000000000);
    // A copy leaves the marks as they were, both the set ones and the cleared one.
    EXPECT_EQ(markOf("a.bmp"), 1);
    EXPECT_EQ(markOf("c.bmp"), 0);
    EXPECT_EQ(app.core.WindowHandle[WinCopy], 0);
    // Exactly a and b: no temporary file stays behind in the target.
    EXPECT_EQ(std::distance(fs::directory_iterator(target.path()), {}), 2);
}

// Cancelling shows in two places, the result and the Cancelled flag, and leaves no copy window
// handle behind, even for a move.
TEST_F(CopyMoveTest, FolderDialogCancelledDoesNothing) {
    threeMarked();
    desk.queueFolder("");
    EXPECT_EQ(COPYMOVE(app, kModeMove, WinThumbs), CopyResult::Cancelled);
    EXPECT_TRUE(app.fileops.Cancelled);
    EXPECT_EQ(app.core.WindowHandle[WinCopy], 0);
}

// One row of answers with its outcome; position 0, 1 and 2 of the result vectors stand for a, b
// and c. The button list may be shorter than three, because BUTTON3 and BUTTON5 both end the
// questions early.
struct AnswerCase {
    const char* name;
    std::vector<const char*> buttons; // in the order of the questions
    std::vector<bool> overwritten;    // a, b, c
    // 1 means copied, so the source may be deleted; 2 means not copied, so it must stay.
    std::vector<int> movedMarks;      // marks after a move's copy half
};

class Answers : public CopyMoveTest, public ::testing::WithParamInterface<AnswerCase> {};

TEST_P(Answers, EachAnswerActsOnItsFile) {
    const AnswerCase& c = GetParam();
    // Both modes run in one fixture, so each round writes the sources, marks and old destination
    // files afresh.
    for (const bool move : {false, true}) {
        SCOPED_TRACE(move ? "move" : "copy");
        threeMarked();
        const std::string old = "old";
        for (const char* n : {"a.bmp", "b.bmp", "c.bmp"})
            std::ofstream(dst(n), std::ios::binary) << old;
        // One step for each expected question. A step left over shows up in actions below, and the
        // count must match as well.
        for (const char* b : c.buttons)
            answer(b);
        // The counter belongs to the fixture and would otherwise carry the copy round's total into
        // the move round.
        questionsSeen = 0;
        desk.queueFolder(target.folder());

        // Stopping halfway also counts as Done; the marks alone tell which files were copied.
        EXPECT_EQ(COPYMOVE(app, move ? kModeMove : kModeCopy, WinThumbs), CopyResult::Done);

        EXPECT_EQ(questionsSeen, int(c.buttons.size()));
        EXPECT_TRUE(actions.empty());
        const char* names[] = {"a.bmp", "b.bmp", "c.bmp"};
        for (int i = 0; i < 3; ++i) {
            // No bitmap reads as "old", so a difference means that the destination was
            // overwritten.
            EXPECT_EQ(readAll(dst(names[i])) != old, c.overwritten[i]) << names[i];
            // A copy keeps each mark at 1 whatever the answer was; a move records the answer in
            // the mark.
            EXPECT_EQ(markOf(names[i]), move ? c.movedMarks[i] : 1) << names[i];
            // Sources survive the move round too, because COPYMOVE does just the copying half.
            EXPECT_TRUE(fs::exists(src(names[i])));
        }
        // Events left from this round must not reach the windows of the next one.
        tk.discardEvents();
    }
}

// BUTTON2 overwrites one file, BUTTON3 this and the following ones, BUTTON4 skips one and BUTTON5
// stops. In YesNoYes, b is skipped and the move marks become 1, 2, 1. In Stop, a is copied, the
// question about b ends the run and c is not asked about, so b and c both get 2.
INSTANTIATE_TEST_SUITE_P(
    FourAnswers, Answers,
    ::testing::Values(
        AnswerCase{"Yes", {"BUTTON2", "BUTTON2", "BUTTON2"}, {true, true, true}, {1, 1, 1}},
        AnswerCase{"OverwriteAll", {"BUTTON3"}, {true, true, true}, {1, 1, 1}},
        AnswerCase{"NoThenAll", {"BUTTON4", "BUTTON3"}, {false, true, true}, {2, 1, 1}},
        AnswerCase{"YesNoYes", {"BUTTON2", "BUTTON4", "BUTTON2"}, {true, false, true}, {1, 2, 1}},
        AnswerCase{"Stop", {"BUTTON2", "BUTTON5"}, {true, false, false}, {1, 2, 2}}),
    [](const auto& info) { return std::string(info.param.name); });

// The counter runs through both calls: one question in the first, where BUTTON3 covers the rest,
// and three in the second make 4. Had the choice been remembered, the total would have stayed at
// 1.
TEST_F(CopyMoveTest, OverwriteAllLastsOneRunOnly) {
    threeMarked();
    for (const char* n : {"a.bmp", "b.bmp", "c.bmp"})
        std::ofstream(dst(n)) << "old";
    answer("BUTTON3");
    desk.queueFolder(target.folder());
    COPYMOVE(app, kModeCopy, WinThumbs);
    EXPECT_EQ(questionsSeen, 1);
    answer("BUTTON4");
    answer("BUTTON4");
    answer("BUTTON4");
    desk.queueFolder(target.folder());
    COPYMOVE(app, kModeCopy, WinThumbs);
    EXPECT_EQ(questionsSeen, 4);
}

// The click on an answer ends there: the thumbnail window behind sees the button up.
TEST_F(CopyMoveTest, TheAnsweringClickReachesNoWindowBehind) {
    threeMarked();
    // Just b exists in the target, so a single question comes and c is still copied after the
    // answer.
    std::ofstream(dst("b.bmp")) << "old";
    act([this] {
        ++questionsSeen;
        desk.setButtons({.left = true}); // pressed on いいえ, held while the copy goes on
        tk.click(copyPart("BUTTON4"));
    });
    desk.queueFolder(target.folder());
    COPYMOVE(app, kModeCopy, WinThumbs);
    EXPECT_EQ(questionsSeen, 1);
    // The desk was never told that the button went up, so this state comes from the copy ending
    // the press itself.
    EXPECT_FALSE(tk.mouseDown(ui::MouseButton::Left));
}

TEST_F(CopyMoveTest, QuestionShowsBothFilesInTheQuestionLayout) {
    threeMarked();
    // A tall, narrow destination makes the height decide the preview's scale: 50 / 80 of 20 is
    // 12.5, cut to 12.
    writeBitmap(target.folder(), "b.bmp", 0xFFFFFF, 20, 80);
    // The checks sit inside the step because the window exists just while COPYMOVE waits for the
    // answer.
    act([this] {
        ui::Toolkit& t = tk;
        EXPECT_EQ(t.outerRect(copyWindow()).w, 496);
        EXPECT_EQ(t.outerRect(copyWindow()).h, 300);
        EXPECT_EQ(t.text(copyWindow()), "コピー、移動及び上書きの確認");
        // Both rectangles use the same origin, so subtracting the client corner gives the part's
        // position inside the window.
        EXPECT_EQ(t.outerRect(copyPart("TEXT1")).x - t.clientRect(copyWindow()).x, 208);
        EXPECT_EQ(t.outerRect(copyPart("PICTURE6")).x - t.clientRect(copyWindow()).x, 256);
        for (const char* n : {"BUTTON2", "BUTTON5", "CHECK1", "CHECK4", "PICTURE3", "PICTURE4"})
            EXPECT_TRUE(t.isVisible(copyPart(n))) << n;
        EXPECT_TRUE(t.checked(copyPart("CHECK1")));
        EXPECT_TRUE(t.checked(copyPart("CHECK3")));
        EXPECT_FALSE(t.checked(copyPart("CHECK2")));
        // The sunken frames and the previews inside them: green 50 x 20 scaled to fit, the
        // white 20 x 80 destination scaled to 12 x 50.
        const ui::Handle p3 = copyPart("PICTURE3"), p4 = copyPart("PICTURE4");
        // The frame is two pixels thick, sampled at its outer and inner corners. With the far
        // corner at (63, 53) the picture is 64 x 54, which leaves 60 x 50 for the preview.
        EXPECT_EQ(t.pixel(p3, 0, 0), 0x808080u);
        EXPECT_EQ(t.pixel(p3, 1, 1), 0x000000u);
        EXPECT_EQ(t.pixel(p3, 63, 53), 0xFFFFFFu);
        EXPECT_EQ(t.pixel(p3, 62, 52), 0xC0C0C0u);
        EXPECT_EQ(t.pixel(p3, 10, 10), 0x00FF00u);
        // A 12 x 50 preview starting at the frame's inner left edge covers 2 to 13 across and 2 to
        // 51 down, so (5, 40) lies in it.
        EXPECT_EQ(t.pixel(p4, 5, 40), 0xFFFFFFu);
        EXPECT_EQ(app.fileops.SourceWidth, 50);
        EXPECT_EQ(app.fileops.DestinationWidth, 20);
        EXPECT_EQ(app.fileops.DestinationHeight, 80);
        // The step has to end with an answer, or the question would go on waiting.
        tk.click(copyPart("BUTTON4"));
    });
    desk.queueFolder(target.folder());
    COPYMOVE(app, kModeCopy, WinThumbs);
    // Shows that the step ran; without this, checks that were never reached would pass unnoticed.
    EXPECT_TRUE(actions.empty());
}

TEST_F(CopyMoveTest, ViewWindowsOpenAndTheirCloseBoxesUncheck) {
    threeMarked();
    writeBitmap(target.folder(), "a.bmp", 0xFFFFFF, 33, 22);
    // Each click has its own step, so that the waiting loop can handle it before a later step
    // looks at the result.
    act([this] { tk.click(copyPart("CHECK2")); });
    act([this] { tk.click(copyPart("CHECK4")); });
    act([this] {
        // Slot 30 holds the view of the source and slot 31 that of the destination, opened by
        // CHECK2 and CHECK4.
        const ui::Handle v30 = app.core.WindowHandle[30], v31 = app.core.WindowHandle[31];
        ASSERT_TRUE(tk.exists(v30));
        ASSERT_TRUE(tk.exists(v31));
        EXPECT_EQ(tk.text(v30), src("a.bmp"));
        EXPECT_EQ(tk.text(v31), dst("a.bmp"));
        // The views show the images at their own size: a is 40 wide with its last pixel at (39,
        // 29), and the destination is 33 x 22.
        EXPECT_EQ(tk.clientRect(v30).w, 40);
        EXPECT_EQ(tk.clientRect(v31).h, 22);
        EXPECT_EQ(tk.pixel(v30, 39, 29), 0x0000FFu);
        desk.setForeground(v31); // the close box of the window behind
        tk.requestClose(v30);
    });
    // Closing one view unchecks its own box and leaves the other view and its box alone.
    act([this] {
        EXPECT_FALSE(tk.exists(app.core.WindowHandle[30]));
        EXPECT_TRUE(tk.exists(app.core.WindowHandle[31]));
        EXPECT_FALSE(tk.checked(copyPart("CHECK2")));
        EXPECT_TRUE(tk.checked(copyPart("CHECK4")));
        desk.setForeground(app.core.WindowHandle[31]);
        tk.requestClose(app.core.WindowHandle[31]);
    });
    act([this] {
        desk.setForeground(std::nullopt);
        EXPECT_FALSE(tk.exists(app.core.WindowHandle[31]));
        EXPECT_FALSE(tk.checked(copyPart("CHECK4")));
        tk.click(copyPart("CHECK1")); // cannot be unchecked
    });
    act([this] {
        // The click was made in the step before; by now it has been handled and the box is still
        // checked.
        EXPECT_TRUE(tk.checked(copyPart("CHECK1")));
        tk.click(copyPart("BUTTON4"));
    });
    desk.queueFolder(target.folder());
    COPYMOVE(app, kModeCopy, WinThumbs);
    EXPECT_TRUE(actions.empty());
}

TEST_F(CopyMoveTest, SameFolderIsRefusedInAnySpelling) {
    threeMarked();
    // The link lies in the target folder, so it does not disturb the count of files in the source
    // at the end.
    fs::create_symlink(source.path(), target.folder() + "link");
    for (const std::string& spelling :
         {source.path(), source.folder(), target.folder() + "link", source.folder() + "./"}) {
        SCOPED_TRACE(spelling);
        // Forgets the earlier rounds' dialogs, so that each spelling has to produce its own single
        // box.
        desk.clearShown();
        desk.queueFolder(spelling);
        desk.queueAnswer(ui::Answer::Ok);
        EXPECT_EQ(COPYMOVE(app, kModeCopy, WinThumbs), CopyResult::Cancelled);
        const auto boxes = messageBoxes();
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].title, "エ ラ ー");
        EXPECT_EQ(boxes[0].text, "送り側と受け側のフォルダ名が同じです。");
    }
    // Still the three bitmaps: none of the refused copies wrote anything into the folder.
    EXPECT_EQ(std::distance(fs::directory_iterator(source.path()), {}), 3);
}

// A folder seen through a FUSE passthrough at another path, with a device number of its own,
// as a share mounted back or sshfs to this machine would show it. Where FUSE cannot be used the
// tests that need it are skipped.
class SecondView {
public:
    // Creates the mount point and tries bindfs twice. A command that fails or is not installed
    // gives a status other than 0, so mounted_ stays false and the test can skip; its error output
    // is dropped.
    SecondView(const std::string& folder, const std::string& at) : at_(at) {
        fs::create_directories(at);
        const std::string args = " '" + folder + "' '" + at + "' 2>/dev/null";
        // Older FUSE mounts over a folder that holds files only when told to.
        mounted_ = std::system(("bindfs" + args).c_str()) == 0 ||
                   std::system(("bindfs -o nonempty" + args).c_str()) == 0;
    }
    // Falls back to a lazy unmount, which detaches the folder even while it is in use. This has to
    // happen before the temporary folders are cleaned up, since a removal through the view would
    // reach the real source files; a local object in the test ends before the fixture's folders
    // do.
    ~SecondView() {
        if (mounted_ && std::system(("fusermount -u '" + at_ + "' 2>/dev/null").c_str()) != 0)
            std::system(("umount -l '" + at_ + "'").c_str());
    }
    // The object owns the mount, and a copy would unmount it a second time.
    SecondView(const SecondView&) = delete;
    SecondView& operator=(const SecondView&) = delete;
    bool mounted() const { return mounted_; }

private:
    std::string at_;
    bool mounted_ = false;
};

TEST_F(CopyMoveTest, AMoveIntoTheSourceFolderSeenThroughAnotherMountDestroysNothing) {
    threeMarked();
    const std::string view = target.folder() + "view/";
    const SecondView mount(source.path(), view);
    if (!mount.mounted())
        GTEST_SKIP() << "no FUSE here";
    // equivalent() compares device and inode, so here it takes one folder for two. The refusal
    // expected below cannot rest on that comparison.
    ASSERT_FALSE(fs::equivalent(source.path(), view)); // a device of its own
    const std::string bytes = readAll(src("a.bmp"));
    // This step is there in case a question comes; questionsSeen staying 0 shows that the refusal
    // came first.
    answer("BUTTON3"); // 全て上書き, should the question come
    desk.queueFolder(view);
    desk.queueAnswer(ui::Answer::Ok);
    MOVEMARKED(app);
    const auto boxes = messageBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].title, "エ ラ ー");
    EXPECT_EQ(questionsSeen, 0);
    EXPECT_EQ(readAll(src("a.bmp")), bytes);
    EXPECT_EQ(std::distance(fs::directory_iterator(source.path()), {}), 3); // no probe left
    EXPECT_FALSE(fs::exists(trash.files()));
}

// The destination becomes the source folder while the question waits: the copy lands on the
// source itself, which the move then must not delete.
TEST_F(CopyMoveTest, ACopyThatReplacedItsOwnSourceStopsTheMove) {
    threeMarked();
    const std::string view = target.folder() + "view/";
    fs::create_directories(view);
    // At the start the view is an ordinary folder with its own a.bmp, so the check on the folders
    // passes and the question about a comes up.
    std::ofstream(view + "a.bmp") << "old";
    // Optional, because the mount is made in the middle of the move and taken down before the test
    // ends.
    std::optional<SecondView> mount;
    act([&] {
        mount.emplace(source.path(), view);
        tk.click(copyPart("BUTTON3")); // 全て上書き
    });
    desk.queueFolder(view);
    desk.queueAnswer(ui::Answer::Ok);
    // Read before the move, as the copy will write onto this very file.
    const std::string bytes = readAll(src("a.bmp"));
    MOVEMARKED(app);
    // Can be asked just now, since the mounting was tried during the run.
    if (!mount->mounted())
        GTEST_SKIP() << "no FUSE here";
    const auto boxes = messageBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "送り側と受け側のフォルダ名が同じです。");
    EXPECT_EQ(readAll(src("a.bmp")), bytes);
    // Not one source is deleted, including b and c, and the marks are back at 1 for another try.
    for (const char* n : {"a.bmp", "b.bmp", "c.bmp"}) {
        EXPECT_TRUE(fs::exists(src(n))) << n;
        EXPECT_EQ(markOf(n), 1) << n;
    }
    // Unmounting uncovers the folder beneath. Its a.bmp still says "old", which proves that the
    // copy went through the mount.
    mount.reset();
    EXPECT_EQ(readAll(view + "a.bmp"), "old");
}

TEST_F(CopyMoveTest, AMovedSourceWhoseCopyIsGoneStays) {
    threeMarked();
    desk.queueFolder(target.folder());
    ASSERT_EQ(COPYMOVE(app, kModeMove, WinThumbs), CopyResult::Done);
    // Takes one copy away between the two halves. b still has mark 1, so MOVEFINISH has to look
    // for the copy itself before it deletes the source.
    fs::remove(dst("b.bmp"));
    MOVEFINISH(app);
    EXPECT_FALSE(fs::exists(src("a.bmp")));
    EXPECT_TRUE(fs::exists(src("b.bmp")));
    EXPECT_FALSE(fs::exists(src("c.bmp")));
}

// seenThrough has to recognise a folder through a link, with or without the final "/", and to
// answer false for a missing one. The last two checks show that it leaves nothing behind in either
// folder.
TEST(SeenThrough, TellsOneFolderFromTwo) {
    TempFolder a{"a"}, b{"b"};
    fs::create_symlink(a.path(), b.folder() + "link");
    EXPECT_TRUE(seenThrough(a.folder(), b.folder() + "link"));
    EXPECT_TRUE(seenThrough(a.path(), b.folder() + "link/"));
    EXPECT_FALSE(seenThrough(a.folder(), b.folder()));
    EXPECT_FALSE(seenThrough(a.folder(), b.folder() + "missing/"));
    EXPECT_TRUE(fs::is_empty(a.path()));
    EXPECT_EQ(std::distance(fs::directory_iterator(b.path()), {}), 1);
}

TEST_F(CopyMoveTest, FoldersDifferingOnlyInCaseAreDifferentFolders) {
    const std::string lower = target.folder() + "photos/", upper = target.folder() + "Photos/";
    fs::create_directories(lower);
    fs::create_directories(upper);
    writeBitmap(lower, "x.bmp", 0x123456);
    // Shows a folder other than the fixture's source, so the list is filled by hand and its one
    // image marked by index.
    app.folders.FolderList = {lower};
    app.folders.FolderCount = 1;
    SHOWFOLDER(app);
    app.folders.ImageList[0].mark = 1;
    desk.queueFolder(upper);
    EXPECT_EQ(COPYMOVE(app, kModeCopy, WinThumbs), CopyResult::Done);
    EXPECT_EQ(readAll(upper + "x.bmp"), readAll(lower + "x.bmp"));
}

TEST_F(CopyMoveTest, ReadOnlyDestinationIsSkippedAndAMoveKeepsItsSource) {
    threeMarked();
    std::ofstream(dst("b.bmp")) << "protected";
    // b can be read but not written; the Yes below therefore leads to the refusal box instead of
    // an overwrite.
    fs::permissions(dst("b.bmp"), fs::perms::owner_read);
    answer("BUTTON2");
    desk.queueAnswer(ui::Answer::Ok);
    desk.queueFolder(target.folder());
    COPYMOVE(app, kModeMove, WinThumbs);
    const auto boxes = messageBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].title, "コピー禁止");
    EXPECT_EQ(boxes[0].text, dst("b.bmp") + " は読み込み専用なのでコピー出来ません。");
    // The box has no owner window.
    EXPECT_EQ(boxes[0].owner, 0);
    EXPECT_EQ(readAll(dst("b.bmp")), "protected");
    EXPECT_EQ(markOf("a.bmp"), 1);
    // A refused file counts as not copied: 2 keeps its source from deletion, while a and c went
    // through with 1.
    EXPECT_EQ(markOf("b.bmp"), 2);
    EXPECT_EQ(markOf("c.bmp"), 1);
}

TEST_F(CopyMoveTest, StopDuringAMoveDeletesExactlyTheCopiedSources) {
    for (const char* n : {"1.bmp", "2.bmp", "3.bmp", "4.bmp", "5.bmp"})
        writeBitmap(source.folder(), n, 0x0000FF);
    showSource();
    mark({"1.bmp", "2.bmp", "3.bmp", "4.bmp", "5.bmp"});
    std::ofstream(dst("3.bmp")) << "old";
    // The source will be gone at the end, so its contents are kept now for comparison with the
    // copy.
    const std::string copied1 = readAll(src("1.bmp"));
    answer("BUTTON5");
    desk.queueFolder(target.folder());

    ASSERT_EQ(COPYMOVE(app, kModeMove, WinThumbs), CopyResult::Done);
    // 1 and 2 are new in the target and are copied without a question. 3 exists, its question is
    // answered with stop, and 4 and 5 are not reached, so marks 2, 2, 2 follow.
    EXPECT_EQ(markOf("1.bmp"), 1);
    EXPECT_EQ(markOf("2.bmp"), 1);
    for (const char* n : {"3.bmp", "4.bmp", "5.bmp"})
        EXPECT_EQ(markOf(n), 2) << n;
    MOVEFINISH(app);

    EXPECT_FALSE(fs::exists(src("1.bmp")));
    EXPECT_FALSE(fs::exists(src("2.bmp")));
    EXPECT_EQ(readAll(dst("1.bmp")), copied1);
    for (const char* n : {"3.bmp", "4.bmp", "5.bmp"})
        EXPECT_TRUE(fs::exists(src(n))) << n;
    EXPECT_EQ(readAll(dst("3.bmp")), "old");
    // Five entries less the two that were moved.
    EXPECT_EQ(app.folders.ImageCount, 3);
}

TEST_F(CopyMoveTest, AnEndSignalWhileTheQuestionWaitsStopsAMove) {
    for (const char* n : {"1.bmp", "2.bmp"})
        writeBitmap(source.folder(), n, 0x0000FF);
    showSource();
    mark({"1.bmp", "2.bmp"});
    std::ofstream(dst("1.bmp")) << "old";
    // No button is clicked: the end request alone has to finish the wait, and it counts as a stop.
    // Neither file is copied and both get mark 2.
    act([this] { app.core.EndRequested = true; });
    desk.queueFolder(target.folder());
    ASSERT_EQ(COPYMOVE(app, kModeMove, WinThumbs), CopyResult::Done);
    EXPECT_EQ(markOf("1.bmp"), 2);
    EXPECT_EQ(markOf("2.bmp"), 2);
    EXPECT_EQ(readAll(dst("1.bmp")), "old");
    EXPECT_FALSE(fs::exists(dst("2.bmp")));
}

TEST_F(CopyMoveTest, AMoveThatCopiedNothingRestoresTheSelection) {
    threeMarked();
    answer("BUTTON5");
    std::ofstream(dst("a.bmp")) << "old";
    desk.queueFolder(target.folder());
    // Runs both halves. The stop at a leaves nothing copied, and the marks of 2 are turned back to
    // 1 so that the user's selection survives.
    MOVEMARKED(app);
    for (const char* n : {"a.bmp", "b.bmp", "c.bmp"}) {
        EXPECT_EQ(markOf(n), 1) << n;
        EXPECT_TRUE(fs::exists(src(n)));
    }
}

class ShownTest : public CopyMoveTest {
protected:
    void showB() {
        threeMarked();
        // Clears the marks, so that the commands for the shown image have to work from the
        // window's entry and not from the selection.
        for (int i = 0; i < 3; ++i)
            app.folders.ImageList[i].mark = 0;
        SHOWENTRY(app, indexOf("b.bmp"));
        ASSERT_TRUE(imageWindowExists(app));
    }
    std::string title() { return tk.text(app.core.WindowHandle[WinImage]); }
};

TEST_F(ShownTest, MoveAnsweredNoKeepsTheFileShown) {
    showB();
    std::ofstream(dst("b.bmp")) << "old";
    answer("BUTTON4");
    desk.queueFolder(target.folder());
    MOVESHOWN(app);
    EXPECT_TRUE(fs::exists(src("b.bmp")));
    EXPECT_EQ(readAll(dst("b.bmp")), "old");
    EXPECT_EQ(title(), "個別画像ウィンドウ - " + src("b.bmp"));
    // -1 means that file commands are still on for the window; after a deletion the value is 0.
    EXPECT_EQ(app.viewer.FileOpsEnabled, -1);
    EXPECT_EQ(app.viewer.CurrentEntry.mark, 0);
    EXPECT_EQ(app.folders.ImageCount, 3);
    // The list comes out as it went in, with a first and unmarked, although the move ran through
    // the same marks.
    EXPECT_EQ(app.folders.ImageList[0].fileName, "a.bmp");
    EXPECT_EQ(app.folders.ImageList[0].mark, 0);
}

TEST_F(ShownTest, MoveDeletesTheShownSourceAndMarksTheWindow) {
    showB();
    const std::string bytes = readAll(src("b.bmp"));
    desk.queueFolder(target.folder());
    MOVESHOWN(app);
    EXPECT_EQ(shownOf(ui::DialogKind::Folder).back().title, "ファイルの移動");
    EXPECT_FALSE(fs::exists(src("b.bmp")));
    EXPECT_EQ(readAll(dst("b.bmp")), bytes);
    EXPECT_EQ(title(), "個別画像ウィンドウ - " + src("b.bmp") + "（削除）");
    // The moved entry leaves the list while the window keeps showing the image under a title that
    // says it is deleted.
    EXPECT_EQ(app.folders.ImageCount, 2);
    EXPECT_TRUE(messageBoxes().empty());
    EXPECT_FALSE(fs::exists(trash.files())); // a moved file is safe elsewhere: no trash copy
}

TEST_F(ShownTest, CopyLeavesListAndMarksAlone) {
    showB();
    desk.queueFolder(target.folder());
    COPYSHOWN(app);
    EXPECT_TRUE(fs::exists(dst("b.bmp")));
    EXPECT_TRUE(fs::exists(src("b.bmp")));
    EXPECT_EQ(app.folders.ImageCount, 3);
    EXPECT_EQ(app.folders.ImageList[0].fileName, "a.bmp");
    // Copying the shown file must not leave a mark on it or on its neighbours.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(app.folders.ImageList[i].mark, 0);
    EXPECT_EQ(app.viewer.CurrentEntry.fileName, "b.bmp");
}

TEST_F(CopyMoveTest, LongMessagesShrinkTheFontToFit) {
    threeMarked();
    // FITMESSAGE measures against PICTURE7 in the copy window, so the window is created here
    // without running a copy.
    app.core.WindowHandle[WinCopy] = tk.createWindow("FORM6");
    const ui::Handle box = copyPart("PICTURE7");
    FITMESSAGE(app, "a.bmp", " をコピー中です。");
    EXPECT_EQ(tk.font(box).size, 15);
    const std::string longName(16, 'w');
    // At this length a smaller font is enough, and the text comes back whole.
    EXPECT_EQ(FITMESSAGE(app, longName + ".jpg", " は既に存在します。上書きしますか？"),
              longName + ".jpg は既に存在します。上書きしますか？");
    EXPECT_LT(tk.font(box).size, 15);
    EXPECT_LE(tk.textWidth(box, longName + ".jpg は既に存在します。上書きしますか？"), 380);
}

// A name of the longest kind (253 bytes) stays readable: the font shrinks a few points at most,
// and the name loses its middle; the question and both ends of the name stay.
TEST_F(CopyMoveTest, ANameTooLongToFitLosesItsMiddleNotTheFontSize) {
    threeMarked();
    app.core.WindowHandle[WinCopy] = tk.createWindow("FORM6");
    const ui::Handle box = copyPart("PICTURE7");
    struct Case {
        std::string name;
    };
    std::string japanese;
    // Each character takes three bytes in UTF-8: 83 of them make 249, and ".jpg" brings the name
    // to 253. The other name gets there with 5 + 244 + 4.
    while (japanese.size() < 249)
        japanese += "写";
    for (const Case& c :
         {Case{"start" + std::string(244, 'W') + ".jpg"}, Case{japanese + ".jpg"}}) {
        const std::string text = FITMESSAGE(app, c.name, " は既に存在します。上書きしますか？");
        // Shrinking stops at 12; from there on the name is shortened instead.
        EXPECT_EQ(tk.font(box).size, 12);
        EXPECT_LE(tk.textWidth(box, text), 380);
        // Three bytes are "sta" in one case and one whole Japanese character in the other, so the
        // cut must not split a character.
        EXPECT_EQ(text.substr(0, 3), c.name.substr(0, 3));
        EXPECT_TRUE(text.ends_with(".jpg は既に存在します。上書きしますか？")) << text;
        EXPECT_NE(text.find("…"), std::string::npos);
    }
}

TEST(CopyTexts, SourceUnpaddedDestinationPadded) {
    ImageEntry e;
    e.year = 2005;
    e.month = 3;
    e.day = 7;
    e.hour = 9;
    e.minute = 5;
    e.second = 0;
    EXPECT_EQ(sourceDateText(e), "2005年3月7日9時5分0秒");
    // Here month, day and time are filled to two digits; the source text above shows them as they
    // are.
    EXPECT_EQ(destinationDateText({2005, 3, 7, 9, 5, 0}), "2005年03月07日09時05分00秒");
    EXPECT_EQ(sizeText(640, 480, 123456), "640x480 , 123456バイト");
}

} // namespace
} // namespace fileopstest
