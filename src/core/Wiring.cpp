/*
 * Fills the App's function hooks, so that the core, folder, thumbnail, viewer and information
 * parts can call one another without including each other's headers.
 */
#include "core/Wiring.h"

#include "core/App.h"
#include "core/EndRequests.h"
#include "core/Shutdown.h"
#include "fileops/Connect.h"
#include "fileops/CopyMove.h"
#include "fileops/Delete.h"
#include "info/Edit.h"
#include "thumbs/InfoPage.h"
#include "thumbs/OpenFile.h"
#include "thumbs/ThumbWindow.h"
#include "viewer/ImageWindow.h"
#include "viewer/Saving.h"

void connectCoreHooks(App& app) {
    app.core.Hooks.CloseThumbs = [](App& a) { CLOSETHUMBS(a); };
    app.core.Hooks.EndIfRequested = [](App& a) { endIfRequested(a); };
}

void CONNECTPARTS(App& app) {
    connectCoreHooks(app);
    CONNECTFILEOPS(app);
    // This hook takes no argument and holds a reference to the App, so it must not be called after
    // the App is gone.
    app.folders.ShowFolder = [&app] { SHOWFOLDER(app); };
    // The image window is opened before the current image is shown in it.
    app.thumbs.ShowOpened = [](App& a) {
        OPENIMAGEWINDOW(a);
        SHOWCURRENT(a);
    };
    app.thumbs.ShowListEntry = [](App& a) { SHOWIMAGE(a); };
    app.viewer.Hooks.OpenDialog = [](App& a) { OPENDIALOG(a); };
    app.viewer.Hooks.EditStart = [](App& a, int mode) { EDITSTART(a, mode); };
    app.thumbs.SavePage = [](App& a) { SAVEPAGE(a); };
    // Printing goes through the same EDITSTART as the viewer's hook, with the mode fixed at 3.
    app.thumbs.PrintPage = [](App& a) { EDITSTART(a, 3); };
    app.thumbs.CopyMarked = [](App& a) { COPYMARKED(a); };
    app.thumbs.DeleteMarked = [](App& a) { DELETEMARKED(a); };
    app.info.window.RedrawInfoList = [](App& a) { INFOPAGE(a); };
}
