#include "fileops/Trashing.h"

#include "core/App.h"
#include "folders/Recovery.h"
#include "platform/Trash.h"
#include "ui/Toolkit.h"

namespace {

// The question's owner: the window whose delete command runs.
ui::Handle ownerOf(App& app) {
    const int window = app.core.OperationCode == OpDeleteShown ? WinImage : WinThumbs;
    const ui::Handle h = app.core.WindowHandle[window];
    return h != 0 && app.tk.exists(h) ? h : 0;
}

bool permanentAgreed(App& app, const std::string& path) {
    FileOpsState& s = app.fileops;
    if (s.PermanentAnswer == 0) {
        // Nothing keeps a copy: a hasty Enter must not destroy the file.
        const ui::Answer a = app.tk.messageBox(
            ownerOf(app), path + " はごみ箱に移動できません。\r完全に削除しますか？",
            "ファイル削除の確認", ui::Buttons::YesNo, ui::Icon::Warning, ui::Answer::No);
        s.PermanentAnswer = a == ui::Answer::Yes ? 1 : 2;
    }
    return s.PermanentAnswer == 1;
}

} // namespace

void RESETPERMANENT(App& app) {
    app.fileops.PermanentAnswer = 0;
}

TrashStep TRASHFILE(App& app, const std::string& path) {
    platform::TrashOutcome out;
    if (!RETRYING(app, [&] { out = platform::moveToTrash(path); }))
        return TrashStep::GaveUp;
    if (out.result == platform::TrashResult::Stuck)
        return TrashStep::Permanent; // which reports why the file cannot go, as it always did
    if (out.result != platform::TrashResult::Unavailable)
        return TrashStep::Trashed;
    return permanentAgreed(app, path) ? TrashStep::Permanent : TrashStep::Kept;
}
