#include "core/Commands.h"

#include "core/App.h"
#include "core/OpenFromOutside.h"
#include "core/Shutdown.h"
#include "fileops/ContextMenu.h"
#include "fileops/CopyMove.h"
#include "fileops/Delete.h"
#include "fileops/Rename.h"
#include "fileops/Turn.h"
#include "folders/FolderWindow.h"
#include "imaging/PluginNotice.h"
#include "info/Edit.h"
#include "info/InfoWindow.h"
#include "thumbs/AreaDialog.h"
#include "thumbs/InfoPage.h"
#include "thumbs/KeyCursor.h"
#include "thumbs/ListMouse.h"
#include "thumbs/OpenFile.h"
#include "thumbs/ThumbHover.h"
#include "thumbs/ThumbWindow.h"
#include "thumbs/Toolbar.h"
#include "thumbs/ToolbarActions.h"
#include "thumbs/ToolbarBoxes.h"
#include "thumbs/ViewCommands.h"
#include "ui/Toolkit.h"
#include "viewer/ImageWindow.h"
#include "viewer/Keys.h"
#include "viewer/Saving.h"
#include "viewer/Toolbar.h"
#include "viewer/ViewCommands.h"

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
    SHOWFOLDER(app);
}

// Commands 41 to 44 redraw the page in the view that is showing.
void turnPage(App& app, void (*turn)(App&)) {
    if (!windowExists(app, WinThumbs))
        return;
    turn(app);
}

// Command 45: the new order shows from the first page.
void sortAndShow(App& app) {
    if (!windowExists(app, WinThumbs))
        return;
    SORTLIST(app);
    if (app.thumbs.ViewMode == 0) {
        app.thumbs.CurrentIndex = 0;
        SHOWPAGE(app);
    } else {
        INFOPAGE(app);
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
    case 4:
        if (app.folders.PluginNoticeCount != 0)
            imaging::PLUGINNOTICE(app);
        break;
    case 5:
        snapFolderHeight(app);
        break;
    case 6:
        if (app.core.DroppedOnFolderWindow)
            OPENPATH(app, app.core.DroppedPath);
        else
            OPENFILE(app, app.core.DroppedPath);
        break;
    case 7:
    case 50:
    case 60:
        OPENDIALOG(app);
        break;
    case 28:
        INFOOK(app);
        break;
    case 29:
        INFOCLOSE(app);
        break;
    case 30:
        MOVEMARKED(app);
        break;
    case 31:
        COPYMARKED(app);
        break;
    case 32:
        DELETEMARKED(app);
        break;
    case 33:
        SELECTALL(app);
        break;
    case 34:
        DESELECTALL(app);
        break;
    case 35:
        CLIPCOPY(app, 4, WinThumbs);
        break;
    case 36:
        PAGECOLOUR(app);
        break;
    case 37:
        VIEWTHUMBS(app);
        break;
    case 38:
        VIEWINFO(app);
        break;
    case 39:
        CLICKTOGGLE(app);
        break;
    case 40:
        ONEPAGEFIT(app);
        break;
    case 400:
        AREADIALOG(app);
        break;
    case 401: // F1: the manual, as the plug-in notice's reference opens it
        app.tk.openDocument(app.folders.Work.programFolder + imaging::ManualFile);
        break;
    case 41:
        turnPage(app, PAGEFIRST);
        break;
    case 42:
        turnPage(app, PAGEPREVIOUS);
        break;
    case 43:
        turnPage(app, PAGENEXT);
        break;
    case 44:
        turnPage(app, PAGELAST);
        break;
    case 45:
        sortAndShow(app);
        break;
    case 51:
        SAVEPAGE(app);
        break;
    case 52:
        EDITSTART(app, 3);
        break;
    case 53:
        CLOSETHUMBS(app);
        break;
    case 61:
        OVERWRITESHOWN(app);
        break;
    case 62:
        SAVEASSHOWN(app);
        break;
    case 63:
        EDITSTART(app, 2);
        break;
    case 64:
        CLOSEIMAGE(app);
        break;
    case 65:
        EDITSTART(app, 1);
        break;
    case 66:
        MOVESHOWN(app);
        break;
    case 67:
        COPYSHOWN(app);
        break;
    case 68:
        DELETESHOWN(app);
        break;
    case 69:
        CLIPCOPY(app, 5, WinImage);
        break;
    case 70:
        IMAGECOLOUR(app);
        break;
    case 71:
    case 72:
    case 73:
    case 74:
    case 75:
    case 76:
    case 77:
    case 78:
    case 81:
    case 82:
        IMAGEKEY(app, code);
        break;
    case 80:
        EDITTAKEBACK(app);
        break;
    case 120:
    case 121:
    case 122:
    case 123:
    case 124:
    case 125:
    case 126:
        THUMBKEY(app, code);
        break;
    case 110:
    case 111:
    case 112:
        TURNSHOWN(app, turnOfCommand(code - 110));
        break;
    case 113:
    case 114:
    case 115:
        TURNMARKED(app, turnOfCommand(code - 113));
        break;
    case 100:
        imaging::NOTICECLOSE(app);
        break;
    default:
        break;
    }
}

void THUMBPAGEBOX(App& app) {
    PAGEBOX(app);
}
void THUMBSIZEBOXES(App& app) {
    SIZEBOX(app);
}
void IMAGESIZEBOXES(App& app) {
    SIZEBOXES(app);
}
void RENAMEENTER(App& app) {
    RENAMECOMMIT(app);
}

// The window under the pointer decides; the first row of the table that matches acts.
void HOVER(App& app) {
    const ui::Handle under = app.tk.windowFromPoint(app.tk.cursorPos());
    if (under == 0)
        return;
    const bool thumbs = windowExists(app, WinThumbs);
    const bool image = windowExists(app, WinImage);
    const CoreState& c = app.core;
    if (under == window(app, WinFolder) && windowExists(app, WinFolder)) {
        ICONHOVER(app);
    } else if (thumbs && under == window(app, WinThumbs)) {
        if (app.thumbs.ViewMode == 0)
            THUMBHOVER(app);
        else
            LISTLOOP(app);
    } else if (image && under == window(app, WinImage)) {
        if (app.tk.mouseDownIn(under, ui::MouseButton::Right) &&
            app.tk.menuEnabled(under, "f5m22")) {
            POPUPSHOWN(app);
            app.core.RedrawPending = 1;
        }
    } else if (thumbs && under == c.PictureHandle[1]) {
        THUMBTOOLBAR(app);
    } else if (thumbs && under == c.PictureHandle[10]) {
        INFOTOOLBAR(app);
    } else if (image && under == c.PictureHandle[2]) {
        TOOLTIP(app);
    } else if (thumbs &&
               (under == c.EditHandle[1] || under == c.EditHandle[2] || under == c.EditHandle[3])) {
        BOXHINTS(app);
    } else if (under == window(app, WinPluginNotice) && windowExists(app, WinPluginNotice)) {
        imaging::NOTICEHOVER(app);
        app.core.RedrawPending = 1;
    }
}
