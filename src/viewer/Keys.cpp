#include "viewer/Keys.h"

#include "core/App.h"
#include "viewer/ImageWindow.h"
#include "viewer/Toolbar.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

constexpr int kMargins = 40; // FITWINDOW's 20 pixels around the picture, both sides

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
    v.CurrentIndex = std::int16_t(last ? app.folders.ImageCount - 1 : 0);
    v.NavigationStep = 0;
    v.DeletedFlag = 0;
    SHOWIMAGE(app);
}

} // namespace

void IMAGEKEY(App& app, int code) {
    if (!imageWindowExists(app))
        return;
    switch (code) {
    case 71:
        press(app, Previous);
        break;
    case 72:
        press(app, Next);
        break;
    case 73:
        showEnd(app, false);
        break;
    case 74:
        showEnd(app, true);
        break;
    case 75:
        press(app, ZoomIn);
        break;
    case 76:
        press(app, ZoomOut);
        break;
    case 77:
        press(app, Original);
        break;
    case 78:
        FITSCREEN(app);
        break;
    default:
        break;
    }
}

std::pair<int, int> fittedSize(int width, int height, int maxClientWidth, int maxClientHeight) {
    const double w = std::max(width, 1), h = std::max(height, 1);
    const double room = std::min(std::max(maxClientWidth - kMargins, 1) / w,
                                 std::max(maxClientHeight - kMargins, 1) / h);
    const double scale = std::min({room, kMaxShownSide / w, kMaxShownSide / h});
    const auto side = [scale](double s) {
        return std::clamp(int(std::floor(s * scale + 1e-9)), 1, kMaxShownSide);
    };
    return {side(w), side(h)};
}

void FITSCREEN(App& app) {
    if (!imageWindowExists(app))
        return;
    const ViewerState& v = app.viewer;
    const auto [w, h] = fittedSize(v.CurrentEntry.width, std::abs(v.CurrentEntry.height),
                                   app.core.MaxClientWidth, app.core.MaxClientHeight);
    if (w == v.ShownWidth && h == v.ShownHeight)
        return;
    applyShownSize(app, w, h);
}
