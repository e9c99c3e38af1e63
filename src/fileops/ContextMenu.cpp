/*
 * Runs the context menu MENU3 for both windows and carries out the choice. POPUPTHUMB and
 * POPUPSHOWN enable the items that suit their window, wait for the choice and call the matching
 * operation, leaving the result in AnswerByte. SHARPVIEW borrows the notice window for a
 * full-screen picture and holds control in its own wait loops until a mouse press.
 */
#include "fileops/ContextMenu.h"

#include "core/App.h"
#include "fileops/CopyMove.h"
#include "fileops/Delete.h"
#include "fileops/Previews.h"
#include "fileops/Rename.h"
#include "info/InfoWindow.h"
#include "thumbs/OpenFile.h"
#include "ui/Toolkit.h"

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>

namespace {

constexpr const char* kMenu = "MENU3";
constexpr std::uint8_t kDismissed = 6;

bool buttonDownIn(App& app, ui::Handle w) {
    return app.tk.mouseDownIn(w, ui::MouseButton::Left) ||
           app.tk.mouseDownIn(w, ui::MouseButton::Right);
}

bool buttonDown(App& app) {
    return app.tk.mouseDown(ui::MouseButton::Left) || app.tk.mouseDown(ui::MouseButton::Right);
}

// Polls the desk; a pending event is left for the main loop, so the wait must not spin on it.
void idle(App& app) {
    // The main loop does not run during SHARPVIEW's waits, so a request to end the program has to
    // be checked here.
    app.core.Hooks.EndIfRequested(app);
    if (app.tk.waitForEvent(10))
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
}

// A dismissed menu: the click that dismissed it must not reach the window.
bool dismissed(App& app, const std::string& choice, ui::Handle window) {
    if (choice != ui::kMenuDismissed)
        return false;
    // Events are processed until both buttons are up in the window, while the caller has not yet
    // returned.
    while (buttonDownIn(app, window))
        app.tk.processPending();
    app.fileops.AnswerByte = kDismissed;
    return true;
}

std::string showMenu(App& app, int window) {
    const ui::Handle w = app.core.WindowHandle[window];
    return app.tk.popupMenu(kMenu, app.tk.cursorPos(), w);
}

} // namespace

PopupOutcome POPUPTHUMB(App& app) {
    ui::Toolkit& tk = app.tk;
    app.fileops.AnswerByte = 0;
    // Both windows share this one menu, so each sets all three items every time instead of relying
    // on what the other left.
    tk.setPopupEnabled(kMenu, "sel1", true);
    tk.setPopupEnabled(kMenu, "sel3", true);
    tk.setPopupEnabled(kMenu, "sel4", false);
    app.core.RedrawPending = 1;
    // Read before the menu opens, so the choice acts on the entry it was opened for even if the
    // pointer moves to another meanwhile.
    const int index = app.thumbs.HoverIndex;
    const std::string choice = showMenu(app, WinThumbs);
    if (dismissed(app, choice, app.core.WindowHandle[WinThumbs]))
        return PopupOutcome::Dismissed;
    // Only move, copy and delete keep this value; every other choice turns it into EntryOnly.
    PopupOutcome outcome = PopupOutcome::MarkedEntries;
    if (choice == "sel21")
        MOVEMARKED(app);
    else if (choice == "sel22")
        COPYMARKED(app);
    else if (choice == "sel23")
        DELETEMARKED(app);
    else
        outcome = PopupOutcome::EntryOnly;
    if (choice == "sel1")
        SHOWENTRY(app, index);
    else if (choice == "sel3")
        RENAMEBEGIN(app, index);
    else if (choice == "sel5" && index >= 0 && index < app.folders.ImageCount)
        INFOWINDOW(app, ImageEntry(app.folders.ImageList[index]));
    app.fileops.AnswerByte = 0;
    return outcome;
}

void POPUPSHOWN(App& app) {
    ui::Toolkit& tk = app.tk;
    app.fileops.AnswerByte = 0;
    tk.setPopupEnabled(kMenu, "sel1", false);
    tk.setPopupEnabled(kMenu, "sel3", false);
    tk.setPopupEnabled(kMenu, "sel4",
                       app.core.ScreenDepth == 8 && app.viewer.CurrentEntry.bitCount > 8);
    const std::string choice = showMenu(app, WinImage);
    if (dismissed(app, choice, app.core.WindowHandle[WinImage]))
        return;
    if (choice == "sel21")
        MOVESHOWN(app);
    else if (choice == "sel22")
        COPYSHOWN(app);
    else if (choice == "sel23")
        DELETESHOWN(app);
    else if (choice == "sel4")
        SHARPVIEW(app);
    else if (choice == "sel5")
        INFOWINDOW(app, ImageEntry(app.viewer.CurrentEntry));
    app.fileops.AnswerByte = 0;
}

void SHARPVIEW(App& app) {
    ui::Toolkit& tk = app.tk;
    const ui::Handle notice = app.core.WindowHandle[WinNotice];
    if (notice == 0 || !tk.exists(notice))
        return;
    imaging::LoadGlobals& load = app.imaging.Load;
    // Set for this decode and put back to 0 at the end, so that later loads are not reduced.
    load.ColourReduction = 1;
    const bool decoded = fileops::decode(app, app.viewer.FullPath, 4);
    tk.setBackColour(notice, app.core.ImageBackColour);
    tk.move(notice, 0, 0);
    tk.setClientSize(notice, tk.screenWidth(), tk.screenHeight());
    tk.clear(notice);
    tk.show(notice);
    tk.raise(notice);
    // After a failed decode the screen still shows the plain background, and a press ends it in
    // the same way.
    if (decoded) {
        const ViewerState& v = app.viewer;
        const ui::Rect client = tk.clientRect(notice);
        // Centres the picture: a client width of 1920 and a picture of 800 give 560. A picture
        // wider than the client would give a negative offset and starts at 0 instead.
        const int x = std::max(0, (client.w - v.ShownWidth) / 2);
        const int y = std::max(0, (client.h - v.ShownHeight) / 2);
        fileops::drawDecoded(app, notice, x, y, v.ShownWidth, v.ShownHeight);
    }
    // The press that chose the menu item does not end the view: only the next one does.
    while (buttonDown(app))
        idle(app);
    while (!buttonDown(app))
        idle(app);
    // Back to an empty client area, the resting state NOTICEWINDOW gave it; the window is not
    // destroyed and can be used again.
    tk.setClientSize(notice, 0, 0);
    tk.setBackColour(notice, 0xFFFFFF);
    tk.clear(notice);
    load.ColourReduction = 0;
}
