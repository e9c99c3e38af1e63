#include "fileops/Delete.h"

#include "core/App.h"
#include "fileops/Trashing.h"
#include "folders/Recovery.h"
#include "info/CommentStore.h"
#include "platform/Files.h"
#include "platform/Gdi.h"
#include "thumbs/InfoPage.h"
#include "thumbs/ThumbPage.h"
#include "thumbs/ThumbWindow.h"
#include "ui/Toolkit.h"
#include "viewer/ImageWindow.h"

#include <cerrno>
#include <vector>

namespace {

enum class Outcome { Deleted, Kept, GaveUp };

ui::Handle imageWindow(App& app) {
    return app.core.WindowHandle[WinImage];
}

std::string upToNul(const std::string& s) {
    return s.substr(0, s.find('\0'));
}

std::string entryPath(const ImageEntry& e) {
    return upToNul(e.folder) + upToNul(e.fileName);
}

// The file and its entry stay, the entry is unmarked.
void keepEntry(App& app, int i) {
    --app.fileops.DeleteCount;
    app.folders.ImageList[i].mark = 0;
}

void refuseReadOnly(App& app, int i, const std::string& path) {
    app.tk.messageBox(0, path + " は読み込み専用なので削除出来ません。", "削除禁止");
    keepEntry(app, i);
}

// The file goes, under the error handler. A file already gone from a folder still there counts
// as deleted; a folder gone with it (a stick pulled) is a device to retry. A denied access while
// deleting marked files continues in the read-only branch (Kept); any other failure given up
// ends the operation (GaveUp).
Outcome unlinkFile(App& app, const std::string& path, int entry) {
    int failure = 0;
    const bool deleted = RETRYING(app, [&] {
        try {
            platform::deleteFile(path);
        } catch (const platform::PlatformError& e) {
            if (e.sysErrno() == ENOENT && platform::folderExists(platform::folderPart(path)))
                return;
            failure = e.code();
            throw;
        }
    });
    if (deleted)
        return Outcome::Deleted;
    if (failure == platform::ErrAccessDenied && entry >= 0 &&
        app.core.OperationCode == OpDeleteMarked) {
        refuseReadOnly(app, entry, path);
        return Outcome::Kept;
    }
    return Outcome::GaveUp;
}

// Into the Trash, or for good where the user agreed to that or the disposal asks for it.
Outcome removeFile(App& app, const std::string& path, int entry, Disposal how) {
    if (how == Disposal::Trash) {
        switch (TRASHFILE(app, path)) {
        case TrashStep::Trashed:
            return Outcome::Deleted;
        case TrashStep::GaveUp:
            return Outcome::GaveUp;
        case TrashStep::Kept:
            if (entry >= 0)
                keepEntry(app, entry);
            return Outcome::Kept;
        case TrashStep::Permanent:
            break;
        }
    }
    return unlinkFile(app, path, entry);
}

void dropComment(App& app, const std::string& path) {
    RETRYING(app, [&] { COMMENTDROP(app, path); });
}

void releaseHandles(App& app, ImageEntry& e) {
    platform::Gdi& gdi = app.tk.gdi();
    if (e.memoryDC != 0)
        gdi.deleteDC(e.memoryDC);
    if (e.bitmap != 0)
        gdi.deleteObject(e.bitmap);
    e.memoryDC = e.bitmap = 0;
}

// The entry's drawing handles go with it; later entries move down one place, and the image
// window's index keeps pointing at the image it shows.
void removeEntry(App& app, int i) {
    releaseHandles(app, app.folders.ImageList[i]);
    REMOVEENTRY(app, i);
    if (i < app.viewer.CurrentIndex)
        --app.viewer.CurrentIndex;
}

// The file of entry i goes; the entry stays in the list for the caller to remove.
Outcome deleteFileOf(App& app, int i, Disposal how) {
    const std::string path = entryPath(app.folders.ImageList[i]);
    if (platform::isReadOnly(path)) {
        refuseReadOnly(app, i, path);
        return Outcome::Kept;
    }
    const Outcome outcome = removeFile(app, path, i, how);
    if (outcome != Outcome::Deleted)
        return outcome;
    --app.fileops.DeleteCount;
    dropComment(app, path);
    return Outcome::Deleted;
}

Outcome deleteEntry(App& app, int i, Disposal how) {
    const Outcome outcome = deleteFileOf(app, i, how);
    if (outcome == Outcome::Deleted)
        removeEntry(app, i);
    return outcome;
}

// Removes the entries flagged in `gone` in one pass over the list; the image window's index
// keeps pointing at the image it shows.
void removeEntries(App& app, const std::vector<bool>& gone) {
    FolderState& f = app.folders;
    int kept = 0, before = 0;
    for (int i = 0; i < f.ImageCount; ++i) {
        if (gone[std::size_t(i)]) {
            releaseHandles(app, f.ImageList[i]);
            before += i < app.viewer.CurrentIndex ? 1 : 0;
            continue;
        }
        if (kept != i)
            f.ImageList[kept] = std::move(f.ImageList[i]);
        ++kept;
    }
    std::fill(f.ImageList.begin() + kept, f.ImageList.begin() + f.ImageCount, ImageEntry{});
    f.ImageCount = kept;
    app.viewer.CurrentIndex -= before;
}

bool showsFile(App& app, const std::string& path) {
    return imageWindowExists(app) && app.viewer.FullPath == path;
}

void redrawThumbs(App& app) {
    if (!thumbs::thumbWindowExists(app))
        return;
    if (app.folders.ImageCount == 0) {
        app.core.Hooks.CloseThumbs(app);
        return;
    }
    if (app.thumbs.ViewMode == 0)
        SHOWPAGE(app);
    else
        INFOPAGE(app);
}

int findEntry(const FolderState& f, const std::string& path) {
    for (int i = 0; i < f.ImageCount; ++i)
        if (entryPath(f.ImageList[i]) == path)
            return i;
    return -1;
}

// A file outside the list: the same protection as a listed one, then the file alone goes.
bool deleteUnlisted(App& app, const std::string& path, Disposal how) {
    if (platform::isReadOnly(path)) {
        app.tk.messageBox(0, path + " は読み込み専用なので削除出来ません。", "削除禁止");
        return false;
    }
    if (removeFile(app, path, -1, how) != Outcome::Deleted)
        return false;
    dropComment(app, path);
    return true;
}

} // namespace

