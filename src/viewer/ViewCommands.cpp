/*
 * Reads the displayed picture back from its bitmap, copies a slot's picture to the clipboard and
 * changes the colour behind the image. CLIPCOPY ties the steps together: it brings the pixels up
 * to date for slot 5, copies the slot's description and palette to slot 0, and hands over by
 * VIEWREDRAW or through the work file, depending on PlatformId. Slot 5's pixel string is large
 * only in between and is given back at the end.
 */
#include "viewer/ViewCommands.h"

#include "core/App.h"
#include "folders/Recovery.h"
#include "imaging/BmpFile.h"
#include "imaging/Scaling.h"
#include "imaging/Slots.h"
#include "platform/Gdi.h"
#include "ui/Toolkit.h"
#include "viewer/ImageWindow.h"

#include <cstdlib>

namespace {

constexpr int kClipboardBitmap = 30; // bitmap table entry of the work-file route

// Platforms outside the NT family hand the picture over through the work file.
void clipboardThroughWorkFile(App& app) {
    const std::string& work = app.folders.Work.workOut;
    ui::Handle& picture = app.core.Bitmap[kClipboardBitmap];
    if (picture != 0)
        app.tk.deleteBitmap(picture);
    // Cleared at once, so that giving up below leaves no deleted handle for the next call to
    // delete again.
    picture = 0;
    if (!ownFileStep(
            app, [&] { imaging::BMPWRITE(app.imaging, work, 0, platform::Durability::Deferred); }))
        return; // given up: the clipboard keeps what it had
    picture = app.tk.loadBitmapFile(work);
    if (picture != 0) {
        app.tk.copyToClipboard(picture);
        app.tk.deleteBitmap(picture);
    }
    picture = 0;
}

} // namespace

void SNAPSHOT5(App& app) {
    imaging::SlotTables& slots = app.imaging.Slots;
    platform::BitmapInfo& info = slots.Description[5];
    const std::int64_t size = imaging::computedImageSize(info.bmiHeader);
    info.bmiHeader.biSizeImage = std::uint32_t(size);
    auto& string = slots.PixelString[5];
    // Sized before getDIBits writes into it, and zeroed even when there is no bitmap, so no pixels
    // of an earlier picture remain.
    string.assign(std::size_t(size), 0);
    if (slots.OffscreenBitmap[5] == 0 || size == 0)
        return;
    // A top-down bitmap has a negative biHeight, while the row count must be positive.
    app.tk.gdi().getDIBits(slots.MemoryDC[5], slots.OffscreenBitmap[5], 0,
                           unsigned(std::abs(info.bmiHeader.biHeight)), string, info);
}

void releasePixelString(App& app, int s) {
    // A new vector lets the large buffer go; resize(100) would keep its capacity.
    app.imaging.Slots.PixelString.at(std::size_t(s)) = std::vector<std::uint8_t>(100);
}

void CLIPCOPY(App& app, int s, int w) {
    imaging::SlotTables& slots = app.imaging.Slots;
    // Must come before the copying: it also sets biSizeImage in the description that slot 0
    // receives.
    if (s == 5)
        SNAPSHOT5(app);
    slots.Description[0] = slots.Description.at(std::size_t(s));
    slots.LogicalPalette[0] = slots.LogicalPalette.at(std::size_t(s));
    imaging::pixelStringToBuffer(slots, s);
    if (app.core.PlatformId == 2) {
        imaging::DrawGlobals& d = app.imaging.Draw;
        d.TargetWindow = app.core.WindowHandle[w];
        d.SourceSlot = 3;
        d.DestSlot = 0;
        imaging::VIEWREDRAW(app);
    } else {
        clipboardThroughWorkFile(app);
    }
    releasePixelString(app, 5);
}

void IMAGECOLOUR(App& app) {
    if (!imageWindowExists(app))
        return;
    const ui::Handle w = app.core.WindowHandle[WinImage];
    const auto chosen = app.tk.colourDialog(w, app.core.ImageBackColour);
    if (!chosen)
        return;
    app.core.ImageBackColour = *chosen;
    app.tk.setBackColour(w, *chosen);
    app.tk.clear(w);
    app.imaging.Draw.NewImage = 0;
    REDISPLAY(app);
}
