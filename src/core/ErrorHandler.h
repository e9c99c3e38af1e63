#pragma once
// The one error handler for file and device failures. It shows the failure's message and answers
// Retry (run the failed step again) or GiveUp (the caller continues at the resume point of its
// operation); every other failure takes the fatal path, which ends the program.
#include "folders/FolderState.h"
#include "folders/Recovery.h"
#include "platform/Error.h"

#include <exception>
#include <optional>
#include <string>

struct App;

// Leaves the main loop: thrown by the end of the program and by the fatal path.
struct ProgramEnd {
    int status = 0;
};

ErrorAnswer HANDLEERROR(App& app, const platform::PlatformError& error);

// Makes HANDLEERROR the handler of every file and device step (RETRYING), and FOLDERREADY the
// question for a gone folder (folderReady), from now on.
void connectErrorHandler(App& app);

// A folder whose pictures are shown and that has gone since (a stick pulled, a share lost) is a
// device to make ready, not a folder of bad files: the device question, naming the folder, asks to
// retry or give up. True when the folder is there (again); false when the user gave up.
bool FOLDERREADY(App& app, const std::string& folder);

// The fatal path: releases the drawing handles, deletes the work files, shows ":Bug" and ends the
// program without the selection save.
[[noreturn]] void FATALEXIT(App& app);

// Runs a part of the program (start-up, the main loop): an unexpected exception escaping it
// takes the fatal path. The exit status once the program has ended inside it; nothing when the
// part returned.
template <class Part> std::optional<int> runToProgramEnd(App& app, Part&& part) {
    try {
        try {
            part();
        } catch (const std::exception&) {
            FATALEXIT(app);
        }
    } catch (const ProgramEnd& end) {
        return end.status;
    }
    return std::nullopt;
}
