/*
 * Brings the program from an empty App to the point where the main loop can run. STARTUP sets the
 * order, and each step leaves in the App what later ones read: the hooks, the forms, the folder
 * window, the screen values, the palettes, the bitmap table and the file paths. Only then is the
 * saved folder list loaded, and either the remembered folder is shown or a search is started.
 * SHOWSTART makes that last choice again for a caller whose own path could not be shown.
 */
#include "core/Startup.h"

#include "core/App.h"
#include "core/ErrorHandler.h"
#include "core/Forms.h"
#include "core/Wiring.h"
#include "fileops/Forms.h"
#include "folders/FolderListFile.h"
#include "folders/FolderScan.h"
#include "folders/FolderWindow.h"
#include "folders/WorkFiles.h"
#include "imaging/Palettes.h"
#include "imaging/PluginNotice.h"
#include "info/CommentStore.h"
#include "info/Forms.h"
#include "platform/Files.h"
#include "platform/Gdi.h"
#include "thumbs/Forms.h"
#include "ui/Toolkit.h"
#include "viewer/Forms.h"

#include <array>
#include <string_view>

namespace {

// One row of the resource table: the slot in the App's Bitmap array and the resource that fills
// it. The slots are not contiguous (28 is followed by 32), so the index is stored and not derived
// from the position.
struct BitmapResource {
    int index;
    std::string_view name;
};

// Bitmap table entries loaded from the program's resources; 48 comes from "plugin1.bmp".
constexpr std::array<BitmapResource, 47> kBitmapResources{{
    {0, "PAGE100"},   {1, "PAGE101"},  {2, "PAGE102"},   {3, "PAGE103"},  {4, "PAGE110"},
    {5, "PAGE111"},   {6, "PAGE112"},  {7, "PAGE113"},   {8, "HOZON1"},   {9, "PRNT1"},
    {10, "COPY2"},    {11, "KAKU2"},   {12, "SHUKU2"},   {13, "EDGEE"},   {14, "EDGEAY2"},
    {15, "EDGEAY1"},  {16, "HIRAKU1"}, {17, "HIRAKUEX"}, {18, "EDGEF"},   {19, "KAKOU1"},
    {20, "COPY2EX"},  {21, "COPY21"},  {22, "DEL"},      {23, "DELTAN"},  {24, "COPY1"},
    {25, "GALL"},     {26, "INFOG"},   {27, "F3TIT"},    {28, "F3SEP"},   {32, "ICHIRANG"},
    {33, "ICHIRANI"}, {34, "CLICK"},   {35, "CLICKPSH"}, {36, "GALLTAN"}, {37, "MDOSU"},
    {38, "MDOSUTAN"}, {39, "GMAE"},    {40, "GUSIRO"},   {41, "GMAETAN"}, {42, "GUSITAN"},
    {43, "HIRATAN"},  {44, "HOZOTAN"}, {45, "PRNTTAN"},  {46, "KAKUTAN"}, {47, "SHUKTAN"},
    {49, "VADODO1"},  {50, "VADODO2"},
}};

// Column boundaries of the information list's title bar.
constexpr std::array<int, 7> kTitleSeparators{122, 230, 274, 352, 402, 454, 592};

ui::Handle folderWindow(App& app) {
    return app.core.WindowHandle[WinFolder];
}

// The device context stays open in WindowDC after this returns, because paletteScreen still reads
// it; STARTUP releases it and sets the field to 0 afterwards.
void takeScreenDepth(App& app) {
    CoreState& c = app.core;
    ui::Toolkit& tk = app.tk;
    const ui::DcHandle dc = tk.getDC(folderWindow(app));
    c.WindowDC[WinFolder] = dc;
    c.ScreenDepth = tk.gdi().getDeviceCaps(dc, platform::BITSPIXEL);
    c.PaletteSize = tk.gdi().getDeviceCaps(dc, platform::SIZEPALETTE);
}

} // namespace

