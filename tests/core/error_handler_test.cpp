/*
 * Checks what the error handler shows, answers and changes for a failure, which depends on the
 * error code and on the operation under way. The user's answer is queued on the fixture's desk
 * before the handler runs, and the dialog is looked up in the desk's record afterwards. Failures
 * that can be lived with come back as an ErrorAnswer, or as the result of RETRYING; the others
 * leave the handler as a ProgramEnd exception.
 */
#include "CoreFixture.h"
#include "core/ErrorHandler.h"
#include "folders/WorkFiles.h"
#include "ui/Toolkit.h"

#include <gtest/gtest.h>

namespace {

platform::PlatformError failure(int code) {
    return platform::PlatformError(code, 0, "test");
}

// Sets the folder paths without a whole STARTUP; the last test writes its files to the places they
// name.
struct HandlerFixture : CoreFixture {
    HandlerFixture() { initFolderPaths(app.folders, program.folder(), home.path()); }

    // Needs at least one dialog shown before, as back() on an empty list is undefined.
    const ui::DialogRecord& lastDialog() const { return t.desk.shown().back(); }
};

} // namespace

TEST(ErrorHandler, RetryRunsTheFailedStepAgain) {
    HandlerFixture f;
    f.t.desk.queueAnswer(ui::Answer::Retry);
    int runs = 0;
    const bool done = RETRYING(f.app, [&] {
        // Fails on the first run alone, so a count of 2 shows that Retry repeated the step once
        // and that its success ended the matter.
        if (++runs == 1)
            throw failure(platform::ErrWriteProtected);
    });
    EXPECT_TRUE(done);
    EXPECT_EQ(runs, 2);
    EXPECT_EQ(f.lastDialog().title, "書き込み禁止");
    EXPECT_EQ(f.lastDialog().buttons, ui::Buttons::RetryCancel);
    EXPECT_EQ(f.lastDialog().icon, ui::Icon::Warning);
}

TEST(ErrorHandler, DeviceMessagesByCode) {
    const std::tuple<int, const char*, const char*> cases[] = {
        {27, "準備の催促", "指定されたディスク装置の準備が出来ていません。"},
        {72, "準備の催促", "指定されたディスク装置の準備が出来ていません。"},
        {67, "容量不足",
         "指定されたディスク装置は書き込み容量が足りません。\r別のフロッピーディスクをセットして下"
         "さい。"},
        {73, "書き込み禁止", "指定されたディスク装置は書き込みが禁止されています。"},
    };
    for (const auto& [code, title, text] : cases) {
        // A new fixture for each case, so that lastDialog cannot find the dialog of the case
        // before.
        HandlerFixture f;
        f.app.core.OperationCode = OpFolderSearch;
        f.t.desk.queueAnswer(ui::Answer::Cancel);
        EXPECT_EQ(HANDLEERROR(f.app, failure(code)), ErrorAnswer::GiveUp);
        EXPECT_EQ(f.lastDialog().title, title);
        EXPECT_EQ(f.lastDialog().text, text);
    }
}

TEST(ErrorHandler, CancelledMoveKeepsTheFilesNotYetCopied) {
    HandlerFixture f;
    auto& list = f.app.folders.ImageList;
    f.app.folders.ImageCount = 5;
    // Every file but the one at index 3 is marked for the move.
    for (int i = 0; i < 5; ++i)
        list[i].mark = i == 3 ? 0 : 1;
    f.app.core.OperationCode = OpCopyMove;
    f.app.fileops.OperationText = "移動";
    // The move fails at index 2, with files 0 and 1 behind it.
    f.app.fileops.CopyIndex = 2;
    f.t.desk.queueAnswer(ui::Answer::Cancel);
    EXPECT_EQ(HANDLEERROR(f.app, failure(platform::ErrNoSpace)), ErrorAnswer::GiveUp);
    EXPECT_EQ(list[0].mark, 1);
    EXPECT_EQ(list[1].mark, 1);
    // From CopyIndex on, the failed file included, a mark of 1 turns into 2; the unmarked file 3
    // stays at 0.
    EXPECT_EQ(list[2].mark, 2);
    EXPECT_EQ(list[3].mark, 0);
    EXPECT_EQ(list[4].mark, 2);

    // A copy keeps its marks.
    f.app.fileops.OperationText = "コピー";
    // The move above left a 2 here. Back at 1, the mark would show it if the handler changed it
    // for a copy as well.
    list[2].mark = 1;
    f.t.desk.queueAnswer(ui::Answer::Ok);
    EXPECT_EQ(HANDLEERROR(f.app, failure(platform::ErrAccessDenied)), ErrorAnswer::GiveUp);
    EXPECT_EQ(list[2].mark, 1);
    EXPECT_EQ(f.lastDialog().title, "アクセス拒否");
}

TEST(ErrorHandler, RefusedRenameClosesTheRenameBox) {
    HandlerFixture f;
    f.app.core.OperationCode = OpRename;
    // Opened first, so that finding it false afterwards proves that the handler closed it.
    f.app.fileops.RenameOpen = true;
    f.t.desk.queueAnswer(ui::Answer::Ok);
    EXPECT_EQ(HANDLEERROR(f.app, failure(platform::ErrNameRefused)), ErrorAnswer::GiveUp);
    EXPECT_FALSE(f.app.fileops.RenameOpen);
    EXPECT_EQ(f.lastDialog().title, "名前の変更禁止");
}

TEST(ErrorHandler, UnexpectedFailuresEndTheProgramWithoutLeftovers) {
    // The operation decides as much as the code: access denied during a copy and a refused name
    // during a rename only gave up in the tests above.
    const std::pair<int, int> cases[] = {
        {platform::ErrAccessDenied, OpFolderSearch}, // access denied during a search
        {platform::ErrUnexpected, OpCopyMove},
        {platform::ErrNameRefused, OpCopyMove}, // a refused name outside a rename
    };
    for (const auto& [code, operation] : cases) {
        HandlerFixture f;
        const WorkFiles& w = f.app.folders.Work;
        writeBytes(w.workIn, "in");
        writeBytes(w.workOut, "out");
        // The length must be given: built from the literal alone, the string would end at the
        // first zero byte and be empty.
        writeBytes(w.folderList, std::string("\0\0\0\0", 4));
        f.app.core.OperationCode = operation;
        f.t.desk.queueAnswer(ui::Answer::Ok);
        try {
            HANDLEERROR(f.app, failure(code));
            // Reached only when nothing was thrown. ADD_FAILURE notes it and lets the checks below
            // run all the same.
            ADD_FAILURE() << "the handler returned for code " << code;
        } catch (const ProgramEnd& end) {
            EXPECT_EQ(end.status, 1);
        }
        EXPECT_EQ(f.lastDialog().title, ":Bug");
        EXPECT_EQ(f.lastDialog().text, "不正な操作を行ったのでプログラムを終了します。");
        EXPECT_FALSE(fs::exists(w.workIn));
        EXPECT_FALSE(fs::exists(w.workOut));
        // The folder list is the user's data and must outlive the clean-up with its 4 bytes, while
        // both work files go.
        EXPECT_EQ(fs::file_size(w.folderList), 4u);
    }
}
