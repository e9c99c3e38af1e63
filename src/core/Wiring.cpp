#include "core/Wiring.h"

#include "core/App.h"
#include "fileops/Connect.h"
#include "info/Edit.h"
#include "thumbs/InfoPage.h"
#include "thumbs/OpenFile.h"
#include "thumbs/ThumbWindow.h"
#include "viewer/ImageWindow.h"

void CONNECTPARTS(App& app) {
    CONNECTFILEOPS(app);
    app.folders.ShowFolder = [&app] { SHOWFOLDER(app); };
    app.thumbs.ShowOpened = [](App& a) {
        OPENIMAGEWINDOW(a);
        SHOWCURRENT(a);
    };
    app.thumbs.ShowListEntry = [](App& a) { SHOWIMAGE(a); };
    app.viewer.Hooks.OpenDialog = [](App& a) { OPENDIALOG(a); };
    app.viewer.Hooks.EditStart = [](App& a, int mode) { EDITSTART(a, mode); };
    app.info.window.RedrawInfoList = [](App& a) { INFOPAGE(a); };
}
