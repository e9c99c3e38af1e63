#pragma once
// Runs a file or device step under the error handler: Retry runs the step again, GiveUp ends it.
#include "folders/FolderState.h"
#include "platform/Error.h"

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
