/*
 * Finds the toolbar button under the pointer, shows its tip and frame, runs its command and
 * changes the size at which the picture is shown. TOOLTIP holds the pointer's stay on one button
 * in a loop of its own: TOOLBARHIT tells it where the pointer is, and a click goes to TOOLCOMMAND.
 * kGroups gives the layout to both buttonLeft and buttonAt, so drawing and hit testing agree. The
 * zoom buttons and the size boxes meet in applyShownSize, which stores the new size and has the
 * picture displayed again.
 */
#include "viewer/Toolbar.h"

#include "core/App.h"
#include "platform/Gdi.h"
#include "ui/Toolkit.h"
#include "viewer/Forms.h"
#include "viewer/ImageWindow.h"
#include "viewer/Saving.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>

namespace {

constexpr int kButtonTop = 4;
constexpr int kButtonBottom = 24;
constexpr int kButtonWidth = 20;
constexpr int kButtonPitch = 24;
constexpr int kTipTop = 38;
constexpr int kTipRepaintRows = 80;

// A run of neighbouring buttons: its first and last pixel column, both included, and the index of
// its first button.
struct Group {
    int left;
    int right;
    int first;
};
// Each right edge is left + 24 * buttons - 5, which leaves out the gap after the last button:
// three buttons from 4 end at 4 + 72 - 5 = 71. The groups must stay in rising order, since
// buttonLeft searches them from the end.
constexpr std::array<Group, 4> kGroups{{{4, 71, 0}, {80, 123, 3}, {132, 199, 5}, {208, 275, 8}}};

// Indexed by button, so the order must match the cases of TOOLCOMMAND.
constexpr std::array<const char*, kToolButtons> kTips{
    "開  く",       "上書き保存",     "印  刷",           "前の画像表示",
    "後の画像表示", "加工/装飾/修正", "ファイルのコピー", "ファイルの削除",
    "拡  大",       "縮  小",         "原画像に戻す"};

ui::Handle imageWindow(const App& app) {
    return app.core.WindowHandle[WinImage];
}
ui::Handle strip(const App& app) {
    return app.core.PictureHandle[2];
}

enum class Frame { Raised, Sunken, Erased };

// Draws four one-pixel lines, a at the top and left, b at the bottom and right. Swapping white and
// black turns a raised frame into a sunken one, and kToolbarFace for both wipes it out.
void drawFrame(App& app, int left, Frame look) {
    ui::ColorRef a = kToolbarFace, b = kToolbarFace;
    if (look == Frame::Raised)
        a = 0xFFFFFF, b = 0x000000;
    else if (look == Frame::Sunken)
        a = 0x000000, b = 0xFFFFFF;
    const ui::Handle s = strip(app);
    // The side lines lie just outside the button's 20 columns. For buttons at 4 and 28 they use
    // columns 24 and 27 of the gap between them, so erasing one frame leaves the other alone.
    const int l = left - 1, r = left + kButtonWidth, t = kButtonTop, btm = kButtonBottom + 1;
    app.tk.fillRect(s, {l, t}, {r, t}, a);
    app.tk.fillRect(s, {l, t}, {l, btm}, a);
    app.tk.fillRect(s, {l, btm}, {r, btm}, b);
    app.tk.fillRect(s, {r, t}, {r, btm}, b);
}

void showTip(App& app, int i) {
    ui::Toolkit& tk = app.tk;
    const ui::Handle tip = app.core.PictureHandle[9];
    const std::string text = kTips[std::size_t(i)];
    const int w = tk.textWidth(tip, text) + 8;
    const int h = tk.textHeight(tip, text) + 8;
    tk.move(tip, buttonLeft(i) + 12, kTipTop);
    // Sized for this text before drawing, so that the border at w - 1 and h - 1 falls on the box's
    // last column and row.
    tk.setOuterSize(tip, w, h);
    tk.clear(tip);
    tk.drawRect(tip, {0, 0}, {w - 1, h - 1}, 0x000000);
    tk.drawText(tip, 2, 2, text, 0x000000);
    tk.show(tip);
}

// Copies rows of the picture in slot 5 to the window again (all rows for rows < 0).
void repaintRows(App& app, int rows) {
    const imaging::SlotTables& slots = app.imaging.Slots;
    if (slots.MemoryDC[5] == 0)
        return;
    const ViewerState& v = app.viewer;
    const auto& r = v.RepaintState;
    // Cut to the height on screen: 80 rows asked of a picture 50 high copy 50.
    const int h = rows < 0 ? r[3] : std::min<int>(rows, r[3]);
    const ui::DcHandle dc = app.tk.getDC(imageWindow(app));
    app.tk.gdi().bitBlt(dc, r[0], r[1], r[2], h, slots.MemoryDC[5], v.PanX, v.PanY,
                        platform::SRCCOPY); // the part seen of a panned picture
    app.tk.releaseDC(imageWindow(app), dc);
}

// Enter held down in EDIT5 or EDIT6. TOOLTIP leaves its loop on it, because that loop does not
// apply the boxes itself. The test for 0 keeps "no focus" from matching a box that has no handle.
bool enterInSizeBox(App& app) {
    const ui::Handle focus = app.tk.focusNow();
    if (focus == 0 || (focus != app.core.EditHandle[5] && focus != app.core.EditHandle[6]))
        return false;
    return app.tk.keyDown(ui::vk::Return);
}

// The number at the start of a box's text, as the user typed it; -1 when there is none.
long long typedNumber(const std::string& text) {
    std::size_t i = text.find_first_not_of(' ');
    if (i == std::string::npos || text[i] < '0' || text[i] > '9')
        return -1;
    long long n = 0;
    // Capped at every digit, so a long row of digits cannot overflow; the cap is far above
    // kMaxShownSide, so SIZEBOXES still turns such a number down.
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
        n = std::min(n * 10 + (text[i] - '0'), 1'000'000LL);
    return n;
}

void step(App& app, int direction) {
    app.viewer.NavigationStep = std::int16_t(direction);
    SHOWIMAGE(app);
}

void runHook(App& app, const std::function<void(App&)>& hook) {
    if (hook)
        hook(app);
}

void editStart(App& app, int mode) {
    if (app.viewer.Hooks.EditStart)
        app.viewer.Hooks.EditStart(app, mode);
}

} // namespace

