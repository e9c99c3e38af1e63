// Lumicade10: the image browser. Start-up, then the main loop until the program ends.
#include "core/App.h"
#include "core/CommandTable.h"
#include "core/ErrorHandler.h"
#include "core/MainLoop.h"
#include "core/Startup.h"
#include "folders/WorkFiles.h"
#include "platform/Files.h"
#include "platform/LargeBlocks.h"
#include "ui/Toolkit.h"

#include <cstdio>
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

int run(ui::Toolkit& tk, const FileLocations& places) {
    App app(tk);
    tk.setEventProcedure([&app](ui::Event& e) { RUNPROCEDURE(app, e); });
    if (const auto end = runToProgramEnd(app, [&] { STARTUP(app, places); }))
        return *end;
    return MAINLOOP(app);
}

} // namespace

int main(int argc, char** argv) {
    platform::returnLargeFreedBlocks();
    std::unique_ptr<ui::Toolkit> tk;
    FileLocations places;
    try {
        places = locateFiles(platform::programFolder());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "Lumicade10: %s\n", e.what());
        return 1;
    }
    const WorkFolderGuard guard(places);
    try {
        tk = ui::Toolkit::createLive(argc, argv);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "Lumicade10: %s\n", e.what());
        return 1;
    }
    return run(*tk, places);
}
