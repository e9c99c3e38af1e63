#pragma once
// Runs a file or device step under the error handler: Retry runs the step again, GiveUp ends it.
#include "core/App.h"
#include "folders/FolderState.h"
#include "platform/Error.h"

#include <utility>

// The handler's operation code for the program's own files (work files, type icons, the folder
// list): a full or read-only disk is offered for Retry, a denied access is told; either way a
// step given up leaves the program running.
inline constexpr std::int16_t OperationOwnFiles = 7;

// True when the step completed; false when the handler gave it up. Without a handler the failure
// propagates.
template <class Step> bool runRecoverable(const FolderState& st, Step&& step) {
    for (;;) {
        try {
            step();
            return true;
        } catch (const platform::PlatformError& e) {
            if (!st.OnFileError)
                throw;
            if (st.OnFileError(e) == ErrorAnswer::GiveUp)
                return false;
        }
    }
}

// A write of one of the program's own files, under the handler. False when it was given up.
template <class Step> bool ownFileStep(App& app, Step&& step) {
    app.core.OperationCode = OperationOwnFiles;
    return runRecoverable(app.folders, std::forward<Step>(step));
}
