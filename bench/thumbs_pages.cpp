// Thumbnail page benchmark (not run by CI):
//   thumbs_pages FOLDER CACHE
// draws page 1 of FOLDER sequentially (every file decoded in turn, reduced), with the
// decode-ahead on a cold and on a warm thumbnail cache (CACHE/thumbnails, emptied first), and
// pages through the whole folder with a cold cache, back to back and with a pause between pages.
#include "core/App.h"
#include "core/Forms.h"
#include "core/Startup.h"
#include "folders/WorkFiles.h"
#include "platform/Cores.h"
#include "platform/Files.h"
#include "thumbs/DecodeAhead.h"
#include "thumbs/Forms.h"
#include "thumbs/ThumbPage.h"
#include "thumbs/ThumbWindow.h"
#include "ui/ScriptedDesk.h"
#include "ui/Toolkit.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <sys/resource.h>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// Times the whole THUMBPAGE call on the calling thread; pages count from 1.
double pageMs(App& app, int page) {
    app.thumbs.PageNumber = float(page);
    const auto start = Clock::now();
    THUMBPAGE(app);
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Drops the present decode-ahead before the settings change, so the next page starts without its
// results. The callers pass 0 workers for the sequential run and -1 for the decode-ahead.
void fresh(App& app, int workers, const std::string& cache) {
    app.thumbs.Ahead.reset();
    app.thumbs.DecodeWorkers = workers;
    app.thumbs.ThumbCacheFolder = cache;
}

void paging(App& app, const std::string& cache, int pauseMs) {
    std::error_code ec;
    // With an error_code a failure to delete does not throw, and the run goes on.
    std::filesystem::remove_all(cache, ec);
    fresh(app, -1, cache);
    std::vector<double> times;
    for (int p = 1; p <= int(app.thumbs.PageCount); ++p) {
        times.push_back(pageMs(app, p));
        // The pause follows the measurement, so it is not part of any printed time; it only gives
        // the decode-ahead a head start on the next page.
        std::this_thread::sleep_for(std::chrono::milliseconds(pauseMs));
    }
    std::printf("paging, %d ms between pages:", pauseMs);
    for (double t : times)
        std::printf(" %.0f", t);
    std::printf(" ms\n");
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fputs("usage: thumbs_pages FOLDER CACHE\n", stderr);
        return 2;
    }
    // The final 0 keeps a value that the user has already set. It comes before the toolkit is
    // created, so that Qt finds the rule when it starts.
    setenv("QT_LOGGING_RULES", "*.warning=false", 0);
    ui::ScriptedDesk desk;
    std::unique_ptr<ui::Toolkit> tk = ui::Toolkit::createForTests(desk);
    App app(*tk);
    initFolderPaths(app.folders, platform::programFolder(), homeFolderFromEnvironment());
    // Nobody sits at a scripted desk, so the answers are queued before the calls that follow.
    for (int i = 0; i < 2; ++i)
        desk.queueAnswer(ui::Answer::Ok);
    registerCoreForms(app.tk);
    registerThumbForms(app.tk);
    LOADBITMAPS(app);
    // Windows are created by form name, so this comes after the registrations.
    const ui::Handle canvas = app.tk.createWindow("FORM4");
    app.core.WindowHandle[WinNotice] = canvas;
    app.tk.setClientSize(canvas, 0, 0);
    app.tk.show(canvas);
    // The scan changes the current folder: both paths are made absolute first.
    const std::string folder = std::filesystem::absolute(argv[1]).lexically_normal().string() + "/";
    // Only this subfolder is emptied between the runs; other contents of the CACHE folder stay.
    const std::string cache =
        std::filesystem::absolute(argv[2]).lexically_normal().string() + "/thumbnails";

    fresh(app, 0, "");
    app.folders.FolderList = {folder};
    app.folders.FolderCount = 1;
    app.folders.FolderIndex = 0;
    // Opens the folder once, untimed; the counts printed below and the pages drawn later rest on
    // this call.
    SHOWFOLDER(app);
    if (!thumbs::thumbWindowExists(app)) {
        std::fprintf(stderr, "%s: no image to show (%d files)\n", argv[1], app.folders.ImageCount);
        return 1;
    }
    // One core is left out of the number of workers, but at least one remains: 8 usable cores
    // print 7, a single one prints 1.
    std::printf("%d files, %d per page, %u workers\n", app.folders.ImageCount, app.thumbs.PerPage,
                std::max(1u, platform::usableCores() - 1));
    for (int run = 0; run < 3; ++run) {
        // The order of the three measurements matters: the cache is emptied after the sequential
        // page, the cold page then fills it, and the warm page reads it. The fresh() between the
        // last two drops what is held in memory, so only the files on disk can help.
        fresh(app, 0, "");
        const double sequential = pageMs(app, 1);
        std::error_code ec;
        std::filesystem::remove_all(cache, ec);
        fresh(app, -1, cache);
        const double cold = pageMs(app, 1);
        fresh(app, -1, cache);
        const double warm = pageMs(app, 1);
        std::printf("page 1: sequential reduced %.0f ms, decode-ahead cold %.0f ms, warm %.1f ms\n",
                    sequential, cold, warm);
    }
    // A folder that fits on one page has nothing to page through.
    if (app.thumbs.PageCount > 1) {
        paging(app, cache, 0);
        paging(app, cache, 300);
    }
    app.thumbs.Ahead.reset();
    // The peak covers the whole process, with all runs above, and not the last one alone.
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    std::printf("peak memory %ld MiB\n", u.ru_maxrss / 1024);
    return 0;
}
