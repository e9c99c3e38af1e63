// Lumicade10: the image browser. Start-up, then the main loop until the program ends.
#include "core/App.h"
#include "core/CommandTable.h"
#include "core/EndRequests.h"
#include "core/ErrorHandler.h"
#include "core/MainLoop.h"
#include "core/OpenFromOutside.h"
#include "core/Startup.h"
#include "folders/FolderWindow.h"
#include "folders/WorkFiles.h"
#include "imaging/LoadAhead.h"
#include "platform/Files.h"
#include "platform/LargeBlocks.h"
#include "ui/Toolkit.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>

namespace {

// The private work folder goes on every way out of main, whatever ended the program.
class WorkFolderGuard {
public:
    explicit WorkFolderGuard(const FileLocations& places) : work_(makeWorkFiles(places)) {}
    ~WorkFolderGuard() { removeWorkFolder(work_); }
    WorkFolderGuard(const WorkFolderGuard&) = delete;
    WorkFolderGuard& operator=(const WorkFolderGuard&) = delete;

private:
    WorkFiles work_;
};

std::vector<std::string> argumentsOf(int argc, char** argv) {
    return std::vector<std::string>(argv + 1, argv + argc);
}

// Qt ends the process with exit() when its display connection breaks; an exit handler reaches
// the program only through this pointer, set while the program runs.
App* runningApp = nullptr;

void endOnExit() {
    if (runningApp)
        endWithoutDisplay(*runningApp);
}

class Running {
public:
    explicit Running(App& app) {
        runningApp = &app;
        std::atexit(endOnExit);
    }
    ~Running() { runningApp = nullptr; }
    Running(const Running&) = delete;
    Running& operator=(const Running&) = delete;
};

int run(ui::Toolkit& tk, const FileLocations& places, const std::vector<std::string>& paths,
        std::unique_ptr<imaging::LoadAhead> ahead) {
    App app(tk);
    app.imaging.Loader.Ahead = std::move(ahead);
    const Running running(app);
    tk.setEventProcedure([&app](ui::Event& e) { RUNPROCEDURE(app, e); });
    catchEndRequests(app);
    const LockWaitNotice lockWaits(app);
    const auto start = [&] {
        STARTUP(app, places, !paths.empty());
        endIfRequested(app); // a signal that dismissed a box of the start-up
        // A path that cannot be shown leaves the program as after a plain start.
        if (!paths.empty() && !OPENPATH(app, paths.front()))
            SHOWSTART(app);
    };
    if (const auto end = runToProgramEnd(app, start))
        return *end;
    return MAINLOOP(app);
}

int fail(const char* what) {
    std::fprintf(stderr, "lumicade: %s\n", what);
    return 1;
}

} // namespace

int main(int argc, char** argv) {
    // Before the toolkit, so that these need no display.
    const CommandLine early = parseCommandLine(argumentsOf(argc, argv));
    if (early.help || early.version) {
        std::fputs((early.help ? usageText() : versionText()).c_str(), stdout);
        return 0;
    }
    platform::returnLargeFreedBlocks();
    // The picture asked for is decoded while the toolkit and the windows are made.
    auto ahead = std::make_unique<imaging::LoadAhead>();
    if (!early.paths.empty())
        ahead->start(absolutePath(pathOfArgument(early.paths.front())), imaging::PixelBuffer(0),
                     SIZE_MAX);
    // The toolkit first: without a display the program ends before it has made anything.
    std::unique_ptr<ui::Toolkit> tk;
    try {
        tk = ui::Toolkit::createLive(argc, argv); // takes the toolkit's own options out of argv
    } catch (const std::exception& e) {
        return fail(e.what());
    }
    FileLocations places;
    try {
        places = locateFiles(platform::programFolder());
    } catch (const std::exception& e) {
        return fail(e.what());
    }
    const WorkFolderGuard guard(places);
    CommandLine line = parseCommandLine(argumentsOf(argc, argv));
    if (!line.unknownOption.empty()) {
        std::fprintf(stderr, "lumicade: unknown option %s\n%s", line.unknownOption.c_str(),
                     usageText().c_str());
        return 2;
    }
    // Taken from the current folder now: the scans change it.
    for (std::string& path : line.paths)
        path = absolutePath(pathOfArgument(path));
    return run(*tk, places, line.paths, std::move(ahead));
}
