// Turning a picture file in place.
#include "fileops/Turn.h"

#include "core/App.h"
#include "folders/Recovery.h"
#include "platform/Files.h"
#include "thumbs/ThumbWindow.h"
#include "ui/Toolkit.h"
#include "viewer/ImageWindow.h"

#include <cstdint>
#include <vector>

namespace {

// Turns JPEG files in place and brings the program's records and windows into line with the
// result. Both commands pass through turnTold, which runs turnFile under the error handler and
// shows a refusal in a message box. Only after a successful turn are the matching list entries and
// the viewer's own entry refreshed from disk, and then the windows are drawn again. That order
// matters, because refreshEntry reads the size and time of the file just written.
bool isJpeg(const std::vector<std::uint8_t>& bytes) {
    return bytes.size() >= 3 && bytes[0] == 0xFF && bytes[1] == 0xD8 && bytes[2] == 0xFF;
}

// The texts are sentence ends without a full stop: turnTold puts the file name in front and adds
// the "。".
std::string refusalText(const imglib::TurnedJpeg& t) {
    switch (t.refusal) {
    case imglib::TurnRefusal::BadData:
        return "JPEG 画像として読めないので回転できません";
    case imglib::TurnRefusal::TooLarge:
        return "大きすぎるので回転できません";
    case imglib::TurnRefusal::PartialBlocks:
        return "幅か高さが " + std::to_string(t.blockWidth) + "×" + std::to_string(t.blockHeight) +
               " 画素の倍数でないので、この向きには端を失わずに回転できません";
    case imglib::TurnRefusal::None:
        break;
    }
    return {};
}

// Without a NUL, find gives npos and substr returns the whole string.
std::string upToNul(const std::string& s) {
    return s.substr(0, s.find('\0'));
}

std::string entryPath(const ImageEntry& e) {
    return upToNul(e.folder) + upToNul(e.fileName);
}

// Turns the file under the error handler; a refusal is told in a box owned by `owner`.
bool turnTold(App& app, const std::string& path, imglib::Turn turn, ui::Handle owner) {
    app.core.OperationCode = OpTurn;
    std::optional<std::string> reason;
    // False here means the handler gave up, so no refusal box follows.
    if (!RETRYING(app, [&] { reason = turnFile(path, turn); }))
        return false;
    if (!reason)
        return true;
    app.tk.messageBox(owner, "'" + platform::fileNamePart(path) + "' は" + *reason + "。",
                      "回転できません", ui::Buttons::Ok, ui::Icon::Information);
    return false;
}

// The list entry follows the new file: its size and time; a quarter turn trades its sides.
void refreshEntry(ImageEntry& e, imglib::Turn turn) {
    const std::string path = entryPath(e);
    e.fileSize = std::int64_t(platform::fileSize(path));
    const platform::LocalTime t = platform::fileTimes(path).modified;
    e.year = std::int16_t(t.year), e.month = std::int16_t(t.month), e.day = std::int16_t(t.day);
    e.hour = std::int16_t(t.hour), e.minute = std::int16_t(t.minute);
    e.second = std::int16_t(t.second);
    // A 640 x 480 entry becomes 480 x 640; a flip keeps both sides.
    if (turn != imglib::Turn::Flip)
        std::swap(e.width, e.height);
}

void refreshListed(App& app, const std::string& path, imglib::Turn turn) {
    FolderState& f = app.folders;
    for (int i = 0; i < f.ImageCount; ++i)
        if (entryPath(f.ImageList[i]) == path)
            refreshEntry(f.ImageList[i], turn);
}

// The page drawn again where it is, without moving the window in front of the one in use.
void redrawThumbs(App& app) {
    if (thumbs::thumbWindowExists(app) && app.folders.ImageCount != 0)
        SHOWCURRENTPAGE(app);
}

} // namespace

// Every index other than 0 and 1 gives a flip.
imglib::Turn turnOfCommand(int index) {
    return index == 0 ? imglib::Turn::Right : index == 1 ? imglib::Turn::Left : imglib::Turn::Flip;
}

void TURNSHOWN(App& app, imglib::Turn turn) {
    ViewerState& v = app.viewer;
    if (!imageWindowExists(app) || v.FileOpsEnabled != -1)
        return;
    const std::string path = v.FullPath;
    if (!turnTold(app, path, turn, app.core.WindowHandle[WinImage]))
        return;
    refreshListed(app, path, turn);
    // The viewer's entry is refreshed separately from the list, and only when it names the turned
    // file.
    if (entryPath(v.CurrentEntry) == path) {
        refreshEntry(v.CurrentEntry, turn);
        SHOWCURRENT(app);
    }
    redrawThumbs(app);
}

void TURNMARKED(App& app, imglib::Turn turn) {
    FolderState& f = app.folders;
    bool turned = false;
    for (int i = 0; i < f.ImageCount; ++i) {
        ImageEntry& e = f.ImageList[i];
        // A refused or given-up file is skipped and the loop goes on with the next marked one.
        if (e.mark != 1 || !turnTold(app, entryPath(e), turn, app.core.WindowHandle[WinThumbs]))
            continue;
        refreshEntry(e, turn);
        turned = true;
        if (imageWindowExists(app) && app.viewer.FullPath == entryPath(e) &&
            entryPath(app.viewer.CurrentEntry) == entryPath(e)) {
            refreshEntry(app.viewer.CurrentEntry, turn);
            SHOWCURRENT(app);
        }
    }
    // The page is drawn once after the loop, however many files were turned.
    if (turned)
        redrawThumbs(app);
}

std::optional<std::string> turnFile(const std::string& path, imglib::Turn turn) {
    // Replacing a file by renaming needs write access only to its folder, so the file's own
    // protection has to be checked here.
    if (platform::isReadOnly(path))
        return "読み取り専用なので回転できません";
    const std::vector<std::uint8_t> bytes = platform::readFile(path);
    // The leading bytes decide, not the extension: a PNG named .jpg is refused.
    if (!isJpeg(bytes))
        return "JPEG 画像ではないので回転できません";
    const imglib::TurnedJpeg turned = imglib::turnJpeg(bytes, turn);
    if (turned.refusal != imglib::TurnRefusal::None)
        return refusalText(turned);
    // Every refusal has returned by now, so a refused file is never written.
    platform::writeFileAtomic(path, turned.bytes);
    return std::nullopt;
}
