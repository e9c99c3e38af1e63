#include "info/Edit.h"

#include "core/App.h"
#include "folders/Recovery.h"
#include "imaging/BmpFile.h"
#include "imaging/Load.h"
#include "imaging/Slots.h"
#include "info/EditProgram.h"
#include "info/OleClient.h"
#include "platform/Files.h"
#include "platform/Signals.h"
#include "ui/Toolkit.h"
#include "viewer/ImageWindow.h"

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

namespace {

constexpr int kMaxEditSide = 2000;
constexpr std::size_t kSmallestBuffer = 161;
constexpr const char* kNativePrefix = "ABC\r\n";

ui::Handle window(const App& app, int number) {
    const ui::Handle h = app.core.WindowHandle[number];
    return h != 0 && app.tk.exists(h) ? h : 0;
}

int ownerOf(int mode) {
    return mode == EditModePrintPage ? WinThumbs : WinImage;
}

int slotOf(int mode) {
    return mode == EditModePrintPage ? 4 : 5;
}

OleClient& client(App& app, int mode) {
    return app.info.edit.Client[std::size_t(mode)];
}

// A toolkit bitmap deleted on every path out.
class BitmapObject {
public:
    BitmapObject(ui::Toolkit& tk, ui::Handle h) : tk_(tk), h_(h) {}
    ~BitmapObject() {
        if (h_ != 0)
            tk_.deleteBitmap(h_);
    }
    BitmapObject(const BitmapObject&) = delete;
    BitmapObject& operator=(const BitmapObject&) = delete;
    ui::Handle get() const { return h_; }

private:
    ui::Toolkit& tk_;
    ui::Handle h_;
};

// A work-file step under the error handler, given up like a failed save of the shown picture.
// False when it failed or the user gave it up.
template <class Step> bool workFileStep(App& app, Step&& step) {
    app.core.OperationCode = OpDeleteShown;
    bool failed = false;
    const bool done = RETRYING(app, [&] {
        failed = false;
        try {
            step();
        } catch (const platform::PlatformError& e) {
            if (e.code() != platform::ErrUnexpected)
                throw;
            failed = true; // not the handler's: no reason to end the program
        }
    });
    return done && !failed;
}

bool pictureToHandOver(const App& app, int mode) {
    const imaging::SlotTables& slots = app.imaging.Slots;
    const platform::BitmapInfoHeader& h = slots.Description[std::size_t(slotOf(mode))].bmiHeader;
    if (h.biWidth <= 0 || h.biHeight == 0)
        return false;
    if (mode == EditModePrintPage)
        return slots.PixelString[4].size() >= std::size_t(imaging::computedImageSize(h));
    return window(app, WinImage) != 0 && slots.OffscreenBitmap[5] != 0;
}

bool tooLargeToEdit(const App& app) {
    const platform::BitmapInfoHeader& h = app.imaging.Slots.Description[5].bmiHeader;
    return h.biWidth > kMaxEditSide || std::abs(h.biHeight) > kMaxEditSide;
}

void sayNoProgram(App& app, bool found) {
    const char* text = found ? "ペイントプログラムを起動できませんでした。"
                             : "ビットマップ画像を扱えるペイントプログラムが見つかりません。\r"
                               "ペイントプログラムをインストールして下さい。";
    app.tk.messageBox(window(app, WinImage), text, "加工中止", ui::Buttons::Ok, ui::Icon::Warning);
}

std::string serverTitle(const App& app, int mode) {
    if (mode == EditModePrintPage)
        return "サムネイル画像の印刷";
    const std::string name = platform::fileNamePart(app.viewer.FullPath);
    return name + (mode == EditModeEdit ? " の加工・装飾・修正" : " の印刷");
}

void shrinkPixelBuffer(App& app) {
    imaging::SlotTables& slots = app.imaging.Slots;
    slots.PixelBuf.recreate(kSmallestBuffer);
    slots.PixelBufferMark = 1; // the next image gets the standard size again
}

// The picture of the mode into the pixel buffer, in its slot's layout.
void pictureToBuffer(App& app, int mode) {
    imaging::SlotTables& slots = app.imaging.Slots;
    const int s = slotOf(mode);
    platform::BitmapInfo& info = slots.Description[std::size_t(s)];
    info.bmiHeader.biSizeImage = std::uint32_t(imaging::computedImageSize(info.bmiHeader));
    imaging::BUFFIT(slots, s);
    const std::size_t size =
        std::min<std::size_t>(info.bmiHeader.biSizeImage, slots.PixelBuf.size());
    if (mode == EditModePrintPage) {
        std::memcpy(slots.PixelBuf.data(), slots.PixelString[4].data(), size);
        return;
    }
    app.tk.gdi().getDIBits(slots.MemoryDC[5], slots.OffscreenBitmap[5], 0,
                           unsigned(std::abs(info.bmiHeader.biHeight)),
                           {slots.PixelBuf.data(), size}, info);
}

// The first bitmap file header followed by a 40-byte information header: its width and height.
std::optional<std::pair<std::int16_t, std::int16_t>>
bitmapHeaderSize(const std::vector<std::uint8_t>& b) {
    for (std::size_t p = 0; p + 26 <= b.size(); ++p) {
        if (b[p] != 0x42 || b[p + 1] != 0x4D || b[p + 14] != 40)
            continue;
        auto le32 = [&b](std::size_t at) {
            return std::uint32_t(b[at]) | std::uint32_t(b[at + 1]) << 8 |
                   std::uint32_t(b[at + 2]) << 16 | std::uint32_t(b[at + 3]) << 24;
        };
        return std::pair{std::int16_t(le32(p + 18)), std::int16_t(le32(p + 22))};
    }
    return std::nullopt;
}

// The edited size, found in the native data as written to "user@example.com".
std::optional<std::pair<std::int16_t, std::int16_t>> editedSize(App& app, ui::Handle picture) {
    const std::string& file = app.folders.Work.editData;
    std::vector<std::uint8_t> data(kNativePrefix, kNativePrefix + std::strlen(kNativePrefix));
    const std::vector<std::uint8_t> native = info::nativeData(app.tk, picture);
    data.insert(data.end(), native.begin(), native.end());
    std::optional<std::pair<std::int16_t, std::int16_t>> size;
    const bool done = workFileStep(app, [&] {
        if (platform::fileExists(file))
            platform::deleteFile(file);
        platform::writeFileAtomic(file, data);
        size = bitmapHeaderSize(platform::readFile(file));
        platform::deleteFile(file);
    });
    if (!done || !size || size->first < 1 || size->second < 1)
        return std::nullopt;
    return size;
}

// Loads the work file as the image window's current image; a failed load leaves slot 0 as it
// was.
bool loadEdited(App& app) {
    imaging::SlotTables& slots = app.imaging.Slots;
    const platform::BitmapInfo description = slots.Description[0];
    const platform::LogPalette palette = slots.LogicalPalette[0];
    imaging::LoadGlobals& load = app.imaging.Load;
    load.SourceFileName = app.folders.Work.workIn;
    load.LoadPurpose = 1;
    load.LoadFailed = 0;
    imaging::LOADBYNAME(app);
    if (load.LoadFailed == 0)
        return true;
    slots.Description[0] = description;
    slots.LogicalPalette[0] = palette;
    return false;
}

// The presentation at the shown size, saved as "WK@IN_F1.BMP" and loaded into slot 0.
bool presentationIntoSlot0(App& app, ui::Handle picture) {
    const ViewerState& v = app.viewer;
    const BitmapObject shown(app.tk,
                             info::drawPresentation(app.tk, picture, v.ShownWidth, v.ShownHeight));
    if (shown.get() == 0)
        return false;
    const bool saved = workFileStep(app, [&] {
        app.tk.saveBitmapFile(shown.get(), app.folders.Work.workIn, platform::Durability::Deferred);
    });
    return saved && loadEdited(app);
}

// A save of the edit and the end of its program end every wait at once (the pointer may rest on
// a thumbnail for long), so that the main loop takes the picture back and reaps the program.
void wakeOnEdits(App& app, const OleClient& c) {
    app.tk.wakeOn(c.watch.descriptor(), "EDITWATCH", [watch = c.watch] { watch.drain(); });
    try {
        platform::catchSignal(SIGCHLD);
        // The program's own waker of the signal pipe (the end signals) drains it as well.
        if (!app.tk.wakes(platform::signalDescriptor()))
            app.tk.wakeOn(platform::signalDescriptor(), "SIGNALS", platform::drainSignals);
    } catch (const platform::PlatformError&) {
        // the main loop's passes still see the end
    }
}

void postUpdate(App& app, const OleClient& c) {
    ui::Event e;
    e.kind = ui::EventKind::Updated;
    e.window = window(app, WinImage);
    e.control = c.control;
    e.source = "OLECLIENT1";
    app.tk.postEvent(std::move(e));
}

// Steps 5 to 7: the old object goes, the control is attached, the new object is made.
bool makeObject(App& app, int mode, const info::PaintProgram& program) {
    EditState& st = app.info.edit;
    releaseEditObject(app, mode);
    OleClient& c = client(app, mode);
    const ui::Handle owner = window(app, ownerOf(mode));
    const std::string title = serverTitle(app, mode);
    bool started = false;
    const bool made = workFileStep(app, [&] {
        info::deleteObject(st, c);
        started = info::createObject(st, c, program, app.folders.Work.workOut, title);
    });
    if (!made) {
        info::deleteObject(st, c);
        return false;
    }
    if (!started) {
        sayNoProgram(app, true);
        return false;
    }
    c.control = owner != 0 ? app.tk.control(owner, "OLEClient" + std::to_string(mode)) : 0;
    if (mode == EditModeEdit)
        wakeOnEdits(app, c);
    return true;
}

// The image window still shows the file the edit was started on: not closed, not stepped or
// opened elsewhere, the file not moved away or deleted. A rename is followed.
bool editStillShown(App& app) {
    EditState& st = app.info.edit;
    const ViewerState& v = app.viewer;
    if (window(app, WinImage) == 0 || (v.DeletedFlag == 1 && !st.EditFileDeleted))
        return false;
    if (v.FullPath == st.EditFile)
        return true;
    const platform::FileStamp now = platform::fileStamp(v.FullPath);
    if (!now.exists || now.device != st.EditFileStamp.device || now.inode != st.EditFileStamp.inode)
        return false;
    st.EditFile = v.FullPath;
    return true;
}

// The window shows the file a released edit was started on, under its name or another.
bool showsOrigin(const App& app, const EditOrigin& origin, const platform::FileStamp& shown) {
    if (app.viewer.DeletedFlag == 1 && !origin.deleted)
        return false;
    if (app.viewer.FullPath == origin.file)
        return true;
    return shown.exists && origin.stamp.exists && shown.device == origin.stamp.device &&
           shown.inode == origin.stamp.inode;
}

// The window shows the file of a released edit again: the edit is open again, and what its
// program saved meanwhile comes back as a save would.
void adoptReleased(App& app) {
    EditState& st = app.info.edit;
    OleClient& c = client(app, EditModeEdit);
    const ui::Handle owner = window(app, WinImage);
    if (st.Released.empty() || editOpen(app) || c.hasObject || owner == 0)
        return;
    const platform::FileStamp shown = platform::fileStamp(app.viewer.FullPath);
    const auto it = std::find_if(st.Released.begin(), st.Released.end(), [&](ReleasedEdit& r) {
        return showsOrigin(app, r.origin, shown);
    });
    if (it == st.Released.end())
        return;
    c = std::move(it->client);
    st.Released.erase(it);
    c.control = app.tk.control(owner, "OLEClient1");
    st.EditOpen = 1;
    st.EditFile = app.viewer.FullPath;
    st.EditFileStamp = shown;
    st.EditFileDeleted = app.viewer.DeletedFlag == 1;
    wakeOnEdits(app, c);
    if (c.updateReported)
        postUpdate(app, c);
}

// Steps 2 to 4: the picture of the mode written as "WK@OT_F1.BMP", the pixel buffer shrunk.
bool pictureToWorkFile(App& app, int mode) {
    pictureToBuffer(app, mode);
    const int s = slotOf(mode);
    const bool written = workFileStep(app, [&] {
        imaging::BMPWRITE(app.imaging, app.folders.Work.workOut, s, platform::Durability::Deferred);
    });
    shrinkPixelBuffer(app);
    return written;
}

void sayNotPrinted(App& app, int mode, const char* text) {
    app.tk.messageBox(window(app, ownerOf(mode)), text, "印刷中止", ui::Buttons::Ok,
                      ui::Icon::Warning);
}

// Modes 2 and 3: the picture goes to the desktop's print system, through its print dialog.
void printPicture(App& app, int mode) {
    if (!pictureToWorkFile(app, mode))
        return;
    const BitmapObject picture(app.tk, app.tk.loadBitmapFile(app.folders.Work.workOut));
    const ui::PrintOutcome outcome =
        app.tk.printBitmap(window(app, ownerOf(mode)), picture.get(), serverTitle(app, mode));
    if (outcome == ui::PrintOutcome::Failed)
        sayNotPrinted(app, mode, "印刷できませんでした。");
    else if (outcome == ui::PrintOutcome::NoPrinter)
        sayNotPrinted(app, mode,
                      "使用できるプリンターが見つかりません。\rプリンターを設定して下さい。");
}

} // namespace

