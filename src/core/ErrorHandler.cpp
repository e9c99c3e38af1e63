/*
 * Turns a failed file or device step into a message box and an answer: Retry, GiveUp, or no return
 * at all. HANDLEERROR sorts by error code first, and several helpers then look at
 * app.core.OperationCode, so the same code can be survivable in one operation and fatal in
 * another. connectErrorHandler hangs HANDLEERROR and FOLDERREADY into app.folders as callbacks.
 * What no branch accepts goes to FATALEXIT, which cleans up and leaves by throwing ProgramEnd.
 */
#include "core/ErrorHandler.h"

#include "core/App.h"
#include "core/Shutdown.h"
#include "info/Edit.h"
#include "platform/Files.h"
#include "platform/FolderLock.h"
#include "ui/Toolkit.h"

namespace {

// Compared with OperationText to tell a move from other work under OpCopyMove. If the two
// spellings differed, a stopped move would keep its marks unchanged.
constexpr const char* kMoveText = "移動";

struct Message {
    const char* title;
    std::string text;
};

// Codes without a case of their own get the not-ready text, which is also the one FOLDERREADY
// borrows.
Message deviceMessage(int code) {
    switch (code) {
    case platform::ErrNoSpace:
        return {"容量不足", std::string("指定されたディスク装置は書き込み容量が足りません。") +
                                "\r" + "別のフロッピーディスクをセットして下さい。"};
    case platform::ErrWriteProtected:
        return {"書き込み禁止", "指定されたディスク装置は書き込みが禁止されています。"};
    default:
        return {"準備の催促", "指定されたディスク装置の準備が出来ていません。"};
    }
}

bool isDeviceError(int code) {
    return code == platform::ErrNotReady || code == platform::ErrNotReady2 ||
           code == platform::ErrNoSpace || code == platform::ErrWriteProtected;
}

ui::Handle folderWindow(App& app) {
    return app.core.WindowHandle[WinFolder];
}

// A move that stops keeps the files not yet copied: their marks become 2, so that the move
// deletes only the sources already copied.
void keepRemainingMoves(App& app) {
    if (app.fileops.OperationText != kMoveText)
        return;
    auto& f = app.folders;
    // Starts at CopyIndex itself, so the file the copy stopped at counts as not copied. With
    // CopyIndex 2, the marks 1 1 1 0 1 become 1 1 2 0 2.
    for (int i = app.fileops.CopyIndex; i < f.ImageCount; ++i)
        if (f.ImageList[i].mark == 1)
            f.ImageList[i].mark = 2;
}

ErrorAnswer deviceFailure(App& app, int code) {
    const Message m = deviceMessage(code);
    const ui::Answer a = app.tk.messageBox(folderWindow(app), m.text, m.title,
                                           ui::Buttons::RetryCancel, ui::Icon::Warning);
    if (a == ui::Answer::Retry)
        return ErrorAnswer::Retry;
    // Only giving up changes the marks; after Retry the step runs again with them as they were.
    if (app.core.OperationCode == OpCopyMove)
        keepRemainingMoves(app);
    return ErrorAnswer::GiveUp;
}

ErrorAnswer accessDenied(App& app) {
    const int op = app.core.OperationCode;
    // Denied access is survivable in these five operations only. FATALEXIT does not return, so the
    // message below appears for them alone.
    if (op != OpCopyMove && op != OpDeleteMarked && op != OpDeleteShown && op != OpOwnFiles &&
        op != OpTurn)
        FATALEXIT(app);
    app.tk.messageBox(folderWindow(app), "アクセスが拒否されました。", "アクセス拒否");
    if (op == OpCopyMove)
        keepRemainingMoves(app);
    return ErrorAnswer::GiveUp;
}

ErrorAnswer renameRefused(App& app) {
    app.tk.messageBox(folderWindow(app), "読み込み専用なので名前の変更は出来ません。",
                      "名前の変更禁止");
    const ui::Handle thumbs = app.core.WindowHandle[WinThumbs];
    // The thumbnail window may already be gone, and then there is no edit box to hide.
    if (app.tk.exists(thumbs))
        app.tk.hide(app.tk.control(thumbs, "EDIT7"));
    // Stops MAINPASS from polling for Enter in the rename box.
    app.fileops.RenameOpen = false;
    return ErrorAnswer::GiveUp;
}

// Another program keeps the data folder locked: the user may wait again or give the step up;
// a wait an end request ended just gives it up.
ErrorAnswer folderBusy(App& app, const platform::PlatformError& error) {
    // The pointer form of the cast gives null instead of throwing, so an error with this code but
    // another type ends in GiveUp without a question.
    const auto* busy = dynamic_cast<const platform::FolderBusy*>(&error);
    if (app.core.EndRequested || !busy || busy->endRequested())
        return ErrorAnswer::GiveUp;
    // With no known holder the brackets are left out as well, not shown empty.
    const std::string holder = busy->holder().empty() ? "" : "（" + busy->holder() + "）";
    const ui::Answer a = app.tk.messageBox(
        folderWindow(app),
        busy->folder() + " は他のプログラム" + holder + "が使用中なので、読み書き出来ません。",
        "データフォルダ使用中", ui::Buttons::RetryCancel, ui::Icon::Warning);
    return a == ui::Answer::Retry ? ErrorAnswer::Retry : ErrorAnswer::GiveUp;
}

} // namespace

ErrorAnswer HANDLEERROR(App& app, const platform::PlatformError& error) {
    const int code = error.code();
    if (code == platform::ErrFolderBusy)
        return folderBusy(app, error);
    if (isDeviceError(code))
        return deviceFailure(app, code);
    if (code == platform::ErrAccessDenied)
        return accessDenied(app);
    // A refused name counts as an answerable failure only during a rename; in any other operation
    // it falls through to the fatal path.
    const bool nameRefused = code == platform::ErrNameRefused || code == platform::ErrNameRefused2;
    if (nameRefused && app.core.OperationCode == OpRename)
        return renameRefused(app);
    FATALEXIT(app);
}

void connectErrorHandler(App& app) {
    // Both callbacks hold app by reference, so app has to outlive them. endWithoutDisplay takes
    // OnFileError out again.
    app.folders.OnFileError = [&app](const platform::PlatformError& e) {
        return HANDLEERROR(app, e);
    };
    app.folders.OnFolderGone = [&app](const std::string& folder) {
        return FOLDERREADY(app, folder);
    };
}

bool FOLDERREADY(App& app, const std::string& folder) {
    // The folder is named: this may follow another device question of the same command.
    const std::string text = deviceMessage(platform::ErrNotReady).text + "\r" + folder;
    // The folder is tested before each question, so one that is already there gives true without a
    // message.
    while (!platform::folderExists(folder)) {
        const ui::Answer a = app.tk.messageBox(folderWindow(app), text, "準備の催促",
                                               ui::Buttons::RetryCancel, ui::Icon::Warning);
        if (a != ui::Answer::Retry)
            return false;
    }
    return true;
}

void FATALEXIT(App& app) {
    RELEASEENTRIES(app);
    releaseHoverFrames(app);
    releaseEditObjects(app);
    deleteWorkFiles(app);
    app.tk.messageBox(folderWindow(app), "不正な操作を行ったのでプログラムを終了します。", ":Bug");
    // ProgramEnd does not derive from std::exception, so handlers for that type let it pass up to
    // runToProgramEnd, which returns its status 1.
    throw ProgramEnd{1};
}
