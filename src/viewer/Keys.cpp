/*
 * Turns the image window's key commands into toolbar commands, pans and jumps to either end of the
 * list, and works out the size at which a picture fits the screen. Stepping and zoom pass the
 * toolbar's usability check first, so a greyed button also stops its key. Both fitting functions
 * share one size calculation, but fitLargePicture only sets the shown size while FITSCREEN passes
 * it to applyShownSize.
 */
#include "viewer/Keys.h"

#include "core/App.h"
#include "ui/Toolkit.h"
#include "viewer/ImageWindow.h"
#include "viewer/Toolbar.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

constexpr int kMargins = 40;   // FITWINDOW's 20 pixels around the picture, both sides
constexpr int kMinScroll = 16; // a scroll key moves a tenth of the part seen, at least this

enum Button { Previous = 3, Next = 4, ZoomIn = 8, ZoomOut = 9, Original = 10 };

void press(App& app, int button) {
    if (buttonUsable(app, button))
        TOOLCOMMAND(app, button);
}

// Home and End: the first or the last picture, where the stepping buttons are usable.
void showEnd(App& app, bool last) {
    if (!buttonUsable(app, Next))
        return;
    ViewerState& v = app.viewer;
    // With 12 pictures the last index is 11; the step of 0 then makes SHOWIMAGE show this entry
    // instead of moving on from it.
    v.CurrentIndex = std::int16_t(last ? app.folders.ImageCount - 1 : 0);
    v.NavigationStep = 0;
    v.DeletedFlag = 0;
    SHOWIMAGE(app);
}

} // namespace

void IMAGEKEY(App& app, int code) {
    if (!imageWindowExists(app))
        return;
    const auto& seen = app.viewer.RepaintState;
    // A seen width of 800 gives a step of 80; one of 100 gives 16, not 10.
    const int across = std::max(seen[2] / 10, kMinScroll),
              down = std::max(seen[3] / 10, kMinScroll);
    const bool shift = app.tk.keyDown(ui::vk::Shift);
    switch (code) {
    case CmdKeyPrevious:
        shift ? IMAGEPAN(app, -across, 0) : press(app, Previous);
        break;
    case CmdKeyNext:
        shift ? IMAGEPAN(app, across, 0) : press(app, Next);
        break;
    case CmdPanUp:
        IMAGEPAN(app, 0, -down);
        break;
    case CmdPanDown:
        IMAGEPAN(app, 0, down);
        break;
    case CmdKeyFirst:
        showEnd(app, false);
        break;
    case CmdKeyLast:
        showEnd(app, true);
        break;
    case CmdZoomIn:
        press(app, ZoomIn);
        break;
    case CmdZoomOut:
        press(app, ZoomOut);
        break;
    case CmdOriginalSize:
        press(app, Original);
        break;
    case CmdFitScreen:
        FITSCREEN(app);
        break;
    default:
        break;
    }
}

// The tighter direction sets one scale for both sides. A 4000 x 3000 picture in a 1240 x 940
// client area has 1200 x 900 inside the margins, so the scale is 0.3. Small pictures are enlarged,
// as the scale may exceed 1.
std::pair<int, int> fittedSize(int width, int height, int maxClientWidth, int maxClientHeight) {
    const double w = std::max(width, 1), h = std::max(height, 1);
    const double room = std::min(std::max(maxClientWidth - kMargins, 1) / w,
                                 std::max(maxClientHeight - kMargins, 1) / h);
    const double scale = std::min({room, kMaxShownSide / w, kMaxShownSide / h});
    const auto side = [scale](double s) {
        // The tiny addition keeps a product just under a whole number from losing a pixel.
        return std::clamp(int(std::floor(s * scale + 1e-9)), 1, kMaxShownSide);
    };
    return {side(w), side(h)};
}

std::pair<int, int> maxImageClient(App& app) {
    const CoreState& c = app.core;
    const ui::Rect area = app.tk.workArea();
    const int w = area.w - 2 * c.FrameWidth - 20;
    const int h = area.h - 2 * c.FrameHeight - c.CaptionHeight - c.MenuHeight - 30 - 20;
    return {w, h};
}

void fitLargePicture(App& app) {
    ViewerState& v = app.viewer;
    const auto [maxW, maxH] = maxImageClient(app);
    if (v.ShownWidth + kMargins <= maxW && v.ShownHeight + kMargins <= maxH)
        return;
    const auto [w, h] = fittedSize(v.ShownWidth, v.ShownHeight, maxW, maxH);
    v.ShownWidth = std::int16_t(w);
    v.ShownHeight = std::int16_t(h);
    v.Zoomed = v.FileOpsEnabled == -1 ? -1 : 0; // as after F: 原寸 goes back to its own size
}

void FITSCREEN(App& app) {
    if (!imageWindowExists(app))
        return;
    const ViewerState& v = app.viewer;
    const auto [maxW, maxH] = maxImageClient(app);
    // Starts from the entry's own size, not the shown one, so rounding from earlier zooms does not
    // build up.
    const auto [w, h] =
        fittedSize(v.CurrentEntry.width, std::abs(v.CurrentEntry.height), maxW, maxH);
    if (w == v.ShownWidth && h == v.ShownHeight)
        return;
    applyShownSize(app, w, h);
}
