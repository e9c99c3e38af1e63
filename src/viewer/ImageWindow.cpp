/*
 * Loads the current entry's picture, fits the image window round it, draws it and keeps toolbar,
 * menu and panning in step with it. The show functions end in showEntry, which loads into slot 0,
 * makes sure of the window and calls REDISPLAY; that scales slot 0 into slot 5, from which
 * REPAINTIMAGE copies the visible part. ShownWidth and ShownHeight must be set before REDISPLAY,
 * and FITWINDOW must have filled RepaintState before a pan or repaint. When a load fails, the
 * previous picture stays on screen and its state is put back.
 */
#include "viewer/ImageWindow.h"

#include "core/App.h"
#include "folders/Recovery.h"
#include "imaging/BmpFile.h"
#include "imaging/Load.h"
#include "imaging/LoadAhead.h"
#include "imaging/Scaling.h"
#include "platform/Files.h"
#include "platform/Gdi.h"
#include "platform/Memory.h"
#include "ui/Toolkit.h"
#include "viewer/Bitmaps.h"
#include "viewer/Forms.h"
#include "viewer/Keys.h"

#include <algorithm>
#include <cstdlib>
#include <string>

namespace {

constexpr int kStripHeight = 30; // the top of the client area belongs to the toolbar strip
constexpr int kMinWindowWidth = 540;
constexpr const char* kTitlePrefix = "個別画像ウィンドウ - ";

ui::Handle imageWindow(const App& app) {
    return app.core.WindowHandle[WinImage];
}

// Cuts at the first zero byte; without one, find gives npos and the whole string is returned.
std::string upToZero(const std::string& s) {
    return s.substr(0, s.find('\0'));
}

// Slot 0's size, depth, resolution and palette, as the current entry keeps them for REDISPLAY.
void keepSlot0(App& app) {
    const platform::BitmapInfoHeader& h = app.imaging.Slots.Description[0].bmiHeader;
    ImageEntry& e = app.viewer.CurrentEntry;
    e.width = h.biWidth;
    e.height = h.biHeight;
    e.bitCount = std::int16_t(h.biBitCount);
    e.xPelsPerMeter = h.biXPelsPerMeter;
    e.yPelsPerMeter = h.biYPelsPerMeter;
    app.viewer.CurrentPalette = app.imaging.Slots.LogicalPalette[0];
}

// The counterpart of keepSlot0: the same fields go back into slot 0, and the rest of the header is
// left as it is. A field added to one must be added to the other.
void restoreSlot0(App& app) {
    platform::BitmapInfoHeader& h = app.imaging.Slots.Description[0].bmiHeader;
    const ImageEntry& e = app.viewer.CurrentEntry;
    h.biWidth = e.width;
    h.biHeight = e.height;
    h.biBitCount = std::uint16_t(e.bitCount);
    h.biXPelsPerMeter = e.xPelsPerMeter;
    h.biYPelsPerMeter = e.yPelsPerMeter;
    app.imaging.Slots.LogicalPalette[0] = app.viewer.CurrentPalette;
}

// Draws the parts of the strip that do not depend on the window's state. TOOLSTATE fills the gaps
// between them, for instance at x 28, 80 and 104, so the positions in both functions have to fit
// together.
void drawFixedToolbar(App& app, ui::Handle strip) {
    using namespace viewer;
    drawTableBitmap(app, strip, BmpHiraku1, 4, 5);
    drawTableBitmap(app, strip, BmpEdgeAy2, 0, 0);
    drawTableBitmap(app, strip, BmpPrnt1, 52, 5);
    drawTableBitmap(app, strip, BmpKakou1, 132, 5);
    drawTableBitmap(app, strip, BmpKaku2, 208, 5);
    drawTableBitmap(app, strip, BmpShuku2, 232, 5);
    app.tk.setFontName(strip, "ＭＳ Ｐゴシック");
    app.tk.setFontSize(strip, 15);
    app.tk.drawText(strip, 284, 6, "幅", 0x000000);
    app.tk.drawText(strip, 351, 6, "高さ", 0x000000);
    for (int x : {76, 128, 204, 280})
        drawTableBitmap(app, strip, BmpEdgeE, x, 2);
    drawTableBitmap(app, strip, BmpEdgeF, 0, 28);
}

void createImageWindow(App& app) {
    ui::Toolkit& tk = app.tk;
    if (!tk.hasForm("FORM5"))
        registerViewerForms(tk);
    const ui::Handle w = tk.createWindow("FORM5");
    app.core.WindowHandle[WinImage] = w;
    tk.setBackColour(w, app.core.ImageBackColour);
    tk.clear(w);

    // EDIT5 goes to x 300 and EDIT6 to x 380. The same number is the index into EditHandle, by
    // which sizeBoxes finds width and height.
    int edit = 5;
    for (int x : {300, 380}) {
        const ui::Handle box = tk.control(w, "EDIT" + std::to_string(edit));
        tk.setFontSize(box, 17);
        tk.move(box, x, -1);
        tk.setOuterSize(box, 48, 27);
        app.core.EditHandle[edit++] = box;
    }

    const ui::Handle strip = tk.control(w, "PICTURE2");
    app.core.PictureHandle[2] = strip;
    tk.setBackColour(strip, kToolbarFace);
    tk.clear(strip);
    drawFixedToolbar(app, strip);

    const ui::Handle tip = tk.control(w, "PICTURE9");
    app.core.PictureHandle[9] = tip;
    tk.setFontName(tip, "ＭＳ Ｐゴシック");
    tk.setFontSize(tip, 13);
    tk.setBackColour(tip, 0xE0FFFF);
    tk.hide(tip);

    if (!tk.hasMenu(w))
        tk.attachMenu(w, "MENU2");
    // Shown only now, with the strip drawn, the boxes placed and the tip box hidden.
    tk.show(w);
    // Without a pending deletion mark the next SHOWIMAGE moves by its full NavigationStep.
    app.viewer.DeletedFlag = 0;
}

// What a show that fails must put back: the window keeps its previous picture and state.
struct ShownState {
    std::int16_t fileOps;
    std::int16_t zoomed;
    platform::BitmapInfo description;
    platform::LogPalette palette;
};

ShownState keepShown(const App& app) {
    const ViewerState& v = app.viewer;
    return {v.FileOpsEnabled, v.Zoomed, app.imaging.Slots.Description[0],
            app.imaging.Slots.LogicalPalette[0]};
}

// Undoes what was changed before the load turned out to fail. The entry comes from ShownEntry, not
// from the snapshot, because callers have already overwritten CurrentEntry when keepShown runs.
// CurrentIndex is left to the callers: SCREENSTEP puts it back, while SHOWIMAGE keeps the new one,
// so that the next step moves on past the unreadable file.
void restoreShown(App& app, const ShownState& s) {
    ViewerState& v = app.viewer;
    v.CurrentEntry = v.ShownEntry;
    v.NavigationEnabled = v.ShownNavigation; // an open by name cleared it for its own file
    v.CurrentPalette = s.palette;
    v.FileOpsEnabled = s.fileOps;
    v.Zoomed = s.zoomed;
    app.imaging.Slots.Description[0] = s.description;
    app.imaging.Slots.LogicalPalette[0] = s.palette;
    app.imaging.Draw.NewImage = 0; // slot 0's bitmap still holds the previous picture
}

// The next picture of the list is decoded while this one is looked at, within a share of the
// memory available, so that a step to it shows at once.
void decodeNextAhead(App& app) {
    const ViewerState& v = app.viewer;
    const FolderState& f = app.folders;
    if (v.NavigationEnabled != -1 || f.ImageCount < 2 || v.CurrentIndex < 0 ||
        v.CurrentIndex >= f.ImageCount)
        return;
    // After the last picture comes the first, as in SHOWIMAGE: with 3 pictures, index 2 is
    // followed by 0.
    const int next = v.CurrentIndex + 1 > f.ImageCount - 1 ? 0 : v.CurrentIndex + 1;
    const ImageEntry& e = f.ImageList[std::size_t(next)];
    const std::string path = upToZero(e.folder) + upToZero(e.fileName);
    // Nothing to do when this very file is already the one decoded ahead, or when LoadAhead does
    // not take it.
    if (path == app.imaging.Loader.Ahead->path() || !imaging::LoadAhead::takes(path))
        return;
    // The ceiling is 256 MiB. With 1 GiB available the limit is an eighth, 128 MiB; from 2 GiB
    // upwards the ceiling applies.
    constexpr std::uint64_t Ceiling = std::uint64_t(256) << 20;
    const std::uint64_t limit = std::min(platform::availableMemory() / 8, Ceiling);
    imaging::DECODEAHEAD(app.imaging, path, std::size_t(limit));
}

// SHOWCURRENT from step 2, without the message. The window is created only once there is a
// picture for it. A picture too large for the work area is fitted unless its own size is asked.
bool showEntry(App& app, bool fit = true) {
    ViewerState& v = app.viewer;
    // Must come before the two resets below, or a failed load would restore the reset values
    // instead of those of the picture on screen.
    const ShownState previous = keepShown(app);
    v.FileOpsEnabled = -1;
    v.Zoomed = 0;
    const std::string path = upToZero(v.CurrentEntry.folder) + upToZero(v.CurrentEntry.fileName);

    imaging::LoadGlobals& load = app.imaging.Load;
    // Makes REDISPLAY treat slot 0 as freshly loaded; restoreShown takes it back to 0 on failure.
    app.imaging.Draw.NewImage = 1;
    load.SourceFileName = path;
    load.LoadPurpose = 1;
    // Taken before the read: a file replaced while it is read counts as changed.
    const platform::FileStamp stamp = platform::fileStamp(path);
    imaging::LOADBYNAME(app);
    // Failure is reported by this flag. The window has not been touched yet, so restoring the
    // state is enough to keep the old picture.
    if (load.LoadFailed == 1) {
        restoreShown(app, previous);
        return false;
    }

    OPENIMAGEWINDOW(app);
    keepSlot0(app);
    v.FullPath = path;
    v.FullPathStamp = stamp;
    app.tk.setText(imageWindow(app), kTitlePrefix + path);
    const platform::BitmapInfoHeader& h = app.imaging.Slots.Description[0].bmiHeader;
    // The height's sign in a bitmap header gives only the row order, so the shown height is its
    // absolute value.
    v.ShownWidth = std::int16_t(h.biWidth);
    v.ShownHeight = std::int16_t(std::abs(h.biHeight));
    // Has to precede REDISPLAY, which takes the window size and the scaling target from ShownWidth
    // and ShownHeight.
    if (fit)
        fitLargePicture(app);
    v.PanX = v.PanY = 0;
    REDISPLAY(app);
    // Recorded only after a successful show, because restoreShown falls back on these two when a
    // later load fails.
    v.ShownEntry = v.CurrentEntry;
    v.ShownNavigation = v.NavigationEnabled;
    decodeNextAhead(app);
    return true;
}

void showEntryOrSay(App& app, bool fit = true) {
    // Noted before the first try, since a failed showEntry puts ShownEntry back into CurrentEntry.
    const std::string folder = upToZero(app.viewer.CurrentEntry.folder);
    while (!showEntry(app, fit)) {
        // A folder gone since it was shown is asked for again, not reported as a bad file.
        if (folder.empty() || platform::folderExists(folder)) {
            // Before the first picture there is no window yet, and the box then gets 0 as its
            // owner.
            app.tk.messageBox(imageWindowExists(app) ? imageWindow(app) : 0,
                              "処理対象となる画像形式ではありません。", "画像形式の不一致");
            return;
        }
        if (!folderReady(app, folder))
            return;
    }
}

// On 8-bit screens the window shows bitmap 65, made from the scaled picture's work file.
void showThroughWorkFile(App& app) {
    const std::string& work = app.folders.Work.workOut;
    ui::Handle& picture = app.core.Bitmap[viewer::BmpImagePicture];
    if (picture != 0)
        app.tk.deleteBitmap(picture);
    // Zeroed at once: the write below may be given up, and the next display would otherwise delete
    // the same handle again.
    picture = 0;
    if (!ownFileStep(
            app, [&] { imaging::BMPWRITE(app.imaging, work, 5, platform::Durability::Deferred); }))
        return; // given up: the window keeps its background until the next display
    picture = app.tk.loadBitmapFile(work);
    viewer::drawTableBitmap(app, imageWindow(app), viewer::BmpImagePicture, app.viewer.X0,
                            app.viewer.Y0);
}

void sizeBoxes(App& app) {
    app.tk.setText(app.core.EditHandle[5], std::to_string(app.viewer.ShownWidth));
    app.tk.setText(app.core.EditHandle[6], std::to_string(app.viewer.ShownHeight));
}

void restoreIfMinimised(App& app, ui::Handle w) {
    if (app.tk.isMinimised(w)) {
        app.tk.restore(w);
        app.tk.raise(w);
    }
}

// The window, never larger than the work area, is moved into it where it grew out of it: its
// title bar (the close box) and every edge stay where the user can reach them.
void keepInWorkArea(App& app, ui::Handle w) {
    const ui::Rect r = app.tk.outerRect(w);
    const ui::Rect area = app.tk.workArea();
    // Moves a span of the given size into start .. start + length. A window 800 wide at x 1300 in
    // an area of 0 .. 1920 goes to 1120. The inner max keeps the upper bound from falling below
    // start, which std::clamp requires; a span that is too long then begins at start.
    const auto inside = [](int at, int size, int start, int length) {
        return std::clamp(at, start, std::max(start, start + length - size));
    };
    const int x = inside(r.x, r.w, area.x, area.w), y = inside(r.y, r.h, area.y, area.h);
    if (x != r.x || y != r.y)
        app.tk.move(w, x, y);
}

} // namespace

