/*
 * Gives back what the program holds, either at its end or when the thumbnail or image window
 * closes. Handles are set to 0 once released and 0 is skipped, so the release helpers here can run
 * again after a window has already been closed. EXITAPP runs the whole sequence and leaves by
 * throwing ProgramEnd, while FATALEXIT and endWithoutDisplay use parts of it.
 */
#include "core/Shutdown.h"

#include "core/App.h"
#include "core/ErrorHandler.h"
#include "folders/FolderListFile.h"
#include "folders/WorkFiles.h"
#include "info/Edit.h"
#include "platform/Files.h"
#include "platform/Gdi.h"
#include "thumbs/ThumbWindow.h"
#include "ui/Toolkit.h"
#include "viewer/ImageWindow.h"

namespace {

void releaseSlot(App& app, int slot) {
    auto& s = app.imaging.Slots;
    platform::Gdi& gdi = app.tk.gdi();
    // The context goes before its bitmap, since GDI does not delete a bitmap still selected into a
    // context.
    if (s.MemoryDC[slot] != 0)
        gdi.deleteDC(s.MemoryDC[slot]);
    if (s.OffscreenBitmap[slot] != 0)
        gdi.deleteObject(s.OffscreenBitmap[slot]);
    s.MemoryDC[slot] = 0;
    s.OffscreenBitmap[slot] = 0;
}

void destroyWindow(App& app, int number) {
    // A reference, so that clearing h below clears the stored handle, even when the window had
    // already vanished.
    ui::Handle& h = app.core.WindowHandle[number];
    if (h != 0 && app.tk.exists(h))
        app.tk.destroyWindow(h);
    h = 0;
    app.core.WindowDC[number] = 0;
}

} // namespace

void releaseHoverFrames(App& app) {
    releaseSlot(app, 10);
    releaseSlot(app, 11);
}

void releaseImageSlots(App& app) {
    releaseSlot(app, 0);
    releaseSlot(app, 5);
}

void deleteWorkFiles(App& app) {
    const WorkFiles& w = app.folders.Work;
    for (const std::string* path : {&w.workIn, &w.workOut, &w.editData}) {
        if (path->empty() || !platform::fileExists(*path))
            continue;
        // Caught for each file, so that one failure does not keep the others from being deleted.
        try {
            platform::deleteFile(*path);
        } catch (const platform::PlatformError&) {
            // A work file that cannot go is left; nothing else depends on it.
        }
    }
    removeWorkFolder(w);
}

void RELEASEENTRIES(App& app) {
    platform::Gdi& gdi = app.tk.gdi();
    bool heldContext = false;
    for (ImageEntry& e : app.folders.ImageList) {
        if (e.memoryDC != 0) {
            gdi.deleteDC(e.memoryDC);
            e.memoryDC = 0;
            heldContext = true;
        }
    }
    // A second pass, so that no bitmap is deleted while any entry's context still exists.
    for (ImageEntry& e : app.folders.ImageList) {
        if (e.bitmap != 0) {
            gdi.deleteObject(e.bitmap);
            e.bitmap = 0;
        }
    }
    if (heldContext && app.core.WindowDC[WinThumbs] != 0) {
        app.tk.releaseDC(app.core.WindowHandle[WinThumbs], app.core.WindowDC[WinThumbs]);
        app.core.WindowDC[WinThumbs] = 0;
    }
}

void EXITAPP(App& app) {
    SELECTIONSAVE(app);
    releaseHoverFrames(app);
    RELEASEENTRIES(app);
    releaseImageSlots(app);
    releaseEditObjects(app);
    deleteWorkFiles(app);
    // Callers never continue past this; closeCommands relies on it and has no break after the
    // call.
    throw ProgramEnd{0};
}

void CLOSETHUMBS(App& app) {
    releaseEditObject(app, 3);
    RELEASETHUMBPENS(app);
    destroyWindow(app, WinThumbs);
    // The controls went with their window. A cleared handle is skipped by enterOn, so it cannot
    // match the focus later.
    for (int n : {1, 2, 3, 4, 7})
        app.core.EditHandle[n] = 0;
    for (int n : {1, 8, 10, 11})
        app.core.PictureHandle[n] = 0;
    // closeCommands tests the code on every pass, so a code left standing would run the close
    // again.
    app.core.CommandCode = 0;
    if (imageWindowExists(app) && app.folders.ImageCount == 0)
        TOOLSTATE(app);
}

void CLOSEIMAGE(App& app) {
    app.core.EditHandle[5] = app.core.EditHandle[6] = 0;
    app.core.PictureHandle[2] = app.core.PictureHandle[9] = 0;
    // The slots and edit objects are released while the window still exists; destroyWindow comes
    // last.
    releaseImageSlots(app);
    releaseEditObject(app, 1);
    releaseEditObject(app, 2);
    releaseImageWindow(app);
    destroyWindow(app, WinImage);
    app.core.CommandCode = 0;
}
