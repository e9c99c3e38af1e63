#include "imaging/Scaling.h"

#include "imaging/Load.h"
#include "imaging/Palettes.h"
#include "imaging/Sampling.h"
#include "imaging/Slots.h"
#include "platform/DibPixels.h"
#include "platform/Gdi.h"
#include "ui/Toolkit.h"

#include <algorithm>
#include <cstdlib>
#include <span>
#include <vector>

namespace imaging {

namespace {

using platform::Handle;

// The window drawing-context entry the drawing routines use for their target window.
constexpr int DrawDcEntry = 1;

Handle obtainWindowDc(App& app) {
    const Handle dc = Handle(app.tk.getDC(app.imaging.Draw.TargetWindow));
    app.core.WindowDC[DrawDcEntry] = std::int32_t(dc);
    return dc;
}

void releaseWindowDc(App& app) {
    app.tk.releaseDC(app.imaging.Draw.TargetWindow, ui::DcHandle(app.core.WindowDC[DrawDcEntry]));
    app.core.WindowDC[DrawDcEntry] = 0;
}

std::span<const std::uint8_t> pixelBuffer(const SlotTables& slots) {
    return {slots.PixelBuf.data(), slots.PixelBuf.size()};
}

int sourceWidth(const App& app) {
    return app.imaging.Slots.Description[0].bmiHeader.biWidth;
}
int sourceHeight(const App& app) {
    return std::abs(app.imaging.Slots.Description[0].bmiHeader.biHeight);
}

bool drawable(const App& app) {
    const DrawGlobals& d = app.imaging.Draw;
    return d.TargetWidth > 0 && d.TargetHeight > 0 && sourceWidth(app) > 0 && sourceHeight(app) > 0;
}

void computeFactors(App& app) {
    DrawGlobals& d = app.imaging.Draw;
    d.ScaleX = scaleFactor(sourceWidth(app), d.TargetWidth);
    d.ScaleY = scaleFactor(sourceHeight(app), d.TargetHeight);
}

// Gives slot s a bitmap and a memory context holding it; whatever the slot held goes first.
void installSlotBitmap(App& app, int s, Handle bitmap, Handle windowDc) {
    releaseSlotBitmap(app, s);
    platform::Gdi& gdi = app.tk.gdi();
    SlotTables& slots = app.imaging.Slots;
    slots.OffscreenBitmap.at(s) = bitmap;
    slots.MemoryDC.at(s) = gdi.createCompatibleDC(windowDc);
    gdi.selectObject(slots.MemoryDC[s], bitmap);
}

// A bitmap holding the picture that `bits` holds as `info` describes it (run-length data
// decoded).
Handle pictureBitmap(App& app, Handle windowDc, const platform::BitmapInfo& info,
                     std::span<const std::uint8_t> bits) {
    return app.tk.gdi().createDIBitmap(windowDc, info.bmiHeader, platform::CBM_INIT, bits, info);
}

void copyLogicalPalette(SlotTables& slots, int to, int from) {
    slots.LogicalPalette.at(to) = slots.LogicalPalette.at(from);
}

// Resolutions, colour counts and compression cleared: the target is a plain bitmap.
void plainTargetHeader(platform::BitmapInfoHeader& h) {
    h.biXPelsPerMeter = 0;
    h.biYPelsPerMeter = 0;
    h.biClrUsed = 0;
    h.biClrImportant = 0;
    h.biCompression = platform::BI_RGB;
    h.biPlanes = 1;
}

void setComputedSize(platform::BitmapInfoHeader& h) {
    h.biSizeImage = std::uint32_t(computedImageSize(h));
}

// Source column of each of the first w target columns, within a source `width` wide.
std::vector<int> sourceColumns(const DrawGlobals& g, int w, int width) {
    std::vector<int> columns(static_cast<std::size_t>(std::max(w, 0)));
    for (int x = 0; x < w; ++x)
        columns[std::size_t(x)] = std::min(sourcePosition(g.ScaleX, x), width - 1);
    return columns;
}

// Column pass: column x of the intermediate bitmap takes the source column the factor selects.
// Only the rows the row pass will read are filled: the same picture, without reading whole
// source columns (a cache miss per pixel on large pictures).
void copyColumns(App& app, Handle intermediate, Handle source, int width) {
    platform::Gdi& gdi = app.tk.gdi();
    platform::Surface* to = gdi.bitmapSurface(intermediate);
    const platform::Surface* from = gdi.bitmapSurface(source);
    if (!to || !from || from->width < 1)
        return;
    const DrawGlobals& g = app.imaging.Draw;
    const std::vector<int> columns = sourceColumns(g, std::min(width, to->width), from->width);
    for (int y = 0; y < g.TargetHeight; ++y) {
        const int row = sourcePosition(g.ScaleY, y);
        if (row >= to->height || row >= from->height)
            break;
        const platform::Pixel* src = from->row(row);
        platform::Pixel* dst = to->row(row);
        for (std::size_t x = 0; x < columns.size(); ++x)
            dst[x] = src[columns[x]];
    }
}

// The column pass straight from the pixel buffer: the rows the row pass reads, as a full-size
// bitmap of the picture would give them.
void sampleColumns(App& app, Handle intermediate, const platform::DibSampler& picture, int width) {
    platform::Surface* to = app.tk.gdi().bitmapSurface(intermediate);
    if (!to)
        return;
    const DrawGlobals& g = app.imaging.Draw;
    const std::vector<int> columns = sourceColumns(g, std::min(width, to->width), sourceWidth(app));
    for (int y = 0; y < g.TargetHeight; ++y) {
        const int row = sourcePosition(g.ScaleY, y);
        if (row >= to->height || row >= sourceHeight(app))
            break;
        picture.sampleRow(row, columns, to->row(row));
    }
}

// Both passes at once, from slot k's bitmap into slot d's: row y of the target takes the
// columns the factor selects from the source row the factor selects, as the intermediate
// bitmap would have passed them on. Rows beyond the source stay as they are.
void scaleDirect(App& app, Handle target, Handle source) {
    platform::Gdi& gdi = app.tk.gdi();
    platform::Surface* to = gdi.bitmapSurface(target);
    const platform::Surface* from = gdi.bitmapSurface(source);
    if (!to || !from || from->width < 1)
        return;
    const DrawGlobals& g = app.imaging.Draw;
    const std::vector<int> columns =
        sourceColumns(g, std::min(int(g.TargetWidth), to->width), from->width);
    const int rows = std::min(int(g.TargetHeight), to->height);
    const int sourceRows = std::min(sourceHeight(app), from->height);
    // Source rows grow with y: a band ends at the first row past the picture.
    platform::forRowBands(rows, columns.size(), [&](int first, int end) {
        for (int y = first; y < end; ++y) {
            const int row = sourcePosition(g.ScaleY, y);
            if (row >= sourceRows)
                return;
            const platform::Pixel* src = from->row(row);
            platform::Pixel* dst = to->row(y);
            for (std::size_t x = 0; x < columns.size(); ++x)
                dst[x] = src[columns[x]];
        }
    });
}

// Both passes at once, straight from the pixel buffer into slot d's bitmap: what scaleDirect
// gives from slot 0's bitmap, without waiting for that bitmap.
void sampleDirect(App& app, Handle target, const platform::DibSampler& picture) {
    platform::Surface* to = app.tk.gdi().bitmapSurface(target);
    if (!to)
        return;
    const DrawGlobals& g = app.imaging.Draw;
    const std::vector<int> columns =
        sourceColumns(g, std::min(int(g.TargetWidth), to->width), sourceWidth(app));
    const int rows = std::min(int(g.TargetHeight), to->height);
    platform::forRowBands(rows, columns.size(), [&](int first, int end) {
        for (int y = first; y < end; ++y) {
            const int row = sourcePosition(g.ScaleY, y);
            if (row >= sourceHeight(app) || !picture.sampleRow(row, columns, to->row(y)))
                return;
        }
    });
}

void clipboardPath(App& app, int k) {
    SlotTables& slots = app.imaging.Slots;
    platform::Gdi& gdi = app.tk.gdi();
    if (const platform::Surface* picture = gdi.bitmapSurface(slots.OffscreenBitmap.at(k))) {
        const ui::Handle copy = app.tk.newBitmap(picture->width, picture->height);
        if (copy) {
            app.tk.surface(copy) = *picture;
            app.tk.copyToClipboard(copy);
            app.tk.deleteBitmap(copy);
        }
    }
    // The picture now belongs to the clipboard.
    releaseSlotBitmap(app, k);
}

void buildViewSource(App& app, int k, Handle windowDc) {
    SlotTables& slots = app.imaging.Slots;
    const platform::BitmapInfo& source = slots.Description[0];
    installSlotBitmap(app, k, pictureBitmap(app, windowDc, source, pixelBuffer(slots)), windowDc);
    if (palettedScreen(app)) {
        copyLogicalPalette(slots, k, 0);
        paletteRefresh(app, k, true);
        selectIntoWindow(app, k, windowDc);
    }
}

// Reads slot d's bitmap back into the pixel buffer in slot d's layout.
void readBack(App& app, int d) {
    SlotTables& slots = app.imaging.Slots;
    BUFFIT(slots, d);
    platform::BitmapInfo& info = slots.Description.at(d);
    app.tk.gdi().getDIBits(slots.MemoryDC.at(d), slots.OffscreenBitmap.at(d), 0,
                           unsigned(std::abs(info.bmiHeader.biHeight)),
                           {slots.PixelBuf.data(), slots.PixelBuf.size()}, info);
}

void viewScale(App& app, bool sampleNew = false) {
    DrawGlobals& g = app.imaging.Draw;
    SlotTables& slots = app.imaging.Slots;
    platform::Gdi& gdi = app.tk.gdi();
    const int k = g.SourceSlot;
    const int d = g.DestSlot;
    const int w = g.TargetWidth;
    const int h = g.TargetHeight;
    const int srcH = sourceHeight(app);
    const bool paletted = palettedScreen(app);
    const Handle windowDc = obtainWindowDc(app);

    const bool twoPasses = g.ScaleX != 1.0f || g.ScaleY != 1.0f;
    // Without palettes to select, the intermediate bitmap only passes pixels on: the rows are
    // then gathered straight into slot d.
    const bool direct = twoPasses && !paletted;
    // A new picture shown reduced may be sampled from the pixel buffer; KEEPVIEWSOURCE makes
    // slot 0's bitmap once it is on screen.
    const platform::DibSampler sampler(slots.Description[0], pixelBuffer(slots));
    const bool sampled =
        sampleNew && k == 0 && d != 0 && g.NewImage == 1 && direct && sampler.usable();
    if (sampled)
        releaseSlotBitmap(app, 0);
    else if (k == 2 || k == 3 || g.NewImage == 1 || slots.OffscreenBitmap.at(k) == 0)
        buildViewSource(app, k, windowDc);
    if (d == 0) {
        clipboardPath(app, k);
        releaseWindowDc(app);
        return;
    }

    platform::BitmapInfoHeader& target = slots.Description[1].bmiHeader;
    plainTargetHeader(target);
    if (twoPasses) {
        target.biHeight = srcH;
        if (app.imaging.Load.ColourReduction == 1)
            target.biBitCount = 8;
        setComputedSize(target);
    }
    if (twoPasses && !direct) {
        installSlotBitmap(app, 1, gdi.createCompatibleBitmap(windowDc, w, srcH), windowDc);
        copyLogicalPalette(slots, 1, 0);
        paletteRefresh(app, 1, true);
        copyColumns(app, slots.OffscreenBitmap[1], slots.OffscreenBitmap[k], w);
    }

    slots.Description.at(d) = slots.Description[1];
    platform::BitmapInfoHeader& dest = slots.Description[d].bmiHeader;
    dest.biHeight = h;
    if (app.imaging.Load.ColourReduction == 1)
        dest.biBitCount = 8;
    setComputedSize(dest);
    // At its own size on a screen without palettes, slot d starts as a copy of slot k: one pass
    // over the picture instead of a black fill and a blit.
    const platform::Surface* source = gdi.bitmapSurface(slots.OffscreenBitmap[k]);
    const bool copied =
        !twoPasses && !paletted && source && source->width == w && source->height == h;
    installSlotBitmap(app, d,
                      copied ? gdi.copyBitmap(slots.OffscreenBitmap[k])
                             : gdi.createCompatibleBitmap(windowDc, w, h),
                      windowDc);
    if (paletted) {
        copyLogicalPalette(slots, d, 0);
        paletteRefresh(app, d, true);
        selectIntoWindow(app, d, windowDc);
        if (app.imaging.Load.ColourReduction == 1)
            selectIntoWindow(app, d, windowDc);
    }

    if (sampled) {
        sampleDirect(app, slots.OffscreenBitmap[d], sampler);
    } else if (direct) {
        scaleDirect(app, slots.OffscreenBitmap[d], slots.OffscreenBitmap[k]);
    } else if (twoPasses) {
        for (int y = 0; y < h; ++y)
            gdi.bitBlt(slots.MemoryDC[d], 0, y, w, 1, slots.MemoryDC[1], 0,
                       sourcePosition(g.ScaleY, y), platform::SRCCOPY);
    } else if (!copied) {
        gdi.bitBlt(slots.MemoryDC[d], 0, 0, w, h, slots.MemoryDC[k], 0, 0, platform::SRCCOPY);
    }
    gdi.bitBlt(windowDc, g.DrawX, g.DrawY, w, h, slots.MemoryDC[d], 0, 0, platform::SRCCOPY);

    if (k == 3 || (k == 0 && paletted))
        readBack(app, d);

    releaseSlotBitmap(app, 1);
    if (k != 0) {
        releaseSlotBitmap(app, k);
        releaseSlotBitmap(app, d);
    }
    releaseWindowDc(app);
}

} // namespace

void releaseSlotBitmap(App& app, int s) {
    SlotTables& slots = app.imaging.Slots;
    platform::Gdi& gdi = app.tk.gdi();
    if (slots.MemoryDC.at(s))
        gdi.deleteDC(slots.MemoryDC[s]);
    if (slots.OffscreenBitmap.at(s))
        gdi.deleteObject(slots.OffscreenBitmap[s]);
    slots.MemoryDC[s] = 0;
    slots.OffscreenBitmap[s] = 0;
}

void KEEPVIEWSOURCE(App& app) {
    if (app.imaging.Slots.OffscreenBitmap[0] != 0)
        return;
    const Handle windowDc = obtainWindowDc(app);
    buildViewSource(app, 0, windowDc);
    releaseWindowDc(app);
}

void prepareTarget(App& app) {
    SlotTables& slots = app.imaging.Slots;
    slots.Description[1] = slots.Description[0];
    slots.LogicalPalette[1] = slots.LogicalPalette[0];
    platform::BitmapInfoHeader& h = slots.Description[1].bmiHeader;
    h.biWidth = app.imaging.Draw.TargetWidth;
    h.biHeight = app.imaging.Draw.TargetHeight;
    if (h.biBitCount < 16)
        h.biBitCount = 16;
}

void THUMBSCALE(App& app) {
    if (!drawable(app))
        return;
    computeFactors(app);
    DrawGlobals& g = app.imaging.Draw;
    SlotTables& slots = app.imaging.Slots;
    platform::Gdi& gdi = app.tk.gdi();
    const int srcH = sourceHeight(app);
    const int w = g.TargetWidth;
    const bool paletted = palettedScreen(app);
    const Handle windowDc = obtainWindowDc(app);

    // The full-size picture lives in the current entry's scratch fields while it is scaled.
    // Uncompressed pictures are sampled straight from the pixel buffer instead: the same pixels
    // at a cost that does not grow with the picture.
    ImageEntry& entry = app.folders.ImageList.at(std::size_t(app.imaging.Load.CurrentEntry));
    const platform::DibSampler sampler(slots.Description[0], pixelBuffer(slots));
    const Handle picture =
        sampler.usable() ? 0
                         : pictureBitmap(app, windowDc, slots.Description[0], pixelBuffer(slots));
    const Handle pictureDc = gdi.createCompatibleDC(windowDc);
    if (picture)
        gdi.selectObject(pictureDc, picture);
    entry.bitmap = std::int32_t(picture);
    entry.memoryDC = std::int32_t(pictureDc);
    if (paletted) {
        paletteRefresh(app, 2, false);
        gdi.selectPalette(pictureDc, slots.Palette[2], true);
        gdi.realizePalette(pictureDc);
    }

    platform::BitmapInfoHeader& target = slots.Description[1].bmiHeader;
    plainTargetHeader(target);
    target.biHeight = srcH;
    installSlotBitmap(app, 1, gdi.createCompatibleBitmap(windowDc, w, srcH), windowDc);
    if (paletted) {
        copyLogicalPalette(slots, 1, 2);
        paletteRefresh(app, 1, true);
    }
    if (sampler.usable())
        sampleColumns(app, slots.OffscreenBitmap[1], sampler, w);
    else
        copyColumns(app, slots.OffscreenBitmap[1], picture, w);

    if (paletted) {
        paletteRefresh(app, 2, true);
        selectIntoWindow(app, 2, windowDc);
    }
    const int pageX = g.DrawX - g.PageX + 6;
    const int pageY = g.DrawY - g.PageY + 6;
    for (int y = 0; y < g.TargetHeight; ++y) {
        const int from = sourcePosition(g.ScaleY, y);
        gdi.bitBlt(slots.MemoryDC[2], pageX, pageY + y, w, 1, slots.MemoryDC[1], 0, from,
                   platform::SRCCOPY);
        if (!paletted)
            gdi.bitBlt(windowDc, g.DrawX, g.DrawY + y, w, 1, slots.MemoryDC[1], 0, from,
                       platform::SRCCOPY);
    }

    releaseSlotBitmap(app, 1);
    gdi.deleteDC(pictureDc);
    if (picture)
        gdi.deleteObject(picture);
    entry.memoryDC = 0;
    entry.bitmap = 0;
    releaseWindowDc(app);
}

void THUMBBLIT(App& app) {
    DrawGlobals& g = app.imaging.Draw;
    SlotTables& slots = app.imaging.Slots;
    platform::Gdi& gdi = app.tk.gdi();
    const Handle windowDc = obtainWindowDc(app);
    const auto& cached = slots.PixelString[1];
    installSlotBitmap(app, 1, pictureBitmap(app, windowDc, slots.Description[1], cached), windowDc);
    if (palettedScreen(app)) {
        copyLogicalPalette(slots, 1, 2);
        paletteRefresh(app, 1, true);
        paletteRefresh(app, 2, true);
    }
    gdi.bitBlt(slots.MemoryDC[2], g.DrawX - g.PageX + 6, g.DrawY - g.PageY + 6, g.TargetWidth,
               g.TargetHeight, slots.MemoryDC[1], 0, 0, platform::SRCCOPY);
    releaseSlotBitmap(app, 1);
    releaseWindowDc(app);
}

void VIEWSCALE(App& app) {
    if (!drawable(app))
        return;
    computeFactors(app);
    viewScale(app);
}

void VIEWREDRAW(App& app) {
    if (!drawable(app))
        return;
    viewScale(app);
}

void THUMBDRAW(App& app) {
    prepareTarget(app);
    THUMBSCALE(app);
}

void VIEWDRAW(App& app) {
    prepareTarget(app);
    VIEWSCALE(app);
}

void VIEWDRAWFIRST(App& app) {
    prepareTarget(app);
    if (!drawable(app))
        return;
    computeFactors(app);
    viewScale(app, true);
}

void LOADVIEW(App& app) {
    LOADBYNAME(app);
    if (app.imaging.Load.LoadFailed == 1)
        return;
    VIEWDRAW(app);
}

} // namespace imaging