// A stored handle can outlive its window, so a non-zero value alone does not count.
bool imageWindowExists(const App& app) {
    const ui::Handle w = imageWindow(app);
    return w != 0 && app.tk.exists(w);
}

void OPENIMAGEWINDOW(App& app) {
    if (!imageWindowExists(app))
        createImageWindow(app);
    else
        app.tk.show(imageWindow(app));
}

// Moves CurrentIndex by NavigationStep and shows that entry, with the message if it cannot be
// shown. An empty list only turns navigation off and leaves the picture in the window.
void SHOWIMAGE(App& app) {
    ViewerState& v = app.viewer;
    const FolderState& f = app.folders;
    if (f.ImageCount == 0) {
        v.NavigationEnabled = 0;
        if (imageWindowExists(app))
            TOOLSTATE(app);
        return;
    }
    if (v.DeletedFlag == 1) {
        v.DeletedFlag = 0;
        v.NavigationStep = 0; // the index already points at the image after the deleted one
    }
    int index = v.CurrentIndex + v.NavigationStep;
    // Past either end the index goes to the opposite end, not modulo: with 5 pictures, 0 - 1 gives
    // 4 and 4 + 1 gives 0.
    if (index < 0)
        index = f.ImageCount - 1;
    if (index > f.ImageCount - 1)
        index = 0;
    v.CurrentIndex = index;
    v.CurrentEntry = f.ImageList[std::size_t(index)];
    showEntryOrSay(app);
}

