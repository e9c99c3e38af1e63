#include "fileops/Rename.h"

#include "core/App.h"
#include "folders/ImageFormats.h"
#include "folders/Recovery.h"
#include "info/CommentStore.h"
#include "platform/Files.h"
#include "thumbs/ThumbPage.h"
#include "thumbs/ThumbWindow.h"
#include "ui/ColourTable.h"
#include "ui/Toolkit.h"
#include "viewer/ImageWindow.h"

#include <cerrno>
#include <cmath>

namespace {

// Information list columns: the row is cleared from 122, the name stands at 128 and the type
// 210 pixels right of it; texts are drawn 2 pixels below the row top.
constexpr int kRowClearX = 122;
constexpr int kNameX = 128;
constexpr int kTypeX = kNameX + 210;
constexpr int kRowHeight = 18;
constexpr int kListFontSize = 13;
constexpr std::uint8_t kSelectCode = 5; // the red band of a selected row

std::string baseOf(const std::string& name) {
    return name.substr(0, name.find('.'));
}

std::string extensionOf(const std::string& name) {
    const auto dot = name.find('.');
    return dot == std::string::npos ? std::string() : name.substr(dot);
}

ui::Handle renameBox(App& app) {
    return thumbs::editBox(app, 7);
}

void closeBox(App& app) {
    if (thumbs::thumbWindowExists(app))
        app.tk.hide(renameBox(app));
    app.fileops.RenameOpen = false;
}

void selectBox(App& app) {
    app.tk.setFocus(renameBox(app));
    app.tk.selectAll(renameBox(app));
}

// The name in the width of a thumbnail: characters are taken from its end until it fits.
std::string fitted(App& app, ui::Handle window, std::string name, int width) {
    while (!name.empty() && app.tk.textWidth(window, name) > width)
        dropLastCharacter(name);
    return name;
}

// The list shortens a name wider than 102 pixels to at most 80 pixels and "...".
std::string listName(App& app, ui::Handle window, const std::string& base) {
    if (app.tk.textWidth(window, base) <= 102)
        return base;
    return fitted(app, window, base, 80) + "...";
}

// The label below the picture, where the page drawing puts it (the cell canvas starts 4 pixels
// left of the picture).
void redrawLabel(App& app, const ImageEntry& e) {
    ui::Toolkit& tk = app.tk;
    const ThumbState& t = app.thumbs;
    const ui::Handle w = thumbs::thumbWindow(app);
    const ui::FontSpec kept = tk.font(w);
    tk.setFontSize(w, t.NameFontSize);
    const int top = e.cellY + t.CellHeight - t.TextHeight;
    tk.fillRect(w, {e.cellX - 3, top}, {e.cellX + t.ThumbWidth + 2, top + t.TextHeight - 1},
                thumbs::pageColour(app));
    const std::string name = fitted(app, w, baseOf(e.fileName), t.ThumbWidth);
    const int left = e.cellX - 4 + int(std::lround((t.ThumbWidth - tk.textWidth(w, name)) / 2.0));
    tk.drawText(w, left, top, name, ui::colourOfCode(t.TextColour));
    tk.setFont(w, kept);
}

// The name and type cells of the entry's row; the other columns stay as they are.
void redrawRow(App& app, const ImageEntry& e, const std::string& oldName) {
    ui::Toolkit& tk = app.tk;
    const ui::Handle w = thumbs::thumbWindow(app);
    const ui::FontSpec kept = tk.font(w);
    tk.setFont(w, {kept.name, kListFontSize, true});
    const int top = e.cellY;
    const ui::ColorRef back = thumbs::pageColour(app);
    const ui::ColorRef ink = ui::colourOfCode(app.thumbs.TextColour);
    const int oldNameWidth = tk.textWidth(w, listName(app, w, baseOf(oldName)));
    const std::string oldType = extensionOf(oldName);
    const int oldTypeWidth = tk.textWidth(w, oldType.empty() ? "" : oldType.substr(1));
    const int bottom = top + kRowHeight - 1;
    const ui::Point cells[][2] = {{{kRowClearX, top}, {kNameX + oldNameWidth + 1, bottom}},
                                  {{kTypeX - 2, top}, {kTypeX + oldTypeWidth + 1, bottom}}};
    for (const auto& cell : cells)
        tk.fillRect(w, cell[0], cell[1], back);
    tk.drawText(w, kNameX, top + 2, listName(app, w, baseOf(e.fileName)), ink);
    const std::string type = extensionOf(e.fileName);
    tk.drawText(w, kTypeX, top + 2, type.empty() ? "" : type.substr(1), ink);
    // A selected row keeps its band (exclusive-or) over the cells just repainted.
    if (e.mark == 1)
        for (const auto& cell : cells)
            tk.fillRect(w, cell[0], cell[1], ui::colourOfCode(kSelectCode), ui::DrawMode::Xor);
    tk.setFont(w, kept);
}

// The name is taken by another listed image: the box stays open with its text selected.
bool takenInList(App& app, int index, const std::string& normalised) {
    const FolderState& f = app.folders;
    for (int j = 0; j < f.ImageCount; ++j) {
        if (j == index || normalisedName(f.ImageList[j].fileName) != normalised)
            continue;
        app.tk.messageBox(thumbs::thumbWindow(app),
                          normalised + " は既に存在します。" + "\r" + "別の名前を指定して下さい。",
                          "ファイル名変更エラー");
        selectBox(app);
        return true;
    }
    return false;
}

// A name that is no file name of this folder (empty, "." or "..", or one with a "/" that would
// put the file elsewhere): the box stays open with its text selected.
bool unusableName(App& app, const std::string& name) {
    if (!name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos)
        return false;
    const std::string what = name.empty() ? "名前がありません。" : name + " は名前に使えません。";
    app.tk.messageBox(thumbs::thumbWindow(app), what + "\r" + "別の名前を指定して下さい。",
                      "ファイル名変更エラー");
    selectBox(app);
    return true;
}

bool extensionAccepted(App& app, const std::string& oldName, const std::string& newName) {
    if (lowerAscii(extensionOf(oldName)) == lowerAscii(extensionOf(newName)))
        return true;
    const ui::Answer a = app.tk.messageBox(
        thumbs::thumbWindow(app),
        std::string("\r") + " 拡張子を変更するとファイルが使えなくなる可能性があります。" +
            "変更しますか ？",
        "ファイル名変更", ui::Buttons::YesNo, ui::Icon::Warning);
    selectBox(app);
    return a == ui::Answer::Yes;
}

// The file system's answer as the handler reads a rename: a file the user may not change, a
// folder that refuses the change, and a file gone meanwhile are refused names. A folder gone
// with its file (a stick pulled) stays a device to retry.
platform::PlatformError asRename(const platform::PlatformError& e, const std::string& folder) {
    const bool gone = e.sysErrno() == ENOENT && platform::folderExists(folder);
    const bool refused = e.code() == platform::ErrAccessDenied || gone;
    return refused ? platform::PlatformError(platform::ErrNameRefused, e.sysErrno(), e.what()) : e;
}

bool renameOnDisk(App& app, const ImageEntry& e, const std::string& newName) {
    const std::string folder = e.folder;
    const std::string oldName = e.fileName;
    app.core.OperationCode = OpRename;
    return RETRYING(app, [&] {
        try {
            if (platform::isReadOnly(folder + oldName))
                throw platform::PlatformError(platform::ErrNameRefused, EACCES,
                                              "rename \"" + folder + oldName + "\": read-only");
            platform::renameInFolder(folder, oldName, newName);
        } catch (const platform::PlatformError& failure) {
            throw asRename(failure, folder);
        }
    });
}

void moveComment(App& app, const std::string& oldPath, const std::string& newPath) {
    CommentResult result = CommentResult::NothingStored;
    if (!RETRYING(app, [&] { result = COMMENTRENAME(app, oldPath, newPath); }))
        return;
    if (const auto notice = commentNotice(result, newPath))
        app.tk.messageBox(0, notice->text, notice->title);
}

// An image window showing the renamed file follows it.
void followInImageWindow(App& app, const std::string& oldPath, const ImageEntry& e) {
    ViewerState& v = app.viewer;
    if (!imageWindowExists(app) || v.FullPath != oldPath)
        return;
    v.FullPath = e.folder + e.fileName;
    for (ImageEntry* shown : {&v.CurrentEntry, &v.ShownEntry})
        if (shown->folder + shown->fileName == oldPath)
            shown->fileName = e.fileName;
    app.tk.setText(app.core.WindowHandle[WinImage], "個別画像ウィンドウ - " + v.FullPath);
}

} // namespace

