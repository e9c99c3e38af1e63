/*
 * Prepares off-screen images of the thumbnail window in two slots of the shared slot tables. Each
 * routine writes the slot's description first, because the bitmap takes its size from there, then
 * gets the window's drawing context and makes a bitmap filled with the background. Slot 2 and its
 * window context outlive the call until releasePageBuffer; slot 4's bitmap and context last just
 * for the capture, which leaves its result in the pixel string.
 */
#include "imaging/PageBuffer.h"

#include "imaging/Palettes.h"
#include "imaging/Scaling.h"
#include "imaging/Slots.h"
#include "platform/Gdi.h"
#include "ui/Toolkit.h"

namespace imaging {

namespace {

using platform::Handle;

constexpr int CaptureLeft = 96;

ui::Handle thumbWindow(const App& app) {
    return app.core.WindowHandle[WinThumbs];
}

void plainHeader(platform::BitmapInfoHeader& h, int width, int height, int bits) {
    h.biSize = 40;
    h.biWidth = width;
    h.biHeight = height;
    h.biPlanes = 1;
    h.biBitCount = std::uint16_t(bits);
    h.biCompression = platform::BI_RGB;
    h.biXPelsPerMeter = 0;
    h.biYPelsPerMeter = 0;
    h.biClrUsed = 0;
    h.biClrImportant = 0;
    // Computed from the header itself, so the size and depth fields have to be set before this.
    h.biSizeImage = std::uint32_t(computedImageSize(h));
}

platform::ColorRef background(const App& app) {
    return app.thumbs.ViewMode == 1 ? app.core.InfoBackColour : app.core.BackColour;
}

// A bitmap of the slot's description size in a memory context, filled with the background.
void makeFilledBitmap(App& app, int s, Handle windowDc, platform::ColorRef colour) {
    platform::Gdi& gdi = app.tk.gdi();
    SlotTables& slots = app.imaging.Slots;
    // Frees what an earlier call left in the slot; the handles below would otherwise overwrite it.
    releaseSlotBitmap(app, s);
    const platform::BitmapInfoHeader& h = slots.Description[s].bmiHeader;
    // Made compatible with the window, not with the memory context: a new memory context holds a
    // monochrome bitmap, and a bitmap made to match it would be monochrome too.
    slots.OffscreenBitmap[s] = gdi.createCompatibleBitmap(windowDc, h.biWidth, h.biHeight);
    slots.MemoryDC[s] = gdi.createCompatibleDC(windowDc);
    gdi.selectObject(slots.MemoryDC[s], slots.OffscreenBitmap[s]);
    const Handle brush = gdi.createSolidBrush(colour);
    const Handle previous = gdi.selectObject(slots.MemoryDC[s], brush);
    gdi.fillRect(slots.MemoryDC[s], {0, 0, h.biWidth, h.biHeight}, brush);
    // GDI does not delete a brush that is still selected, so the old one goes back first.
    gdi.selectObject(slots.MemoryDC[s], previous);
    gdi.deleteObject(brush);
}

// Needs the slot's memory context, since the refresh selects the palette into it; call it after
// makeFilledBitmap.
void takePalette(App& app, int s, Handle windowDc) {
    takeSystemPalette(app, windowDc, s);
    paletteRefresh(app, s, true);
}

} // namespace

void PAGEBUFFER(App& app) {
    const ThumbState& page = app.thumbs;
    releasePageBuffer(app);
    SlotTables& slots = app.imaging.Slots;
    const Handle windowDc = Handle(app.tk.getDC(thumbWindow(app)));
    app.core.WindowDC[PageDcEntry] = std::int32_t(windowDc);

    platform::BitmapInfoHeader& h = slots.Description[2].bmiHeader;
    plainHeader(h, page.PageWidth, page.PageHeight, 16);
    // The pixel string starts as zeros, not as the background colour, which goes into the bitmap
    // alone.
    slots.PixelString[2].assign(h.biSizeImage, 0);
    makeFilledBitmap(app, 2, windowDc, background(app));
    if (page.ViewMode == 0)
        app.tk.gdi().bitBlt(windowDc, page.MarginX, page.MarginY, page.PageWidth, page.PageHeight,
                            slots.MemoryDC[2], 0, 0, platform::SRCCOPY);
    if (palettedScreen(app))
        takePalette(app, 2, windowDc);
}

void releasePageBuffer(App& app) {
    releaseSlotBitmap(app, 2);
    // Zero means no context is held, so a repeated call releases nothing twice.
    if (app.core.WindowDC[PageDcEntry]) {
        app.tk.releaseDC(thumbWindow(app), ui::DcHandle(app.core.WindowDC[PageDcEntry]));
        app.core.WindowDC[PageDcEntry] = 0;
    }
}

void PAGECAPTURE(App& app) {
    const ThumbState& page = app.thumbs;
    SlotTables& slots = app.imaging.Slots;
    platform::Gdi& gdi = app.tk.gdi();
    platform::BitmapInfo& info = slots.Description[4];
    plainHeader(info.bmiHeader, page.CaptureWidth, page.CaptureHeight, app.core.ScreenDepth);
    auto& pixels = slots.PixelString[4];
    pixels.assign(info.bmiHeader.biSizeImage, 0);

    const ui::Handle window = thumbWindow(app);
    const Handle windowDc = Handle(app.tk.getDC(window));
    app.core.WindowDC[CaptureDcEntry] = std::int32_t(windowDc);
    makeFilledBitmap(app, 4, windowDc, background(app));
    if (palettedScreen(app))
        takePalette(app, 4, windowDc);
    gdi.bitBlt(slots.MemoryDC[4], 0, 0, page.CaptureWidth, page.CaptureHeight, windowDc,
               CaptureLeft, 0, platform::SRCCOPY);
    // Reads the rows back in the format of slot 4's description; the pixel string must already
    // have its full size.
    gdi.getDIBits(slots.MemoryDC[4], slots.OffscreenBitmap[4], 0, unsigned(page.CaptureHeight),
                  {pixels.data(), pixels.size()}, info);
    releaseSlotBitmap(app, 4);
    app.tk.releaseDC(window, ui::DcHandle(windowDc));
    app.core.WindowDC[CaptureDcEntry] = 0;
}

} // namespace imaging
