/*
 * Saves the picture held in a slot to a file whose extension picks the writer, and runs the three
 * save commands on top of that. A command first sets ConversionSlot and the save name in
 * ImageFilePath, directly or through NAMESUB, because the conversion takes its input from these
 * two alone. SAVECONVERT wraps writeConversion in the retrying error handler and turns the result
 * into a SaveOutcome, which reportSave puts into words. For the image window, FullPath and
 * FullPathStamp record which file the picture belongs to and how that file looked when last read
 * or written.
 */
#include "viewer/Saving.h"

#include "core/App.h"
#include "folders/ImageFormats.h"
#include "folders/Recovery.h"
#include "imaging/BmpFile.h"
#include "imaging/Slots.h"
#include "platform/Error.h"
#include "platform/Files.h"
#include "ui/Toolkit.h"
#include "viewer/ImageWindow.h"
#include "viewer/ViewCommands.h"

#include <cerrno>

namespace {

constexpr const char* kSaveFilters = "ビットマップ ファイル(*.BMP,*.DIB);"
                                     "ＪＰＥＧ     ファイル(*.JPG,*.JPEG);"
                                     "ＰＮＧ       ファイル(*.PNG);"
                                     "ＧＩＦ       ファイル(*.GIF)";
constexpr int kJpegQuality = 90;
// The callers here only compare CommandCode with 0, which means cancelled.
constexpr std::int16_t kNameChosen = 85;

// A failed save of the shown picture is given up like a failed deletion of it: the handler
// shows its message and the window goes on showing the picture.
constexpr std::int16_t kOpSaveShown = OpDeleteShown;

// A folder that vanished (an unplugged drive) is reported as a device that is not ready, so
// that the user can retry; a read-only file is not replaced behind the user's back.
void checkTarget(const std::string& target) {
    if (!platform::folderExists(platform::folderPart(target)))
        throw platform::PlatformError(platform::ErrNotReady, ENOENT,
                                      "save: no folder for " + target);
    if (platform::isReadOnly(target))
        throw platform::PlatformError(platform::ErrAccessDenied, EACCES,
                                      "save: read-only " + target);
}

// The default branch is GIF: writeConversion has already dealt with None and Bitmap before a
// format gets here.
imglib::Status encode(App& app, SaveFormat format, const std::string& target, imglib::Handle h) {
    imglib::Library& lib = app.imaging.Loader.ImageLibrary;
    switch (format) {
    case SaveFormat::Jpeg:
        return lib.DIBtoJPG(target, h, kJpegQuality, 0);
    case SaveFormat::Png:
        return lib.DIBtoPNG(target, h, 0);
    default:
        return lib.DIBtoGIF(target, h, 0);
    }
}

// JPEG, PNG and GIF go through the work file and the image library.
SaveOutcome writeThroughLibrary(App& app, SaveFormat format, const std::string& target, int s) {
    // The work file is only a step on the way to the target and is read back at once, so its write
    // can be deferred.
    imaging::BMPWRITE(app.imaging, app.folders.Work.workOut, s, platform::Durability::Deferred);
    imglib::Library& lib = app.imaging.Loader.ImageLibrary;
    const imglib::Handle h = lib.ToDIB(app.folders.Work.workOut);
    if (imglib::isFailure(h))
        return SaveOutcome::Failed;
    // Frees the library's handle on every way out, also when encoding throws. It is set up after
    // the failure test, so a failed handle is not passed to DeleteDIB.
    struct Release {
        imglib::Library& lib;
        imglib::Handle h;
        ~Release() { lib.DeleteDIB(h); }
    } release{lib, h};
    return encode(app, format, target, h) == 0 ? SaveOutcome::Written : SaveOutcome::Failed;
}

// Gives 0, no owner, when the window was not created or its handle no longer exists, so a dialog
// is not tied to a dead window.
int ownerWindow(const App& app, int window) {
    const ui::Handle h = app.core.WindowHandle[window];
    return h != 0 && app.tk.exists(h) ? h : 0;
}

bool pictureShown(const App& app) {
    return imageWindowExists(app) && app.imaging.Slots.OffscreenBitmap[5] != 0;
}

} // namespace

SaveFormat saveFormatOf(const std::string& path) {
    const std::string ext = lowerAscii(platform::formatExtension(path));
    if (ext == ".bmp" || ext == ".dib")
        return SaveFormat::Bitmap;
    if (ext == ".jpg" || ext == ".jpeg")
        return SaveFormat::Jpeg;
    if (ext == ".png")
        return SaveFormat::Png;
    if (ext == ".gif")
        return SaveFormat::Gif;
    return SaveFormat::None;
}

// Needs ConversionSlot set beforehand, since slot 4 makes the thumbnail window the owner and any
// other slot the image window. CommandCode is cleared before the dialog opens, so a cancel leaves
// it at 0 and the save name as it was.
void NAMESUB(App& app) {
    app.core.CommandCode = 0;
    const int owner = ownerWindow(app, app.viewer.ConversionSlot == 4 ? WinThumbs : WinImage);
    const std::string chosen =
        app.tk.saveFileDialog(owner, "名前を付けて保存", kSaveFilters, app.core.ImageFilePath);
    if (chosen.empty())
        return;
    app.core.CommandCode = kNameChosen;
    app.core.ImageFilePath = chosen;
}

