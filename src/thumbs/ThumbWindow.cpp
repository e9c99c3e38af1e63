/*
 * Builds the thumbnail window and takes a folder from scan to first page. SHOWFOLDER makes the
 * window if needed, scans and sorts the list, then hands over to INFOPAGE or SHOWPAGE according to
 * ViewMode; an empty list ends in EMPTYFOLDER, which closes the window. The page commands change
 * PageNumber and redraw through SHOWCURRENTPAGE without a new scan or layout, so they rely on the
 * PageCount already worked out. Window, control and DC handles live in the core's tables, looked
 * up by number.
 */
#include "thumbs/ThumbWindow.h"

#include "core/App.h"
#include "folders/FolderScan.h"
#include "imaging/Palettes.h"
#include "platform/Gdi.h"
#include "thumbs/Bitmaps.h"
#include "thumbs/InfoPage.h"
#include "thumbs/ThumbLayout.h"
#include "thumbs/ThumbPage.h"
#include "thumbs/Toolbar.h"
#include "thumbs/ViewCommands.h"
#include "ui/Toolkit.h"

#include <string>

namespace thumbs {

ui::Handle thumbWindow(App& app) {
    return app.core.WindowHandle[WinThumbs];
}

// A handle in the table may outlast the window it named, so the toolkit is asked as well.
bool thumbWindowExists(App& app) {
    const ui::Handle h = thumbWindow(app);
    return h != 0 && app.tk.exists(h);
}

ui::Handle editBox(App& app, int number) {
    return app.core.EditHandle[number];
}

ui::Handle pictureBox(App& app, int number) {
    return app.core.PictureHandle[number];
}

// The old DC goes back before the new one is taken, so the window holds one at most; a stored 0
// means there is none to release.
void renewWindowDc(App& app) {
    const ui::Handle window = thumbWindow(app);
    std::int32_t& dc = app.core.WindowDC[WinThumbs];
    if (dc != 0)
        app.tk.releaseDC(window, ui::DcHandle(dc));
    dc = std::int32_t(app.tk.getDC(window));
}

ui::ColorRef pageColour(App& app) {
    return app.thumbs.ViewMode == 1 ? app.core.InfoBackColour : app.core.BackColour;
}

// Does nothing once the window or EDIT4 is gone, so a loop may call it after an action that closed
// the window.
void statusReset(App& app) {
    const ui::Handle status = editBox(app, 4);
    if (!thumbWindowExists(app) || status == 0 || !app.tk.exists(status))
        return;
    if (!app.tk.text(status).starts_with("Lumicade"))
        app.tk.setText(status, "Lumicade10");
}

} // namespace thumbs

namespace {

void attachControls(App& app, ui::Handle window) {
    CoreState& c = app.core;
    for (int n : {1, 2, 3, 4, 7})
        c.EditHandle[n] = app.tk.control(window, "EDIT" + std::to_string(n));
    for (int n : {1, 8, 10, 11})
        c.PictureHandle[n] = app.tk.control(window, "PICTURE" + std::to_string(n));
}

// Pens of an earlier call are deleted first, or their handles would be lost on overwriting. The
// colours stand in the order of ThumbState::Pen, which indexes the array.
void makePens(App& app) {
    RELEASETHUMBPENS(app);
    platform::Gdi& gdi = app.tk.gdi();
    const ui::ColorRef colours[5] = {app.core.BackColour, 0xFFFFFF, 0xC0C0C0, 0x000000, 0x808080};
    for (int i = 0; i < 5; ++i)
        app.thumbs.Pens[i] = gdi.createPen(platform::PS_SOLID, 1, colours[i]);
}

// The system palette becomes the logical palette of slots 0 to 5.
void takeSystemPalette(App& app, platform::Handle dc) {
    platform::Gdi& gdi = app.tk.gdi();
    const int size = gdi.getDeviceCaps(dc, platform::SIZEPALETTE);
    platform::PaletteEntry entries[256] = {};
    // With a size of 0 or less nothing is read and the slots keep their entries; the cap of 256
    // keeps the read inside the array.
    const unsigned read =
        size > 0 ? gdi.getSystemPaletteEntries(dc, 0, unsigned(std::min(size, 256)), entries) : 0;
    for (int slot = 0; slot <= 5; ++slot)
        for (unsigned i = 0; i < read; ++i)
            app.imaging.Slots.LogicalPalette[slot].palPalEntry[i] = entries[i];
    imaging::PALCREATE(app, 0);
    imaging::PALCREATE(app, 1);
}

void setFonts(App& app, ui::Handle window) {
    ui::Toolkit& tk = app.tk;
    using thumbs::editBox;
    using thumbs::pictureBox;
    tk.setFont(window, {"MS UI Gothic", 15, false});
    tk.setBackColour(window, app.core.BackColour);
    tk.clear(window);
    for (int n : {1, 2, 3, 4})
        tk.setFontSize(editBox(app, n), 17);
    tk.setFontName(editBox(app, 4), "System");
    tk.setFont(editBox(app, 7), {"MS UI Gothic", 15, false});
    tk.setFont(pictureBox(app, 1), {"ＭＳ Ｐゴシック", 15, false});
    tk.setBackColour(pictureBox(app, 11), 0xD87965);
    tk.clear(pictureBox(app, 11));
    tk.setFont(pictureBox(app, 8), {"ＭＳ Ｐゴシック", 13, false});
    tk.setBackColour(pictureBox(app, 8), 0xE0FFFF);
    tk.clear(pictureBox(app, 8));
    tk.setOuterSize(editBox(app, 1), 32, 27);
    tk.setOuterSize(editBox(app, 2), 48, 27);
    tk.setOuterSize(editBox(app, 3), 48, 27);
    tk.setOuterSize(editBox(app, 4), 1000, 27);
}

} // namespace

