/*
 * Shows the image window's picture, scaled and centred on black, in a topmost popup of its own.
 * Steps change the viewer's current index and entry and load through the image window's quiet
 * show, so both windows share one picture. SCREENSTEP does not draw into the popup; SCREENREDRAW
 * does, copying from slot 0 and noting in app.viewer.Screen what it drew, so that an unchanged
 * picture is not drawn again.
 */
#include "viewer/FullScreen.h"

#include "core/App.h"
#include "platform/Gdi.h"
#include "ui/Toolkit.h"
#include "viewer/ImageWindow.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

constexpr const char* kForm = "FORM5FULL";

void registerScreenForm(ui::Toolkit& tk) {
    ui::FormTemplate f;
    f.name = kForm;
    f.caption = "全画面表示";
    f.outer = {0, 0, 640, 480};
    f.style.popup = true;
    f.backColour = 0x000000;
    f.raisesKeys = true; // stepping, the slide show and the way back
    tk.registerForm(f);
}

} // namespace

// The smaller of the two side ratios decides, so neither side overflows. For 4000 x 3000 on 1920 x
// 1080 that is min(0.48, 0.36) = 0.36, giving 1440 x 1080 at (240, 0). Small pictures are
// enlarged, and sides below 1 count as 1.
ui::Rect screenFit(int w, int h, int screenW, int screenH) {
    const double sw = std::max(screenW, 1), sh = std::max(screenH, 1);
    const double scale = std::min(sw / std::max(w, 1), sh / std::max(h, 1));
    // The 1e-9 keeps a product that lands just under a whole number from losing a pixel to floor.
    const int fw = std::clamp(int(std::floor(std::max(w, 1) * scale + 1e-9)), 1, int(sw));
    const int fh = std::clamp(int(std::floor(std::max(h, 1) * scale + 1e-9)), 1, int(sh));
    return {(int(sw) - fw) / 2, (int(sh) - fh) / 2, fw, fh};
}

bool fullScreenShown(const App& app) {
    const ui::Handle w = app.viewer.Screen.Window;
    return w != 0 && app.tk.exists(w);
}

void ENTERFULLSCREEN(App& app) {
    if (!imageWindowExists(app) || fullScreenShown(app))
        return;
    ui::Toolkit& tk = app.tk;
    if (!tk.hasForm(kForm))
        registerScreenForm(tk);
    const ui::Handle w = tk.createWindow(kForm);
    app.viewer.Screen.Window = w;
    tk.setBackColour(w, 0x000000);
    tk.move(w, 0, 0);
    tk.setOuterSize(w, tk.screenWidth(), tk.screenHeight());
    tk.setTopMost(w, true);
    tk.show(w);
    // Forced, because the new window is empty whatever Screen still remembers as drawn.
    SCREENREDRAW(app, true);
}

// Also works when the view's window is already gone: the slide show flags, the handle and the
// drawn path are cleared in any case.
void LEAVEFULLSCREEN(App& app) {
    ScreenState& s = app.viewer.Screen;
    s.SlideShow = s.Paused = false;
    if (fullScreenShown(app))
        app.tk.destroyWindow(s.Window);
    s.Window = 0;
    s.DrawnPath.clear();
    if (!imageWindowExists(app))
        return;
    const ui::Handle image = app.core.WindowHandle[WinImage];
    app.tk.raise(image);
    app.tk.setFocus(image);
    REPAINTIMAGE(app);
}

void FULLSCREEN(App& app) {
    if (fullScreenShown(app))
        LEAVEFULLSCREEN(app);
    else
        ENTERFULLSCREEN(app);
}

void SCREENSTEP(App& app, int code) {
    ViewerState& v = app.viewer;
    const int n = app.folders.ImageCount;
    if (v.NavigationEnabled == 0 || n < 1)
        return;
    const int from = v.CurrentIndex;
    int index = from, step = 1;
    switch (code) {
    case CmdKeyPrevious:
        step = -1;
        break;
    case CmdKeyFirst:
        index = 0;
        break;
    case CmdKeyLast:
        index = n - 1;
        step = -1;
        break;
    default:
        break;
    }
    const bool stepping = code == CmdKeyPrevious || code == CmdKeyNext;
    if (stepping && v.DeletedFlag == 1)
        v.DeletedFlag = 0; // the index already points at the picture after the deleted one
    else if (stepping)
        index += step;
    // Tries each picture at most once and wraps at both ends: with n = 5, index -1 gives (-1 + 5)
    // % 5 = 4. From CmdKeyLast the search runs backwards.
    for (int tries = 0; tries < n; ++tries, index += step) {
        v.CurrentIndex = ((index % n) + n) % n;
        v.CurrentEntry = app.folders.ImageList[std::size_t(v.CurrentIndex)];
        if (SHOWCURRENTQUIETLY(app))
            return;
    }
    // Each failed show has put back the entry but not the index, so that is done here.
    v.CurrentIndex = from;
}

void SCREENREDRAW(App& app, bool always) {
    if (!fullScreenShown(app))
        return;
    ScreenState& s = app.viewer.Screen;
    const imaging::SlotTables& slots = app.imaging.Slots;
    const platform::BitmapInfoHeader& h = slots.Description[0].bmiHeader;
    const int w = h.biWidth, ht = std::abs(h.biHeight);
    // The path alone is not enough: a turned picture keeps its path, so the bitmap handle and the
    // size are compared too.
    if (!always && s.DrawnPath == app.viewer.FullPath &&
        s.DrawnBitmap == slots.OffscreenBitmap[0] && s.DrawnWidth == w && s.DrawnHeight == ht)
        return;
    s.DrawnPath = app.viewer.FullPath;
    s.DrawnBitmap = slots.OffscreenBitmap[0];
    s.DrawnWidth = w;
    s.DrawnHeight = ht;

    ui::Toolkit& tk = app.tk;
    tk.clear(s.Window);
    if (slots.MemoryDC[0] != 0 && w > 0 && ht > 0) {
        const ui::Rect client = tk.clientRect(s.Window);
        const ui::Rect to = screenFit(w, ht, client.w, client.h);
        const ui::DcHandle dc = tk.getDC(s.Window);
        tk.gdi().stretchBlt(dc, to.x, to.y, to.w, to.h, slots.MemoryDC[0], 0, 0, w, ht,
                            platform::SRCCOPY);
        tk.releaseDC(s.Window, dc);
    }
    tk.invalidate(s.Window);
    // A step shows the image window, which comes forward: the keys stay with the view.
    tk.raise(s.Window);
    tk.setFocus(s.Window);
}