void SHOWCURRENT(App& app) {
    showEntryOrSay(app);
}

void SHOWOWNSIZE(App& app) {
    showEntryOrSay(app, false);
}

bool SHOWCURRENTQUIETLY(App& app) {
    return showEntry(app);
}

// Shows a file by its path, without a place in the list, hence navigation off and no step. The
// entry is emptied first so that no values of the previous one remain. If the load fails,
// showEntry puts the earlier entry and navigation state back.
bool SHOWFILEQUIETLY(App& app, const std::string& path) {
    ViewerState& v = app.viewer;
    v.CurrentEntry = {};
    v.CurrentEntry.folder = platform::folderPart(path);
    v.CurrentEntry.fileName = platform::fileNamePart(path);
    v.NavigationEnabled = 0;
    v.NavigationStep = 0;
    return showEntry(app);
}

// Gives the picture already on screen its place in the list without loading it again. The index
// must lie within ImageList, as at() throws otherwise. With fewer than two pictures there is
// nothing to step to, so navigation stays off.
void JOINLIST(App& app, int index) {
    ViewerState& v = app.viewer;
    const ImageEntry shown = v.CurrentEntry;
    v.CurrentIndex = index;
    v.NavigationStep = 0;
    v.NavigationEnabled = app.folders.ImageCount < 2 ? 0 : -1;
    ImageEntry& e = v.CurrentEntry = app.folders.ImageList.at(std::size_t(index));
    // What REDISPLAY takes back into slot 0 stays that of the picture on screen.
    e.width = shown.width;
    e.height = shown.height;
    e.bitCount = shown.bitCount;
    e.xPelsPerMeter = shown.xPelsPerMeter;
    e.yPelsPerMeter = shown.yPelsPerMeter;
    // The fallback for a failed load moves along as well, so that a later failure returns to the
    // list entry with navigation as set here.
    v.ShownEntry = v.CurrentEntry;
    v.ShownNavigation = v.NavigationEnabled;
    if (!imageWindowExists(app))
        return;
    TOOLSTATE(app);
    app.tk.raise(imageWindow(app));
    decodeNextAhead(app);
}