// Searches from the last group back, so the first one that starts at or below i holds it: 6 passes
// over the group starting at 8, takes the one starting at 5 and gives 132 + 24 * 1 = 156.
int buttonLeft(int i) {
    for (auto it = kGroups.rbegin(); it != kGroups.rend(); ++it)
        if (i >= it->first)
            return it->left + kButtonPitch * (i - it->first);
    return -1;
}

int buttonAt(int x, int y) {
    if (x < 4 || x > 275 || y < kButtonTop || y > kButtonBottom)
        return -1;
    for (const Group& g : kGroups) {
        if (x < g.left || x > g.right)
            continue;
        const int k = (x - g.left) / kButtonPitch;
        // k counts the gap after a button as part of it, so the gap is sorted out here. In the
        // first group x = 30 gives k = 1, whose columns are 28 to 47: a hit. x = 25 gives k = 0,
        // whose columns end at 23: none.
        if (x > g.left + kButtonPitch * k + kButtonWidth - 1)
            return -1;
        return g.first + k;
    }
    return -1;
}

int TOOLBARHIT(App& app) {
    if (!imageWindowExists(app))
        return -1;
    const ui::Point p = app.tk.cursorPos();
    // A window lying over the strip takes the pointer from it. A strip handle of 0 is no hit,
    // whatever windowFromPoint gives.
    if (app.tk.windowFromPoint(p) != strip(app) || strip(app) == 0)
        return -1;
    const CoreState& c = app.core;
    const ui::Rect outer = app.tk.outerRect(imageWindow(app));
    // From screen to client coordinates: the frame comes off both ways, and the caption and menu
    // come off y as well.
    const int x = p.x - outer.x - c.FrameWidth;
    const int y = p.y - outer.y - c.FrameHeight - c.CaptionHeight - c.MenuHeight;
    return buttonAt(x, y);
}

// Buttons 1, 6 and 7 follow menu items, so that a button and its item are enabled together; 6 and
// 7 share one item.
bool buttonUsable(App& app, int i) {
    const ViewerState& v = app.viewer;
    const ui::Handle w = imageWindow(app);
    switch (i) {
    case 1:
        return app.tk.menuEnabled(w, "f5m12");
    case 3:
    case 4:
        return v.NavigationEnabled != 0;
    case 6:
    case 7:
        return app.tk.menuEnabled(w, "f5m22");
    case 10:
        return v.Zoomed != 0;
    default:
        return true;
    }
}