std::string normalisedName(const std::string& fileName) {
    return baseOf(fileName) + lowerAscii(extensionOf(fileName));
}

void RENAMEBEGIN(App& app, int index) {
    if (index < 0 || index >= app.folders.ImageCount || !thumbs::thumbWindowExists(app))
        return;
    ui::Toolkit& tk = app.tk;
    const ThumbState& t = app.thumbs;
    const ImageEntry& e = app.folders.ImageList[index];
    const ui::Handle box = renameBox(app);
    if (t.ViewMode == 0) {
        tk.move(box, e.cellX - 6, e.cellY + t.CellHeight - t.TextHeight);
        tk.setOuterSize(box, t.ThumbWidth + 12, t.TextHeight + 10);
        tk.setFontSize(box, t.TextHeight);
    } else {
        tk.move(box, e.cellX, e.cellY);
        tk.setOuterSize(box, 100, 20);
        tk.setFontSize(box, kListFontSize);
    }
    tk.setText(box, e.fileName);
    tk.show(box);
    selectBox(app);
    app.fileops.RenameOpen = true;
    app.fileops.RenameIndex = index;
}

void RENAMECOMMIT(App& app) {
    FileOpsState& s = app.fileops;
    if (!s.RenameOpen)
        return;
    const int i = s.RenameIndex;
    if (i < 0 || i >= app.folders.ImageCount || !thumbs::thumbWindowExists(app)) {
        closeBox(app);
        return;
    }
    ImageEntry& e = app.folders.ImageList[i];
    const std::string oldName = e.fileName;
    const std::string oldPath = e.folder + oldName;
    const std::string newName = app.tk.text(renameBox(app));
    if (unusableName(app, newName) || takenInList(app, i, normalisedName(newName)))
        return;
    if (!extensionAccepted(app, oldName, newName))
        return;
    if (!renameOnDisk(app, e, newName)) {
        closeBox(app);
        return;
    }
    e.fileName = newName;
    if (app.thumbs.ViewMode == 0)
        redrawLabel(app, e);
    else
        redrawRow(app, e, oldName);
    closeBox(app);
    moveComment(app, oldPath, e.folder + newName);
    followInImageWindow(app, oldPath, e);
}