// Draws slot 0 at the shown size into slot 5 and the window. A new picture and a repeated display
// of the old one, such as after a zoom, take different ways, chosen by NewImage.
void REDISPLAY(App& app) {
    if (!imageWindowExists(app))
        return;
    ViewerState& v = app.viewer;
    imaging::DrawGlobals& d = app.imaging.Draw;
    // Comes first because it computes X0 and Y0, which are copied into DrawX and DrawY below, and
    // limits the pan to the new size.
    FITWINDOW(app);
    d.TargetWindow = imageWindow(app);
    d.TargetWidth = v.ShownWidth;
    d.TargetHeight = v.ShownHeight;
    d.DrawX = v.X0;
    d.DrawY = v.Y0;
    const bool newImage = d.NewImage == 1;
    // A new picture replaces the bitmap still held in slot 0. Otherwise that bitmap is the source
    // again, and its size, depth and palette are put back from the current entry to match it.
    if (newImage)
        imaging::releaseSlotBitmap(app, 0);
    else
        restoreSlot0(app);
    imaging::releaseSlotBitmap(app, 5);
    d.SourceSlot = 0;
    d.DestSlot = 5;
    app.imaging.Load.LoadPurpose = 1;
    if (newImage)
        imaging::VIEWDRAWFIRST(app);
    else
        imaging::VIEWDRAW(app);
    if (app.core.ScreenDepth == 8)
        showThroughWorkFile(app);
    if (newImage) {
        app.tk.processPending(); // on screen first; the full-size bitmap after
        imaging::KEEPVIEWSOURCE(app);
    }
    // Taken after the drawing, so that restoreSlot0 in the next display puts back what slot 0
    // holds now.
    keepSlot0(app);
    d.NewImage = 0;
    app.imaging.Slots.LogicalPalette[5] = app.imaging.Slots.LogicalPalette[0];
    if (v.PanX != 0 || v.PanY != 0)
        REPAINTIMAGE(app); // the part seen, drawn over the picture's top left corner
    TOOLSTATE(app);
}