void TOOLTIP(App& app) {
    const int i = TOOLBARHIT(app);
    if (i < 0)
        return;
    const int left = buttonLeft(i);
    const bool deepScreen = app.core.ScreenDepth != 8;
    showTip(app, i);
    if (buttonUsable(app, i))
        drawFrame(app, left, Frame::Raised);
    if (deepScreen)
        repaintRows(app, -1);

    for (;;) {
        if (enterInSizeBox(app))
            break;
        if (app.tk.mouseDownIn(strip(app), ui::MouseButton::Left) && buttonUsable(app, i)) {
            drawFrame(app, left, Frame::Sunken);
            // Waits for the release wherever the pointer is by then, so the command runs even when
            // it has left the button. EndIfRequested is called in both wait loops because the main
            // loop stands still meanwhile.
            while (app.tk.mouseDown(ui::MouseButton::Left)) {
                app.core.Hooks.EndIfRequested(app);
                app.tk.waitForEvent(10);
            }
            drawFrame(app, left, Frame::Erased);
            TOOLCOMMAND(app, i);
            // The command may have closed the window, and with it the strip and the tip that the
            // code below draws on.
            if (!imageWindowExists(app))
                return;
            // Asked anew, since the command can change the answer: a zoom step can make button 10
            // usable.
            if (buttonUsable(app, i))
                drawFrame(app, left, Frame::Raised);
            app.core.RedrawPending = 1;
        }
        if (TOOLBARHIT(app) != i)
            break;
        app.core.Hooks.EndIfRequested(app);
        app.tk.waitForEvent(10);
    }

    drawFrame(app, left, Frame::Erased);
    app.tk.hide(app.core.PictureHandle[9]);
    if (deepScreen) {
        repaintRows(app, kTipRepaintRows);
        app.core.RedrawPending = 0;
    }
}

// Does not ask buttonUsable; TOOLTIP does that before calling. An index outside 0 .. 10 does
// nothing.
void TOOLCOMMAND(App& app, int i) {
    ViewerHooks& hooks = app.viewer.Hooks;
    switch (i) {
    case 0:
        runHook(app, hooks.OpenDialog);
        break;
    case 1:
        OVERWRITESHOWN(app);
        break;
    case 2:
        editStart(app, 2);
        break;
    case 3:
        step(app, -1);
        break;
    case 4:
        step(app, 1);
        break;
    case 5:
        editStart(app, 1);
        break;
    case 6:
        runHook(app, hooks.CopyShown);
        break;
    case 7:
        runHook(app, hooks.DeleteShown);
        break;
    case 8:
        ZOOMIN(app);
        break;
    case 9:
        ZOOMOUT(app);
        break;
    case 10:
        SHOWOWNSIZE(app);
        break;
    default:
        break;
    }
}

int zoomInSide(int side) {
    const double factor = side < 200 ? 1.1 : 1.05;
    int grown = int(std::lround(side * factor));
    // Small sides would otherwise stand still: 4 * 1.1 = 4.4 rounds back to 4 and becomes 5 here.
    // 200 gives 210, and 2400 gives 2520, which the clamp holds at 2500.
    if (grown == side)
        grown = side + 1;
    return std::clamp(grown, 1, kMaxShownSide);
}

int zoomOutSide(int side) {
    // 200 gives 190, 3 gives 2, and 1 gives 0, which the clamp lifts back to 1. The added 1e-9
    // keeps a product that floating point puts a hair below a whole number from losing one more
    // pixel.
    const double factor = side < 200 ? 0.9 : 0.95;
    // Truncated, so that every step takes at least one pixel off.
    const int shrunk = int(std::floor(side * factor + 1e-9));
    return std::clamp(shrunk, 1, kMaxShownSide);
}

// Expects both sides within 1 .. 2500, as its callers here ensure; the casts to 16 bits rely on
// it.
void applyShownSize(App& app, int w, int h) {
    ViewerState& v = app.viewer;
    v.ShownWidth = std::int16_t(w);
    v.ShownHeight = std::int16_t(h);
    app.imaging.Draw.NewImage = 0;
    // Once the shown file is deleted FileOpsEnabled is 0, so Zoomed stays 0 and button 10
    // unusable.
    v.Zoomed = v.FileOpsEnabled == -1 ? -1 : 0;
    REDISPLAY(app);
}

void ZOOMIN(App& app) {
    const ViewerState& v = app.viewer;
    applyShownSize(app, zoomInSide(v.ShownWidth), zoomInSide(v.ShownHeight));
}

void ZOOMOUT(App& app) {
    const ViewerState& v = app.viewer;
    applyShownSize(app, zoomOutSide(v.ShownWidth), zoomOutSide(v.ShownHeight));
}

void SIZEBOXES(App& app) {
    if (!imageWindowExists(app))
        return;
    const long long w = typedNumber(app.tk.text(app.core.EditHandle[5]));
    const long long h = typedNumber(app.tk.text(app.core.EditHandle[6]));
    // An empty box, or one that starts with something other than a number, gave -1 and is dropped
    // here too.
    if (w < 1 || w > kMaxShownSide || h < 1 || h > kMaxShownSide)
        return;
    // The boxes as FITWINDOW filled them: an Enter that only confirmed a dialog, or that is
    // held down, must neither mark the image zoomed nor draw it again on every pass.
    const ViewerState& v = app.viewer;
    if (w == v.ShownWidth && h == v.ShownHeight)
        return;
    applyShownSize(app, int(w), int(h));
}
