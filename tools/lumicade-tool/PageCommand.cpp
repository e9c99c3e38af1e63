/*
 * Draws one page of a folder's thumbnails without a visible screen and writes it as a bitmap. The
 * forms, bitmaps and canvas window are set up first; then the folder becomes the sole entry of the
 * folder list and is shown, which draws page 1. A later page is drawn by a second call. The result
 * is taken from slot 4, where the drawing leaves it. Exit codes are 0 for success, 1 for nothing
 * to draw and 2 for wrong arguments.
 */
#include "PageCommand.h"

#include "core/App.h"
#include "core/Forms.h"
#include "core/Startup.h"
#include "imaging/BmpFile.h"
#include "imaging/Slots.h"
#include "thumbs/Forms.h"
#include "thumbs/ThumbPage.h"
#include "thumbs/ThumbWindow.h"
#include "ui/ScriptedDesk.h"
#include "ui/Toolkit.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstring>

namespace {

// The hidden notice window that serves as the cell canvas, as start-up makes it.
void prepareCanvas(App& app) {
    const ui::Handle canvas = app.tk.createWindow("FORM4");
    app.core.WindowHandle[WinNotice] = canvas;
    app.tk.setClientSize(canvas, 0, 0);
    app.tk.show(canvas);
}

int pageArgument(const std::vector<std::string>& args) {
    if (args.size() < 3)
        return 1;
    int page = 0;
    const std::string& text = args[2];
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), page);
    // 0 marks a bad page number. The whole text must be used up, so "2x" fails, as do "0", "-1"
    // and a number too large for int.
    return ec == std::errc() && end == text.data() + text.size() && page >= 1 ? page : 0;
}

// Slot 4's description and pixel string as a bitmap file.
void writeSlot4(App& app, const std::string& out) {
    imaging::SlotTables& s = app.imaging.Slots;
    // The buffer is sized for slot 4 before the copy, and the shorter of the two lengths limits
    // what is copied.
    imaging::BUFFIT(s, 4);
    const std::vector<std::uint8_t>& pixels = s.PixelString[4];
    std::memcpy(s.PixelBuf.data(), pixels.data(), std::min(pixels.size(), s.PixelBuf.size()));
    imaging::BMPWRITE(app.imaging, out, 4);
}

} // namespace

int pageCommand(App& app, const std::vector<std::string>& args) {
    const int page = pageArgument(args);
    if (args.size() < 2 || args.size() > 3 || page == 0) {
        std::fputs("usage: lumicade-tool page FOLDER OUT.bmp [PAGE]\n", stderr);
        return 2;
    }
    // The cast is unchecked: the caller must have built the toolkit on a scripted desk, as main
    // does.
    auto& desk = static_cast<ui::ScriptedDesk&>(app.tk.desk());
    for (int i = 0; i < 2; ++i) // the plug-in notice and the empty-folder message, if they come
        desk.queueAnswer(ui::Answer::Ok);
    registerCoreForms(app.tk);
    registerThumbForms(app.tk);
    LOADBITMAPS(app);
    prepareCanvas(app);
    std::string folder = args[0];
    if (folder.empty() || folder.back() != '/')
        folder += '/';
    app.folders.FolderList = {folder};
    app.folders.FolderCount = 1;
    app.folders.FolderIndex = 0;
    // The first page is drawn by the folder's display itself: that is the drawing timed for it.
    using Clock = std::chrono::steady_clock;
    auto start = Clock::now();
    SHOWFOLDER(app);
    std::chrono::duration<double, std::milli> took = Clock::now() - start;
    if (!thumbs::thumbWindowExists(app)) {
        std::fprintf(stderr, "%s: no image to show\n", args[0].c_str());
        return 1;
    }
    ThumbState& t = app.thumbs;
    if (page > t.PageCount) {
        std::fprintf(stderr, "%s: page %d of %.0f does not exist\n", args[0].c_str(), page,
                     double(t.PageCount));
        return 1;
    }
    // Page 1 is already drawn, and its time already taken; another page replaces both.
    if (page != 1) {
        t.PageNumber = float(page);
        start = Clock::now();
        THUMBPAGE(app);
        took = Clock::now() - start;
    }
    // Drawing the other page can end with the window gone, so its existence is checked again
    // before slot 4 is used.
    if (!thumbs::thumbWindowExists(app)) {
        std::fprintf(stderr, "%s: no image could be decoded\n", args[0].c_str());
        return 1;
    }
    writeSlot4(app, args[1]);
    // The last page may be part full: with 20 to a page and 45 images, page 3 holds 45 - 40 = 5.
    std::printf("page %d of %.0f: %d images, %.1f ms\n", page, double(t.PageCount),
                std::min(t.PerPage, app.folders.ImageCount - (page - 1) * t.PerPage), took.count());
    return 0;
}
