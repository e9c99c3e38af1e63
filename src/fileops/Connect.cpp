/*
 * Points the thumbnail and viewer hooks at the file operations; CONNECTPARTS runs it with the
 * other connections before any window exists.
 */
#include "fileops/Connect.h"

#include "core/App.h"
#include "fileops/ContextMenu.h"
#include "fileops/CopyMove.h"
#include "fileops/Delete.h"
#include "fileops/Rename.h"

void CONNECTFILEOPS(App& app) {
    app.thumbs.RenameCommit = [](App& a) { RENAMECOMMIT(a); };
    app.thumbs.PopupThumb = [](App& a) { return POPUPTHUMB(a); };
    app.viewer.Hooks.CopyShown = [](App& a) { COPYSHOWN(a); };
    app.viewer.Hooks.DeleteShown = [](App& a) { DELETESHOWN(a); };
}