// Sizes the window for ShownWidth x ShownHeight, then derives from the client area actually
// obtained where the picture goes and how much of it is visible.
void FITWINDOW(App& app) {
    ViewerState& v = app.viewer;
    const CoreState& c = app.core;
    const ui::Handle w = imageWindow(app);
    // Never larger than the work area: beyond it the picture is seen in part and panned.
    const ui::Rect area = app.tk.workArea();
    // The 40 is the margin round the picture, 20 on each side. With a frame of 4, a picture 800
    // wide asks for 8 + 40 + 800 = 848, while one 300 wide asks for 348 and gets the minimum of
    // 540. The work area is applied last and so wins over the minimum.
    const int width =
        std::min(std::max(2 * c.FrameWidth + 40 + v.ShownWidth, kMinWindowWidth), area.w);
    const int height = std::min(2 * c.FrameHeight + c.CaptionHeight + c.MenuHeight + kStripHeight +
                                    40 + v.ShownHeight,
                                area.h);
    restoreIfMinimised(app, w);
    app.tk.setOuterSize(w, width, height);
    keepInWorkArea(app, w);
    app.tk.clear(w);
    restoreIfMinimised(app, w);

    const ui::Rect client = app.tk.clientRect(w);
    const auto [x0, y0] = drawPosition(client.w, client.h, v.ShownWidth, v.ShownHeight);
    v.X0 = std::int16_t(x0);
    v.Y0 = std::int16_t(y0);
    // Holds x, y, width and height of the visible part in client coordinates. A picture 3000 wide
    // at x 0 in a client area of 1900 gets width 1900; the rest is reached by panning.
    v.RepaintState = {v.X0, v.Y0, std::int16_t(std::min<int>(v.ShownWidth, client.w - x0)),
                      std::int16_t(std::min<int>(v.ShownHeight, client.h - y0))};
    // Needs the RepaintState just set. With PanX 1100, a picture reduced from 3000 to 2000 and
    // 1900 visible, the limit is 100 and PanX drops to it.
    panBy(app, 0, 0); // the part seen stays within the picture
    sizeBoxes(app);
}

