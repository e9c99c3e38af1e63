/*
 * Carries palette data between a slot's logical palette, its entry copy and the platform palette
 * object. PALCREATE has to run before the routines that use the object. takeSystemPalette changes
 * the slot's data alone; paletteRefresh then passes it to the object and, if asked, into the
 * slot's memory context. Apart from palettedScreen, nothing here looks at the screen depth, so
 * callers test it first.
 */
#include "imaging/Palettes.h"

#include "platform/Error.h"
#include "platform/Gdi.h"
#include "ui/Toolkit.h"

#include <algorithm>

namespace imaging {

namespace {

constexpr int Attempts = 10;

[[noreturn]] void paletteFailure(const char* what) {
    throw platform::PlatformError(platform::ErrUnexpected, 0, what);
}

} // namespace

bool palettedScreen(const App& app) {
    return app.core.ScreenDepth == 8;
}

void PALCREATE(App& app, int p) {
    auto& slots = app.imaging.Slots;
    LogPalette& logical = slots.LogicalPalette.at(p);
    logical.palVersion = 0x300;
    logical.palNumEntries = 256;
    platform::Gdi& gdi = app.tk.gdi();
    for (int i = 0; i < Attempts; ++i) {
        if (platform::Handle h = gdi.createPalette(logical)) {
            slots.Palette.at(p) = h;
            return;
        }
    }
    paletteFailure("A palette cannot be created");
}

void PALFILL(App& app, int p) {
    auto& slots = app.imaging.Slots;
    std::copy_n(slots.LogicalPalette.at(p).palPalEntry, 256, slots.PaletteEntryCopy.at(p).begin());
}

void PALSELECT(App& app, int p) {
    auto& slots = app.imaging.Slots;
    platform::Gdi& gdi = app.tk.gdi();
    const platform::Handle dc = slots.MemoryDC.at(p);
    int i = 0;
    // A return of 0 means failure. The count includes the first try, so the tenth failure throws.
    while (gdi.selectPalette(dc, slots.Palette.at(p), true) == 0)
        if (++i == Attempts)
            paletteFailure("A palette cannot be selected");
    for (i = 0;;) {
        const unsigned r = gdi.realizePalette(dc);
        // The normal result is the number of entries remapped, and 0 is a valid one; the error
        // value is accepted in its 16-bit and 32-bit forms.
        if (r != 0xFFFFu && r != 0xFFFFFFFFu)
            return;
        if (++i == Attempts)
            paletteFailure("A palette cannot be realised");
    }
}

void paletteRefresh(App& app, int p, bool select) {
    auto& slots = app.imaging.Slots;
    platform::Gdi& gdi = app.tk.gdi();
    // Makes the next realisation map the palette afresh, as its entries are about to change.
    gdi.unrealizeObject(slots.Palette.at(p));
    PALFILL(app, p);
    gdi.setPaletteEntries(slots.Palette.at(p), 0, 256, slots.PaletteEntryCopy.at(p).data());
    if (select)
        PALSELECT(app, p);
}

// Unlike PALSELECT, this neither retries nor reports a failure.
void selectIntoWindow(App& app, int p, platform::Handle windowDc) {
    platform::Gdi& gdi = app.tk.gdi();
    gdi.selectPalette(windowDc, app.imaging.Slots.Palette.at(p), false);
    gdi.realizePalette(windowDc);
}

void takeSystemPalette(App& app, platform::Handle dc, int p) {
    auto& slots = app.imaging.Slots;
    platform::Gdi& gdi = app.tk.gdi();
    // Keeps the count within the 256 entries of the table.
    const int size = std::clamp(gdi.getDeviceCaps(dc, platform::SIZEPALETTE), 0, 256);
    gdi.getSystemPaletteEntries(dc, 0, unsigned(size), slots.SystemColourTable.data());
    LogPalette& logical = slots.LogicalPalette.at(p);
    platform::BitmapInfo& info = slots.Description.at(p);
    for (int i = 0; i < 256; ++i) {
        const PaletteEntry& e = slots.SystemColourTable[i];
        logical.palPalEntry[i] = e;
        // Colour tables store blue first, palette entries red first.
        info.bmiColors[i] = {e.peBlue, e.peGreen, e.peRed, e.peFlags};
    }
}

} // namespace imaging