void SCREENVALUES(App& app) {
    CoreState& c = app.core;
    ui::Toolkit& tk = app.tk;
    c.ScreenWidth = tk.screenWidth();
    c.ScreenHeight = tk.screenHeight();
    c.FrameWidth = tk.frameWidth();
    c.FrameHeight = tk.frameHeight();
    c.CaptionHeight = tk.captionHeight();
    c.MenuHeight = tk.menuHeight();
    // The largest client area that fits the screen once frames and a margin are taken off: a width
    // of 1920 with frames of 4 gives 1920 - 8 - 20 = 1892.
    c.MaxClientWidth = c.ScreenWidth - 2 * c.FrameWidth - 20;
    // With a height of 1080, frames of 4 and a caption and menu of 20 each, this gives 1080 - 8 -
    // 20 - 20 - 30 - 20 = 982.
    c.MaxClientHeight =
        c.ScreenHeight - 2 * c.FrameHeight - c.CaptionHeight - c.MenuHeight - 30 - 20;
}

// Reads PlatformId, and must run before paletteScreen, which replaces InfoBackColour on an 8-bit
// screen.
void INITIALCOLOURS(App& app) {
    CoreState& c = app.core;
    c.BackColour = 0xD87965;
    c.InfoBackColour = 0xF0F0F0;
    c.ImageBackColour = 0xC08000;
    if (c.PlatformId == 2)
        c.ImageBackColour = 0xFF0000;
}

namespace {

// 256-colour screens: every slot starts from the system palette.
void paletteScreen(App& app) {
    if (app.core.ScreenDepth != 8)
        return;
    app.core.InfoBackColour = 0xFFFFFF;
    // Slots 0 to 6 are all filled from the folder window's context before PALCREATE runs on any of
    // them.
    for (int slot = 0; slot <= 6; ++slot)
        imaging::takeSystemPalette(app, app.core.WindowDC[WinFolder], slot);
    for (int slot = 0; slot <= 6; ++slot)
        imaging::PALCREATE(app, slot);
}

// Draws the separators into bitmap 27 itself and not into a window, so whatever draws that bitmap
// later gets them too. Bitmaps 27 and 28 must already be loaded.
void prepareTitleBar(App& app) {
    const ui::Handle title = app.core.Bitmap[27];
    for (int x : kTitleSeparators)
        app.tk.drawBitmap(title, app.core.Bitmap[28], x, 0);
}

void decorateFolderWindow(App& app) {
    ui::Toolkit& tk = app.tk;
    const ui::Handle w = folderWindow(app);
    // The bar gets the height the window keeps from now on (FOLDERCOMBO, command 5) before it is
    // drawn, so that the drawing is whole: the template's height is less with these metrics.
    const CoreState& c = app.core;
    // Only the height changes; the width is read back and kept. Frames of 4 with a caption and
    // menu of 20 each give 8 + 20 + 20 + 26 = 74.
    tk.setOuterSize(w, tk.outerRect(w).w, 2 * c.FrameHeight + c.CaptionHeight + c.MenuHeight + 26);
    tk.drawBitmap(w, app.core.Bitmap[16], 4, 5);
    tk.drawBitmap(w, app.core.Bitmap[15], 0, 0);
    tk.drawBitmap(w, app.core.Bitmap[13], 28, 2);
    tk.setFont(w, {"ＭＳ Ｐゴシック", 15, false});
    tk.drawText(w, 32, 6, "画像アドレス", 0x000000);
    const ui::Handle combo = tk.control(w, "COMBO1");
    tk.setFontSize(combo, 17);
    tk.move(combo, 112, 0);
    app.core.ComboHandle[1] = combo;
}

} // namespace

