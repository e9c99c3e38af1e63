#pragma once
// Runs a file or device step under the error handler the core connects: Retry runs the step
// again, GiveUp ends it.
#include "core/App.h"
#include "folders/FolderState.h"
#include "platform/Error.h"
#include "platform/Files.h"

#include <utility>

// Operation codes of the file operations, set when they start and never reset: the handler reads
// them to tell which failures an operation survives.
enum OperationCodes : int {
    OpCopyMove = 1,
    OpFolderSearch = 2,
    OpRename = 3,
    OpDeleteMarked = 5,
    OpDeleteShown = 6,
    // The program's own files (work files, type icons, the folder list): a full or read-only
    // disk is offered for Retry, a denied access is told; either way a step given up leaves the
    // program running.
    OpOwnFiles = 7,
    OpTurn = 8,
};

// True when the step completed, false when the handler gave it up. Without a handler the failure
// propagates.
template <class Step> bool RETRYING(App& app, Step&& step) {
    return platform::retrying(app.folders.OnFileError, std::forward<Step>(step));
}

// A write of one of the program's own files, under the handler. False when it was given up.
template <class Step> bool ownFileStep(App& app, Step&& step) {
    app.core.OperationCode = OpOwnFiles;
    return RETRYING(app, std::forward<Step>(step));
}

// True when the folder is there, or once the handler's device question has seen it back; false
// when the user gave it up. Without a handler a gone folder is given up.
inline bool folderReady(App& app, const std::string& folder) {
    const FolderState& st = app.folders;
    return st.OnFolderGone ? st.OnFolderGone(folder) : platform::folderExists(folder);
}