// Centres the picture in the client area below the strip: 800 x 600 in 840 x 670 goes to x 20 and
// y (670 - 30 - 600) / 2 + 30 = 50. A larger picture starts at (0, 30), so its top left corner
// stays visible and the strip uncovered.
std::pair<int, int> drawPosition(int clientWidth, int clientHeight, int shownWidth,
                                 int shownHeight) {
    const int x0 = (clientWidth - shownWidth) / 2;
    const int y0 = (clientHeight - kStripHeight - shownHeight) / 2 + kStripHeight;
    return {std::max(x0, 0), std::max(y0, kStripHeight)};
}

// Draws each button that has a state in its normal or greyed form and enables the menu items to
// match. The flags use -1 for on, as the comparisons show. Code that changes FileOpsEnabled,
// NavigationEnabled or Zoomed has to call this for the change to be seen.
void TOOLSTATE(App& app) {
    using namespace viewer;
    if (!imageWindowExists(app))
        return;
    const ViewerState& v = app.viewer;
    const ui::Handle strip = app.core.PictureHandle[2];
    const bool fileOps = v.FileOpsEnabled == -1;
    drawTableBitmap(app, strip, fileOps ? BmpHozon1 : BmpHozotan, 28, 5);
    drawTableBitmap(app, strip, fileOps ? BmpCopy2 : BmpCopy21, 156, 5);
    drawTableBitmap(app, strip, fileOps ? BmpDel : BmpDeltan, 180, 5);
    const bool navigation = v.NavigationEnabled == -1;
    drawTableBitmap(app, strip, navigation ? BmpGmae : BmpGmaetan, 80, 5);
    drawTableBitmap(app, strip, navigation ? BmpGusiro : BmpGusitan, 104, 5);
    drawTableBitmap(app, strip, v.Zoomed == 0 ? BmpMdosutan : BmpMdosu, 256, 5);
    for (const char* item : {"f5m12", "f5m22", "f5m23", "f5m24", "f5m271", "f5m272", "f5m273"})
        app.tk.setMenuEnabled(imageWindow(app), item, fileOps);
}