void NOTICEWINDOW(App& app) {
    ui::Toolkit& tk = app.tk;
    const ui::Handle n = tk.createWindow("FORM4");
    app.core.WindowHandle[WinNotice] = n;
    tk.setBackColour(n, 0xE0FFFF);
    tk.clear(n);
    // The window is shown with an empty client area, so it exists without covering anything;
    // SHARPVIEW enlarges it when needed and shrinks it to this size again.
    tk.setClientSize(n, 0, 0);
    tk.show(n);
    const ui::Handle edit = tk.control(n, "EDIT10");
    app.core.EditHandle[10] = edit;
    tk.setFontSize(n, 13);
    tk.setFontSize(edit, 14);
    tk.setFontName(n, "ＭＳ Ｐゴシック");
    tk.hide(edit);
}

namespace {

// The saved folder list into the folder window; false when there is none to load.
bool loadFolderList(App& app) {
    // FOLDERLOAD is tried only when the file exists; a missing file and a failed load both count
    // as no list, and STARTUP then searches unless a path was given.
    if (!platform::fileExists(app.folders.Work.folderList) || !FOLDERLOAD(app))
        return false;
    FOLDERCOMBO(app);
    return true;
}

} // namespace

void LOADBITMAPS(App& app) {
    for (const BitmapResource& r : kBitmapResources)
        app.core.Bitmap[r.index] = app.tk.loadResourceBitmap(r.name);
    // The corner bitmaps are named by number, DEGS0 to DEGS3, and have a table of their own.
    for (int i = 0; i < 4; ++i)
        app.core.CornerBitmap[i] = app.tk.loadResourceBitmap("DEGS" + std::to_string(i));
}

void SHOWREMEMBERED(App& app) {
    const ui::Handle thumbs = app.core.WindowHandle[WinThumbs];
    // A nonzero handle is not enough, since its window may be gone; only a living thumbnail window
    // stops the folder from being shown again.
    if (thumbs != 0 && app.tk.exists(thumbs))
        return;
    if (app.folders.FolderCount != 0 && app.folders.ShowFolder)
        app.folders.ShowFolder();
}

void SHOWSTART(App& app) {
    // Tests the count and not whether a file was loaded: by now the list may have come from
    // elsewhere than the saved file.
    if (app.folders.FolderCount == 0)
        SEARCHALL(app);
    else
        SHOWREMEMBERED(app);
}

void STARTUP(App& app, const FileLocations& places, bool pathGiven) {
    connectErrorHandler(app);
    // The hooks are set before any step can call one; SHOWREMEMBERED does nothing while ShowFolder
    // is empty.
    CONNECTPARTS(app);
    // The forms are registered first because createWindow asks for them by name, MAINFORM here and
    // FORM4 in NOTICEWINDOW.
    registerCoreForms(app.tk);
    registerThumbForms(app.tk);
    registerViewerForms(app.tk);
    registerInfoForms(app.tk);
    registerNoticeForms(app.tk);
    registerFileOpsForms(app.tk);
    app.core.WindowHandle[WinFolder] = app.tk.createWindow("MAINFORM");
    SCREENVALUES(app);
    takeScreenDepth(app);
    INITIALCOLOURS(app);
    paletteScreen(app);
    app.tk.releaseDC(folderWindow(app), app.core.WindowDC[WinFolder]);
    app.core.WindowDC[WinFolder] = 0;
    // Must precede the next two steps, which draw from the bitmap table.
    LOADBITMAPS(app);
    prepareTitleBar(app);
    decorateFolderWindow(app);
    initFolderPaths(app.folders, places, homeFolderFromEnvironment());
    app.info.comments.folder = places.dataFolder;
    // Slot 48 is loaded here and not in LOADBITMAPS because its file path belongs to the work
    // paths handled by initFolderPaths.
    app.core.Bitmap[48] = app.tk.loadBitmapFile(app.folders.Work.pluginBitmap);
    NOTICEWINDOW(app);
    PLUGCHECK(app);
    app.tk.show(folderWindow(app));
    COMMENTCHECK(app);
    const bool loaded = loadFolderList(app);
    if (pathGiven)
        return; // the caller shows it
    if (loaded)
        SHOWREMEMBERED(app);
    else
        SEARCHALL(app);
}

void STARTUP(App& app, const std::string& programFolder) {
    STARTUP(app, FileLocations::allIn(programFolder));
}