void RELEASETHUMBPENS(App& app) {
    for (std::uint32_t& pen : app.thumbs.Pens) {
        if (pen != 0)
            app.tk.gdi().deleteObject(pen);
        pen = 0;
    }
}

void THUMBWINDOW(App& app) {
    if (thumbs::thumbWindowExists(app))
        return;
    ui::Toolkit& tk = app.tk;
    const ui::Handle window = tk.createWindow("FORM3");
    // The order of the steps from here matters: setFonts and the tool bar reach the controls
    // through the tables attachControls fills, the palette needs the stored DC, and the tool bar
    // reads a menu check mark, so the menu is attached before it.
    app.core.WindowHandle[WinThumbs] = window;
    attachControls(app, window);
    app.core.WindowDC[WinThumbs] = std::int32_t(tk.getDC(window));
    makePens(app);
    takeSystemPalette(app, platform::Handle(app.core.WindowDC[WinThumbs]));
    setFonts(app, window);
    tk.attachMenu(window, "MENU1");
    thumbs::takeProportionSetting(app);
    FORM3TOOLBAR(app);
}

void SHOWFOLDER(App& app) {
    THUMBWINDOW(app);
    PLUGCHECK(app);
    SCANFILES(app);
    app.thumbs.CurrentIndex = 0;
    app.thumbs.KeyIndex = 0;
    app.thumbs.KeyShown = false;
    if (app.folders.ImageCount == 0) {
        EMPTYFOLDER(app, "画像");
        return;
    }
    SORTLIST(app);
    app.thumbs.WindowCentred = 0;
    if (app.thumbs.ViewMode == 1)
        INFOPAGE(app);
    else
        SHOWPAGE(app);
}

void SHOWPAGE(App& app) {
    ThumbState& t = app.thumbs;
    ui::Toolkit& tk = app.tk;
    if (app.folders.ImageCount == 0) {
        EMPTYFOLDER(app, "画像");
        return;
    }
    const ui::Handle window = thumbs::thumbWindow(app);
    // Cleared so that CENTREWINDOW places the window anew, after THUMBWINDOWSIZE has given it its
    // size.
    t.WindowCentred = 0;
    tk.setFontBold(window, false);
    LAYOUT(app);
    thumbs::drawTableBitmap(app, thumbs::pictureBox(app, 1), thumbs::BmpGall, 320, 5);
    tk.setMenuEnabled(window, "f3m37", true);
    // PageCount comes from the LAYOUT call above; with a single page both menu items are disabled.
    const bool several = t.PageCount != 1;
    tk.setMenuEnabled(window, "f3m34", several);
    tk.setPopupEnabled("MENU4", "m4sel1", several);
    PICKTEXTCOLOUR(app);
    THUMBWINDOWSIZE(app);
    CENTREWINDOW(app);
    THUMBPAGE(app);
}

void SHOWCURRENTPAGE(App& app) {
    if (app.thumbs.ViewMode == 0)
        THUMBPAGE(app);
    else
        INFOROWS(app);
}

void PAGEFIRST(App& app) {
    app.thumbs.PageNumber = 1;
    SHOWCURRENTPAGE(app);
}

void PAGEPREVIOUS(App& app) {
    if (app.thumbs.PageNumber <= 1)
        return;
    app.thumbs.PageNumber -= 1;
    SHOWCURRENTPAGE(app);
}

void PAGENEXT(App& app) {
    if (app.thumbs.PageNumber >= app.thumbs.PageCount)
        return;
    app.thumbs.PageNumber += 1;
    SHOWCURRENTPAGE(app);
}

void PAGELAST(App& app) {
    app.thumbs.PageNumber = app.thumbs.PageCount;
    SHOWCURRENTPAGE(app);
}

void EMPTYFOLDER(App& app, std::string_view noun) {
    app.tk.messageBox(0, "このフォルダには表示する" + std::string(noun) + "がありません。",
                      app.folders.CurrentFolder, ui::Buttons::Ok, ui::Icon::None);
    // The pens go before the hook closes the window. RELEASETHUMBPENS zeroes each one, so another
    // release on closing deletes nothing twice.
    RELEASETHUMBPENS(app);
    app.core.Hooks.CloseThumbs(app);
}