// Copies the visible part of slot 5 to the window, with the pan as the source offset; nothing is
// scaled again. The pending mark is cleared even if there is no window or no slot 5 picture to
// draw.
void REPAINTIMAGE(App& app) {
    app.core.RedrawPending = 0;
    const imaging::SlotTables& slots = app.imaging.Slots;
    if (!imageWindowExists(app) || slots.MemoryDC[5] == 0)
        return;
    const ui::Handle w = imageWindow(app);
    const ViewerState& v = app.viewer;
    const auto& r = v.RepaintState;
    const ui::DcHandle dc = app.tk.getDC(w);
    app.tk.gdi().bitBlt(dc, r[0], r[1], r[2], r[3], slots.MemoryDC[5], v.PanX, v.PanY,
                        platform::SRCCOPY);
    app.tk.releaseDC(w, dc);
}

// Moves the visible part within the picture and tells whether it moved, so that callers repaint
// only when needed. With 3000 shown and 1900 visible, PanX stays in 0 .. 1100; a picture that fits
// completely has the limit 0 and does not move.
bool panBy(App& app, int dx, int dy) {
    ViewerState& v = app.viewer;
    const auto& r = v.RepaintState;
    const int x = std::clamp(v.PanX + dx, 0, std::max(v.ShownWidth - r[2], 0));
    const int y = std::clamp(v.PanY + dy, 0, std::max(v.ShownHeight - r[3], 0));
    if (x == v.PanX && y == v.PanY)
        return false;
    v.PanX = x;
    v.PanY = y;
    return true;
}

void IMAGEPAN(App& app, int dx, int dy) {
    if (imageWindowExists(app) && panBy(app, dx, dy))
        REPAINTIMAGE(app);
}

// Expects repeated calls with the current button state: the first call with the button down may
// start a drag, the following ones move the picture, and one with the button up ends it.
void IMAGEDRAG(App& app, bool leftDown) {
    ViewerState& v = app.viewer;
    ui::Toolkit& tk = app.tk;
    if (!leftDown) {
        v.Dragging = false;
        return;
    }
    const ui::Point p = tk.cursorPos();
    if (v.Dragging) {
        // Old position minus new, so the picture follows the pointer: from x 500 to 520 the pan
        // changes by -20 and the picture shifts right.
        IMAGEPAN(app, v.DragX - p.x, v.DragY - p.y);
        // Updated even when the pan has reached its limit, so that a move back takes effect at
        // once.
        v.DragX = p.x;
        v.DragY = p.y;
        return;
    }
    // A press on the part of the picture seen starts a drag.
    const ui::Rect client = tk.clientRect(imageWindow(app));
    const auto& r = v.RepaintState;
    // The pointer relative to the top left corner of the visible part, hence the comparison with 0
    // and with its width and height.
    const int x = p.x - client.x - r[0], y = p.y - client.y - r[1];
    // The window test turns away a press on something that lies over the picture at that point.
    if (tk.windowFromPoint(p) != imageWindow(app) || x < 0 || y < 0 || x >= r[2] || y >= r[3])
        return;
    v.Dragging = true;
    v.DragX = p.x;
    v.DragY = p.y;
}

// Deletes the picture bitmap used on 8-bit screens. With the handle zeroed, a second call or a
// later showThroughWorkFile does not delete it twice.
void releaseImageWindow(App& app) {
    ui::Handle& picture = app.core.Bitmap[viewer::BmpImagePicture];
    if (picture != 0)
        app.tk.deleteBitmap(picture);
    picture = 0;
    app.core.WindowDC[WinImage] = 0;
}
