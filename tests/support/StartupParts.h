#pragma once
// The steps of start-up that the window tests share, short of the folder window, the folder list
// and the plug-in check: the forms of every window, the program folder's paths and delivered
// files, the screen values, the bitmap tables and the hidden notice window (the cell canvas).
// The image library's formats are available, no plug-in's.
#include "core/App.h"
#include "core/Forms.h"
#include "core/Startup.h"
#include "fileops/Forms.h"
#include "folders/WorkFiles.h"
#include "imaging/PluginNotice.h"
#include "info/Forms.h"
#include "support/TempFolder.h"
#include "thumbs/Forms.h"
#include "ui/resources/DeliveredFiles.h"
#include "viewer/Forms.h"

namespace testsupport {

inline void startWindowParts(App& app, const TempFolder& program) {
    ui::Toolkit& tk = app.tk;
    registerCoreForms(tk);
    registerThumbForms(tk);
    registerViewerForms(tk);
    registerInfoForms(tk);
    registerNoticeForms(tk);
    registerFileOpsForms(tk);
    initFolderPaths(app.folders, program.folder(), program.path());
    app.info.comments.folder = program.folder();
    ui::resources::writeDeliveredFiles(program.folder());
    SCREENVALUES(app);
    LOADBITMAPS(app);
    NOTICEWINDOW(app);
    app.folders.LoaderAvailable.fill(0);
    for (int format = 1; format <= 4; ++format)
        app.folders.LoaderAvailable[std::size_t(format)] = 1;
}

} // namespace testsupport
