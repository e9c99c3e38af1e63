#include "core/Commands.h"

#include "core/App.h"
#include "core/Shutdown.h"
#include "folders/FolderWindow.h"
#include "ui/Toolkit.h"

namespace {

ui::Handle window(App& app, int number) {
    return app.core.WindowHandle[number];
}

bool windowExists(App& app, int number) {
    const ui::Handle h = window(app, number);
    return h != 0 && app.tk.exists(h);
}

// Command 5: the folder window keeps the width the user gave it but not the height.
void snapFolderHeight(App& app) {
    const ui::Handle w = window(app, WinFolder);
    if (app.tk.isMinimised(w))
        return;
    const CoreState& c = app.core;
    const int height = 2 * c.FrameHeight + c.CaptionHeight + c.MenuHeight + 26;
    const ui::Rect r = app.tk.outerRect(w);
    if (r.h != height)
        app.tk.setOuterSize(w, r.w, height);
}

void chooseFolder(App& app) {
    app.folders.FolderIndex = app.tk.comboSelected(app.core.ComboHandle[1]);
    if (app.folders.ShowFolder)
        app.folders.ShowFolder();
}

void closePluginNotice(App& app) {
    if (windowExists(app, WinPluginNotice)) {
        app.tk.destroyWindow(window(app, WinPluginNotice));
        app.core.WindowHandle[WinPluginNotice] = 0;
    }
}

} // namespace

void RUNCOMMAND(App& app, int code) {
    switch (code) {
    case 1:
        chooseFolder(app);
        break;
    case 2:
        OPENFOLDER(app);
        break;
    case 3:
        SEARCHALL(app);
        break;
    case 5:
        snapFolderHeight(app);
        break;
    case 53:
        CLOSETHUMBS(app);
        break;
    case 64:
        CLOSEIMAGE(app);
        break;
    case 100:
        closePluginNotice(app);
        break;
    default:
        break;
    }
}

void THUMBPAGEBOX(App&) {}
void THUMBSIZEBOXES(App&) {}
void IMAGESIZEBOXES(App&) {}
void RENAMEENTER(App&) {}
void REPAINTIMAGE(App& app) {
    app.core.RedrawPending = 0;
}

void HOVER(App& app) {
    const ui::Handle under = app.tk.windowFromPoint(app.tk.cursorPos());
    if (under == 0)
        return;
    if (under == window(app, WinFolder)) {
        ICONHOVER(app);
        return;
    }
}
