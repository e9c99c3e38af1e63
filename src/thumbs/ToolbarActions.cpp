#include "thumbs/ToolbarActions.h"

#include "core/App.h"
#include "thumbs/AreaDialog.h"
#include "thumbs/InfoPage.h"
#include "thumbs/OpenFile.h"
#include "thumbs/ThumbWindow.h"
#include "thumbs/Toolbar.h"
#include "thumbs/ViewCommands.h"
#include "ui/Toolkit.h"

#include <algorithm>
#include <cmath>
#include <functional>

namespace {

void runHook(App& app, const std::function<void(App&)>& hook) {
    if (hook)
        hook(app);
}

// Buttons 0 to 6 are the same on both tool bars.
bool commonButton(App& app, int button) {
    ThumbState& t = app.thumbs;
    switch (button) {
    case 0:
        OPENDIALOG(app);
        return true;
    case 1:
        runHook(app, t.SavePage);
        return true;
    case 2:
        runHook(app, t.PrintPage);
        return true;
    case 3:
        runHook(app, t.CopyMarked);
        return true;
    case 4:
        runHook(app, t.DeleteMarked);
        return true;
    case 5:
        if (app.tk.menuEnabled(thumbs::thumbWindow(app), "f3m31"))
            VIEWTHUMBS(app);
        else
            VIEWINFO(app);
        return true;
    case 6:
        CLICKTOGGLE(app);
        return true;
    default:
        return false;
    }
}

} // namespace

void THUMBBUTTON(App& app, int button) {
    if (commonButton(app, button))
        return;
    switch (button) {
    case 7:
        PAGEPREVIOUS(app);
        break;
    case 8:
        PAGENEXT(app);
        break;
    case 9:
        ENLARGE(app);
        break;
    case 10:
        SHRINK(app);
        break;
    case 11:
        POPUP2(app);
        break;
    default:
        break;
    }
}

void INFOBUTTON(App& app, int button) {
    if (commonButton(app, button))
        return;
    switch (button) {
    case 7:
        PAGEFIRST(app);
        break;
    case 8:
        PAGEPREVIOUS(app);
        break;
    case 9:
        PAGENEXT(app);
        break;
    case 10:
        PAGELAST(app);
        break;
    default:
        break;
    }
}

int enlargeSide(int side, int limit) {
    const double factor = side < 200 ? 1.1 : 1.05;
    int grown = int(std::lround(side * factor));
    if (grown == side)
        ++grown;
    return std::min(grown, limit);
}

int shrinkSide(int side) {
    const double factor = side < 200 ? 0.9 : 0.95;
    return std::max(int(std::lround(side * factor)), 1);
}

void ENLARGE(App& app) {
    ThumbState& t = app.thumbs;
    t.ThumbWidth = enlargeSide(t.ThumbWidth, std::max(app.core.MaxClientWidth, 1));
    t.ThumbHeight = enlargeSide(t.ThumbHeight, std::max(app.core.MaxClientHeight, 1));
    t.AreaWidth = std::max(t.AreaWidth, t.ThumbWidth);
    t.AreaHeight = std::max(t.AreaHeight, t.ThumbHeight);
    SHOWPAGE(app);
}

void SHRINK(App& app) {
    ThumbState& t = app.thumbs;
    t.ThumbWidth = shrinkSide(t.ThumbWidth);
    t.ThumbHeight = shrinkSide(t.ThumbHeight);
    SHOWPAGE(app);
}

void VIEWTHUMBS(App& app) {
    const ui::Handle window = thumbs::thumbWindow(app);
    app.tk.setMenuEnabled(window, "f3m31", false);
    app.tk.setMenuEnabled(window, "f3m32", true);
    app.thumbs.ViewMode = 0;
    FORM3TOOLBAR(app);
    SHOWPAGE(app);
}

void VIEWINFO(App& app) {
    const ui::Handle window = thumbs::thumbWindow(app);
    app.tk.setMenuEnabled(window, "f3m31", true);
    app.tk.setMenuEnabled(window, "f3m32", false);
    app.thumbs.ViewMode = 1;
    FORM3TOOLBAR(app);
    INFOPAGE(app);
}

void POPUP2(App& app) {
    ui::Toolkit& tk = app.tk;
    const ui::Handle window = thumbs::thumbWindow(app);
    const std::string choice = tk.popupMenu("MENU4", tk.clientToScreen(window, {296, 30}), window);
    if (choice == "m4sel1")
        ONEPAGEFIT(app);
    else if (choice == "m4sel2")
        AREADIALOG(app);
}
