/*
 * Carries out the command codes that event procedures leave in CommandCode, and reacts to the
 * pointer resting on a window. RUNCOMMAND maps a code to the routine of the subsystem that does
 * the work, with small helpers where a step must come first or a window must still be there. HOVER
 * takes no code: it compares the handle under the pointer with the handle tables in CoreState.
 * Both work through the shared App, so results pass between routines as state rather than as
 * return values.
 */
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
#include "viewer/FullScreen.h"
#include "viewer/ImageWindow.h"
#include "viewer/Keys.h"
#include "viewer/Saving.h"
#include "viewer/SlideShow.h"
#include "viewer/Toolbar.h"
#include "viewer/ViewCommands.h"

namespace {

// The number indexes WindowHandle without a bounds check, so pass WindowNumber values.
ui::Handle window(App& app, int number) {
    return app.core.WindowHandle[number];
}

// A nonzero handle alone is not enough, since the table may still hold the handle of a window that
// has gone; the toolkit is asked as well.
bool windowExists(App& app, int number) {
    const ui::Handle h = window(app, number);
    return h != 0 && app.tk.exists(h);
}

// The folder window keeps the width the user gave it but not the height.
void snapFolderHeight(App& app) {
    const ui::Handle w = window(app, WinFolder);
    if (app.tk.isMinimised(w))
        return;
    const CoreState& c = app.core;
    // With a frame of 4, a caption of 19 and a menu of 19 this gives 8 + 19 + 19 + 26 = 72.
    const int height = 2 * c.FrameHeight + c.CaptionHeight + c.MenuHeight + 26;
    const ui::Rect r = app.tk.outerRect(w);
    // Setting the size only when the height differs lets the sequence end: a resize event caused
    // by this call finds the height right and changes nothing.
    if (r.h != height)
        app.tk.setOuterSize(w, r.w, height);
}

void chooseFolder(App& app) {
    // FolderIndex must be stored first, because SHOWFOLDER is handed nothing but app.
    app.folders.FolderIndex = app.tk.comboSelected(app.core.ComboHandle[1]);
    SHOWFOLDER(app);
}

// The page commands redraw the page in the view that is showing.
void turnPage(App& app, void (*turn)(App&)) {
    // The code was stored earlier than it is run, so the window may have closed in between.
    if (!windowExists(app, WinThumbs))
        return;
    turn(app);
}

// After a sort the new order shows from the first page.
void sortAndShow(App& app) {
    if (!windowExists(app, WinThumbs))
        return;
    // The three sort keys share CmdSort, so the code does not tell which was picked; RUNPROCEDURE
    // has moved the check marks before this runs. The two order items store CmdNone and do not get
    // here by themselves.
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
    case CmdChooseFolder:
        chooseFolder(app);
        break;
    case CmdOpenFolder:
        OPENFOLDER(app);
        break;
    case CmdSearchAll:
        SEARCHALL(app);
        break;
    case CmdPluginNotice:
        if (app.folders.PluginNoticeCount != 0)
            imaging::PLUGINNOTICE(app);
        break;
    case CmdFolderResized:
        snapFolderHeight(app);
        break;
    case CmdOpenDropped:
        // RUNPROCEDURE keeps one path and one flag, so if a second drop arrives before this runs,
        // the later one is opened.
        if (app.core.DroppedOnFolderWindow)
            OPENPATH(app, app.core.DroppedPath);
        else
            OPENFILE(app, app.core.DroppedPath);
        break;
    case CmdOpenFile:
    case CmdThumbsOpenFile:
    case CmdImageOpenFile:
        OPENDIALOG(app);
        break;
    case CmdInfoOk:
        INFOOK(app);
        break;
    case CmdInfoClose:
        INFOCLOSE(app);
        break;
    case CmdMoveMarked:
        MOVEMARKED(app);
        break;
    case CmdCopyMarked:
        COPYMARKED(app);
        break;
    case CmdDeleteMarked:
        DELETEMARKED(app);
        break;
    case CmdSelectAll:
        SELECTALL(app);
        break;
    case CmdDeselectAll:
        DESELECTALL(app);
        break;
    case CmdCopyPage:
        CLIPCOPY(app, 4, WinThumbs);
        break;
    case CmdPageColour:
        PAGECOLOUR(app);
        break;
    case CmdViewThumbs:
        VIEWTHUMBS(app);
        break;
    case CmdViewInfo:
        VIEWINFO(app);
        break;
    case CmdClickToggle:
        CLICKTOGGLE(app);
        break;
    case CmdOnePageFit:
        ONEPAGEFIT(app);
        break;
    case CmdAreaDialog:
        AREADIALOG(app);
        break;
    case CmdManual: // F1: the manual, as the plug-in notice's reference opens it
        app.tk.openDocument(app.folders.Work.programFolder + imaging::ManualFile);
        break;
    case CmdPageFirst:
        turnPage(app, PAGEFIRST);
        break;
    case CmdPagePrevious:
        turnPage(app, PAGEPREVIOUS);
        break;
    case CmdPageNext:
        turnPage(app, PAGENEXT);
        break;
    case CmdPageLast:
        turnPage(app, PAGELAST);
        break;
    case CmdSort:
        sortAndShow(app);
        break;
    case CmdProportionToggle:
        PROPORTIONTOGGLE(app);
        break;
    case CmdSavePage:
        SAVEPAGE(app);
        break;
    case CmdPrintPage:
        // EDITSTART serves three commands, told apart by its number: 3 prints the page, 2 prints
        // the image, 1 edits it.
        EDITSTART(app, 3);
        break;
    case CmdCloseThumbs:
        CLOSETHUMBS(app);
        break;
    case CmdOverwriteShown:
        OVERWRITESHOWN(app);
        break;
    case CmdSaveShownAs:
        SAVEASSHOWN(app);
        break;
    case CmdPrintImage:
        EDITSTART(app, 2);
        break;
    case CmdCloseImage:
        CLOSEIMAGE(app);
        break;
    case CmdEditImage:
        EDITSTART(app, 1);
        break;
    case CmdMoveShown:
        MOVESHOWN(app);
        break;
    case CmdCopyShown:
        COPYSHOWN(app);
        break;
    case CmdDeleteShown:
        DELETESHOWN(app);
        break;
    case CmdCopyImage:
        CLIPCOPY(app, 5, WinImage);
        break;
    case CmdImageColour:
        IMAGECOLOUR(app);
        break;
    case CmdKeyPrevious:
    case CmdKeyNext:
    case CmdKeyFirst:
    case CmdKeyLast:
        // The image window and its full-screen view store the same four step codes, so which one
        // steps is decided here, when the command runs.
        if (fullScreenShown(app))
            SCREENSTEP(app, code);
        else
            IMAGEKEY(app, code);
        break;
    case CmdZoomIn:
    case CmdZoomOut:
    case CmdOriginalSize:
    case CmdFitScreen:
    case CmdPanUp:
    case CmdPanDown:
        IMAGEKEY(app, code);
        break;
    case CmdEditedBack:
        EDITTAKEBACK(app);
        break;
    case CmdFullScreen:
        FULLSCREEN(app);
        break;
    case CmdSlideShow:
        SLIDESHOW(app);
        break;
    case CmdScreenEnd:
    case CmdScreenSpace:
    case CmdScreenSlides:
        SCREENKEY(app, code);
        break;
    case CmdCursorLeft:
    case CmdCursorRight:
    case CmdCursorUp:
    case CmdCursorDown:
    case CmdCursorOpen:
    case CmdCursorMark:
    case CmdCursorDelete:
        THUMBKEY(app, code);
        break;
    case CmdTurnShownRight:
    case CmdTurnShownLeft:
    case CmdFlipShown:
        // The subtraction turns 110, 111, 112 into 0, 1, 2, and the marked commands below do the
        // same with 113 to 115. Both runs must stay consecutive and in the same order: right,
        // left, flip.
        TURNSHOWN(app, turnOfCommand(code - CmdTurnShownRight));
        break;
    case CmdTurnMarkedRight:
    case CmdTurnMarkedLeft:
    case CmdFlipMarked:
        TURNMARKED(app, turnOfCommand(code - CmdTurnMarkedRight));
        break;
    case CmdCloseNoticeOrView:
        // RUNPROCEDURE held back the close and noted the window in CloseRequestWindow, so taking
        // it down is left to this command.
        imaging::NOTICECLOSE(app);
        break;
    // Codes that reach this point include the overwrite question's check boxes and answers (20 to
    // 27), CmdEndProgram and the close-box codes 93 and 95.
    default:
        break;
    }
}

void THUMBPAGEBOX(App& app) {
    PAGEBOX(app);
}
// Mind the names: SIZEBOX belongs to the thumbnail window, SIZEBOXES to the image window.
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
    // Unset table entries are 0 too, so a zero handle could otherwise match a picture or edit box
    // that was not created.
    if (under == 0)
        return;
    // These also guard the toolbar and edit box rows below, whose handles are compared without an
    // existence test of their own.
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
        // The popup needs the right button held and f5m22, the item that moves the shown file,
        // enabled.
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