bool editOpen(const App& app) {
    return app.info.edit.EditOpen == 1;
}

void EDITSTART(App& app, int mode) {
    if (mode < EditModeEdit || mode > EditModePrintPage || !pictureToHandOver(app, mode))
        return;
    if (mode == EditModeEdit && tooLargeToEdit(app)) {
        app.tk.messageBox(window(app, WinImage),
                          "2000x2000以上の大きさの画像はメモリー容量が足りなく恐れがあるので縮小"
                          "して下さい。",
                          "加工中止");
        return;
    }
    if (mode != EditModeEdit) {
        printPicture(app, mode);
        return;
    }
    const std::optional<info::PaintProgram> program = info::findPaintProgram();
    if (!program) {
        sayNoProgram(app, false);
        return;
    }
    if (!pictureToWorkFile(app, mode) || !makeObject(app, mode, *program))
        return;
    EditState& st = app.info.edit;
    st.EditOpen = 1;
    st.EditFile = app.viewer.FullPath;
    st.EditFileStamp = platform::fileStamp(st.EditFile);
    st.EditFileDeleted = app.viewer.DeletedFlag == 1;
}

void EDITTAKEBACK(App& app) {
    OleClient& c = client(app, EditModeEdit);
    if (!editStillShown(app))
        releaseEditObject(app, EditModeEdit);
    if (!editOpen(app) || !c.hasObject)
        return;
    c.updateReported = false;
    const BitmapObject picture(app.tk, info::objectPicture(app.tk, c));
    if (picture.get() == 0)
        return;
    const auto size = editedSize(app, picture.get());
    if (!size)
        return;

    ViewerState& v = app.viewer;
    const std::int16_t shownWidth = v.ShownWidth, shownHeight = v.ShownHeight;
    v.ShownWidth = size->first;
    v.ShownHeight = size->second;
    if (!presentationIntoSlot0(app, picture.get())) {
        v.ShownWidth = shownWidth;
        v.ShownHeight = shownHeight;
        return;
    }
    v.Zoomed = v.FileOpsEnabled == 0 ? 0 : -1;
    app.imaging.Draw.NewImage = 1;
    REDISPLAY(app);
    v.ShownEntry = v.CurrentEntry; // a later failed show comes back to the edited picture
    shrinkPixelBuffer(app);
}