void DELETEMARKED(App& app) {
    const FolderState& f = app.folders;
    int count = 0, last = 0;
    for (int i = 0; i < f.ImageCount; ++i)
        if (f.ImageList[i].mark == 1) {
            ++count;
            last = i;
        }
    if (count == 0)
        return;
    const std::string subject = count == 1 ? "'" + f.ImageList[last].fileName + "'"
                                           : "これら" + std::to_string(count) + "個のファイル";
    const ui::Answer a = app.tk.messageBox(
        app.core.WindowHandle[WinThumbs], subject + "を削除してもよろしいですか？",
        "ファイル削除の確認", ui::Buttons::YesNo, ui::Icon::Question);
    if (a != ui::Answer::Yes)
        return;
    RESETPERMANENT(app);
    DELETEMARKEDSTEP(app, Disposal::Trash);
}

void DELETEMARKEDSTEP(App& app, Disposal how) {
    FolderState& f = app.folders;
    FileOpsState& s = app.fileops;
    s.DeleteCount = 0;
    for (int i = 0; i < f.ImageCount; ++i)
        if (f.ImageList[i].mark == 1)
            ++s.DeleteCount;
    // The deleted entries leave the list together at the end: one pass, however many there are.
    std::vector<bool> gone(std::size_t(f.ImageCount));
    bool shownDeleted = false;
    for (int i = 0; i < f.ImageCount && s.DeleteCount > 0; ++i) {
        if (f.ImageList[i].mark != 1)
            continue;
        const std::string path = entryPath(f.ImageList[i]);
        app.core.OperationCode = OpDeleteMarked;
        const Outcome outcome = deleteFileOf(app, i, how);
        gone[std::size_t(i)] = outcome == Outcome::Deleted;
        shownDeleted = shownDeleted || (gone[std::size_t(i)] && showsFile(app, path));
        if (outcome == Outcome::GaveUp)
            break;
    }
    removeEntries(app, gone);
    if (shownDeleted)
        MARKSHOWNDELETED(app);
    redrawThumbs(app);
}

bool DELETEENTRY(App& app, int i) {
    return deleteEntry(app, i, Disposal::Trash) == Outcome::Deleted;
}

void DELETESHOWN(App& app) {
    const std::string path = app.viewer.FullPath;
    const std::string name = platform::fileNamePart(path);
    if (!platform::fileExists(path)) {
        app.tk.messageBox(imageWindow(app), "'" + name + "' は既に削除されています。",
                          "ファイル削除の通知", ui::Buttons::Ok, ui::Icon::Information);
        return;
    }
    const ui::Answer a =
        app.tk.messageBox(imageWindow(app), "'" + name + "' を削除してもよろしいですか？",
                          "ファイル削除の確認", ui::Buttons::YesNo, ui::Icon::Question);
    if (a != ui::Answer::Yes)
        return;
    RESETPERMANENT(app);
    DELETESHOWNSTEP(app, path, Disposal::Trash);
}

void DELETESHOWNSTEP(App& app, const std::string& path, Disposal how) {
    FolderState& f = app.folders;
    const int i = findEntry(f, path);
    app.core.OperationCode = OpDeleteShown;
    bool deleted = false;
    if (i < 0) {
        deleted = deleteUnlisted(app, path, how);
    } else {
        app.fileops.DeleteCount = 1;
        deleted = deleteEntry(app, i, how) == Outcome::Deleted;
        redrawThumbs(app);
    }
    if (imageWindowExists(app))
        app.tk.raise(imageWindow(app));
    if (deleted && showsFile(app, path))
        MARKSHOWNDELETED(app);
}

void MARKSHOWNDELETED(App& app) {
    if (!imageWindowExists(app))
        return;
    ViewerState& v = app.viewer;
    app.tk.setText(imageWindow(app), "個別画像ウィンドウ - " + v.FullPath + "（削除）");
    v.DeletedFlag = 1;
    v.FileOpsEnabled = 0;
    v.Zoomed = 0;
    if (app.folders.ImageCount < 2)
        v.NavigationEnabled = 0;
    TOOLSTATE(app);
}