// The extension and the target are checked before any pixels are prepared, so a refused save
// leaves the slot's buffer and the work file alone. The buffer is then filled from the pixel
// string ahead of either writer.
SaveOutcome writeConversion(App& app) {
    const std::string target = app.core.ImageFilePath;
    const SaveFormat format = saveFormatOf(target);
    if (format == SaveFormat::None)
        return SaveOutcome::NotAnImageFormat;
    const int s = app.viewer.ConversionSlot;
    checkTarget(target);
    imaging::pixelStringToBuffer(app.imaging.Slots, s);
    if (format == SaveFormat::Bitmap) {
        imaging::BMPWRITE(app.imaging, target, s);
        return SaveOutcome::Written;
    }
    return writeThroughLibrary(app, format, target, s);
}

SaveOutcome SAVECONVERT(App& app) {
    app.core.OperationCode = kOpSaveShown;
    // Stays GivenUp unless an attempt runs to its end. Each retry runs the whole conversion again,
    // including the target check, so a drive plugged back in is noticed.
    SaveOutcome outcome = SaveOutcome::GivenUp;
    RETRYING(app, [&] {
        try {
            outcome = writeConversion(app);
        } catch (const platform::PlatformError& e) {
            // Other codes go on to RETRYING, which can offer another attempt.
            if (e.code() != platform::ErrUnexpected)
                throw;
            outcome = SaveOutcome::Failed; // not the handler's: no reason to end the program
        }
    });
    return outcome;
}

void reportSave(App& app, int window, SaveOutcome outcome) {
    const int owner = ownerWindow(app, window);
    if (outcome == SaveOutcome::NotAnImageFormat)
        app.tk.messageBox(owner, "処理対象となる画像形式ではありません。", "画像形式の不一致");
    else if (outcome == SaveOutcome::Failed)
        app.tk.messageBox(owner, "画像ファイルを書き込めませんでした。", "保存の失敗");
}

namespace {

// Another program replaced or rewrote the shown file since it was read here: its content is not
// what the window shows. A rename changes none of these.
bool changedOnDisk(const App& app) {
    const platform::FileStamp& then = app.viewer.FullPathStamp;
    const platform::FileStamp now = platform::fileStamp(app.viewer.FullPath);
    if (!then.exists || !now.exists)
        return false; // nothing there to lose
    // One difference is enough: a file rewritten at the same size still shows up by its
    // modification time.
    return now.device != then.device || now.inode != then.inode || now.size != then.size ||
           now.modifiedNs != then.modifiedNs;
}

// An unchanged file is overwritten without a question. After a change, only an explicit Yes lets
// the save go on.
bool overwriteAgreed(App& app) {
    if (!changedOnDisk(app))
        return true;
    const std::string name = platform::fileNamePart(app.viewer.FullPath);
    return app.tk.messageBox(ownerWindow(app, WinImage),
                             name + " は既に存在します。上書きしますか？", "上書き保存",
                             ui::Buttons::YesNo, ui::Icon::Warning,
                             ui::Answer::No) == ui::Answer::Yes;
}

// Takes a new stamp after a successful save; otherwise the next overwrite would take this
// program's own write for a foreign change and ask. A failed save keeps the old stamp.
void noteWritten(App& app, SaveOutcome outcome) {
    if (outcome == SaveOutcome::Written)
        app.viewer.FullPathStamp = platform::fileStamp(app.viewer.FullPath);
}

} // namespace

void OVERWRITESHOWN(App& app) {
    if (!pictureShown(app) || !overwriteAgreed(app))
        return;
    std::string& saveName = app.core.ImageFilePath;
    // A copy is needed because saveName is a reference to the field about to be replaced.
    // SAVECONVERT takes its target from that field, so the shown path is lent to it and the user's
    // save name put back afterwards.
    const std::string kept = saveName;
    saveName = app.viewer.FullPath;
    SNAPSHOT5(app);
    app.viewer.ConversionSlot = 5;
    const SaveOutcome outcome = SAVECONVERT(app);
    releasePixelString(app, 5);
    saveName = kept;
    noteWritten(app, outcome);
    reportSave(app, WinImage, outcome);
}

void SAVEASSHOWN(App& app) {
    if (!pictureShown(app))
        return;
    // The snapshot is taken before the dialog opens, so both the cancelled and the completed path
    // must release slot 5's pixel string.
    SNAPSHOT5(app);
    app.viewer.ConversionSlot = 5;
    NAMESUB(app);
    if (app.core.CommandCode == 0) {
        releasePixelString(app, 5);
        return;
    }
    const SaveOutcome outcome = SAVECONVERT(app);
    releasePixelString(app, 5);
    // The window takes the new name only once the file is written. FullPath has to change before
    // noteWritten, which stamps whatever file FullPath names.
    if (outcome == SaveOutcome::Written) {
        app.viewer.FullPath = app.core.ImageFilePath;
        app.tk.setText(app.core.WindowHandle[WinImage], app.core.ImageFilePath);
    }
    noteWritten(app, outcome);
    reportSave(app, WinImage, outcome);
}

// Unlike the image window's commands, this takes no snapshot and releases nothing: it saves the
// capture already in slot 4, which stays there for another save.
void SAVEPAGE(App& app) {
    app.viewer.ConversionSlot = 4;
    NAMESUB(app);
    if (app.core.CommandCode == 0)
        return;
    reportSave(app, WinThumbs, SAVECONVERT(app));
}
