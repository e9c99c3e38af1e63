#include "core/MainLoop.h"

#include "core/App.h"
#include "core/CommandTable.h"
#include "core/Commands.h"
#include "core/ErrorHandler.h"
#include "core/Shutdown.h"
#include "folders/FolderWindow.h"
#include "info/Edit.h"
#include "ui/Toolkit.h"
#include "viewer/ImageWindow.h"
#include "viewer/SlideShow.h"

namespace {

// An idle pass waits for the next window-system event (pointer motion over our windows
// included); after a second without any, the waits grow so that an idle program costs nothing.
constexpr int kIdleWaitMs = 10;
constexpr int kLongIdleWaitMs = 250;
constexpr int kPassesBeforeLongWait = 100;

int idleWait(CoreState& c, ui::Point pointer) {
    if (pointer != c.LastPointer) {
        c.LastPointer = pointer;
        c.IdlePasses = 0;
    }
    return ++c.IdlePasses > kPassesBeforeLongWait ? kLongIdleWaitMs : kIdleWaitMs;
}

ui::Handle window(App& app, int number) {
    return app.core.WindowHandle[number];
}

bool windowExists(App& app, int number) {
    const ui::Handle h = window(app, number);
    return h != 0 && app.tk.exists(h);
}

// Step 2: every window that became the foreground one is remembered once.
void trackForeground(App& app) {
    CoreState& c = app.core;
    const ui::Handle fg = app.tk.foregroundWindow();
    if (c.ForegroundCount > 490)
        c.ForegroundCount = 0;
    for (int i = 0; i < c.ForegroundCount; ++i)
        if (c.ForegroundList[i].handle == fg)
            return;
    c.ForegroundList[c.ForegroundCount] = {fg, 0};
    ++c.ForegroundCount;
}

bool enterOn(App& app, std::initializer_list<int> edits) {
    const ui::Handle focus = app.tk.focusNow();
    if (focus == 0 || !app.tk.keyDown(ui::vk::Return))
        return false;
    for (int n : edits)
        if (app.core.EditHandle[n] != 0 && app.core.EditHandle[n] == focus)
            return true;
    return false;
}

// Step 4.3: the image window's picture comes back whenever another window moved, vanished or
// was restored over it.
void watchForeground(App& app) {
    CoreState& c = app.core;
    if (c.RedrawPending == 1)
        REPAINTIMAGE(app);
    const ui::Handle fg = app.tk.foregroundWindow();
    const ui::Rect r = fg != 0 ? app.tk.outerRect(fg) : ui::Rect{};
    const std::array<int, 4> rect{r.x, r.y, r.right(), r.bottom()};
    if (fg != c.RememberedForeground) {
        c.RememberedForeground = fg;
        c.RememberedRect = {-10000, -10000, -20000, -20000};
    }
    if (rect != c.RememberedRect) {
        c.RememberedRect = rect;
        REPAINTIMAGE(app);
    }
    for (int i = 0; i < c.ForegroundCount; ++i) {
        ForegroundEntry& e = c.ForegroundList[i];
        if (e.state == 2)
            continue;
        if (!app.tk.exists(e.handle)) {
            REPAINTIMAGE(app);
            e.state = 2;
        } else if (app.tk.isMinimised(e.handle)) {
            e.state = 0;
        } else if (e.state == 0) {
            REPAINTIMAGE(app);
            e.state = 1;
        }
    }
}

void watchImageWindow(App& app) {
    CoreState& c = app.core;
    if (enterOn(app, {5, 6})) {
        IMAGESIZEBOXES(app);
        c.RedrawPending = 1;
    }
    const bool left = app.tk.mouseDown(ui::MouseButton::Left);
    IMAGEDRAG(app, left);
    if (left || app.tk.mouseDown(ui::MouseButton::Right)) {
        // On 256-colour screens the picture is drawn from its bitmap while a button is held.
        if (c.ScreenDepth == 8) {
            const auto& r = app.viewer.RepaintState;
            app.tk.drawBitmap(app.core.WindowHandle[WinImage], app.core.Bitmap[65], r[0], r[1]);
        } else {
            REPAINTIMAGE(app);
        }
        return;
    }
    if (c.ScreenDepth != 8)
        watchForeground(app);
}

// Step 6: the close commands are tested on every pass, not only after a delivery.
void closeCommands(App& app) {
    if (app.core.EndRequested) // whatever loop took the close command, the program ends
        EXITAPP(app);
    switch (app.core.CommandCode) {
    case CmdEndProgram:
        EXITAPP(app);
    case CmdCloseThumbsWindow:
        CLOSETHUMBS(app);
        break;
    case CmdCloseImageWindow:
        CLOSEIMAGE(app);
        break;
    case CmdCloseNoticeOrView:
        RUNCOMMAND(app, CmdCloseNoticeOrView);
        break;
    default:
        break;
    }
}

} // namespace

void DISPATCH(App& app) {
    app.core.CommandCode = 0;
    app.tk.deliverEvent();
    RUNCOMMAND(app, app.core.CommandCode);
}

void MAINPASS(App& app) {
    CoreState& c = app.core;
    if (app.tk.eventPending()) {
        DISPATCH(app);
        c.RedrawPending = 1;
        c.IdlePasses = 0;
    } else {
        app.tk.waitForEvent(idleWait(c, app.tk.cursorPos()));
    }
    trackForeground(app);
    if (windowExists(app, WinThumbs)) {
        if (enterOn(app, {1})) {
            THUMBPAGEBOX(app);
            c.RedrawPending = 1;
        }
        if (enterOn(app, {2, 3})) {
            THUMBSIZEBOXES(app);
            c.RedrawPending = 1;
        }
    }
    if (windowExists(app, WinImage))
        watchImageWindow(app);
    SCREENWATCH(app, ScreenState::Clock::now());
    if (app.fileops.RenameOpen && enterOn(app, {7})) {
        RENAMEENTER(app);
        c.RedrawPending = 1;
    }
    closeCommands(app);
    EDITWATCH(app);
    HOVER(app);
    EDITWATCHEND(app);
}

int MAINLOOP(App& app) {
    // The passes end only through ProgramEnd.
    return *runToProgramEnd(app, [&app] {
        for (;;)
            MAINPASS(app);
    });
}