void EDITWATCH(App& app) {
    EditState& st = app.info.edit;
    info::reapServers(st);
    if (editOpen(app) && !editStillShown(app))
        releaseEditObject(app, EditModeEdit);
    adoptReleased(app);
    OleClient& c = client(app, EditModeEdit);
    if (!editOpen(app) || !c.hasObject || !c.watch.settled())
        return;
    if (!info::copyComplete(c)) {
        c.watch.wait();
        return;
    }
    c.watch.accept();
    c.updateReported = true;
    postUpdate(app, c);
}

void EDITWATCHEND(App& app) {
    if (!editOpen(app))
        return;
    OleClient& c = client(app, EditModeEdit);
    if (c.hasObject && c.server && c.server->running())
        return;
    // A program that saved and closed at once: its last picture still comes back.
    if (info::savePending(c)) {
        c.watch.accept();
        EDITTAKEBACK(app);
    }
    releaseEditObject(app, EditModeEdit);
}

void releaseEditObject(App& app, int mode) {
    if (mode < EditModeEdit || mode > EditModePrintPage)
        return;
    EditState& st = app.info.edit;
    EditOrigin origin;
    if (mode == EditModeEdit) {
        origin = {st.EditFile, st.EditFileStamp, st.EditFileDeleted};
        st.EditOpen = 0;
        st.EditFile.clear();
        app.tk.stopWaking(client(app, mode).watch.descriptor());
    }
    info::deleteObject(st, client(app, mode), origin);
}

void releaseEditObjects(App& app) {
    for (int mode : {EditModeEdit, EditModePrintImage, EditModePrintPage})
        releaseEditObject(app, mode);
    info::dropReleasedServers(app.info.edit);
}
