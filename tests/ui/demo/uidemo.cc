// A small program on the toolkit for the end-to-end test: one window from a template with a
// menu, text in the system's fonts and resource icons. Choosing ファイル > 目印を書く writes the
// marker file named on the command line; 終了 or the close box ends the program.
#include "platform/Files.h"
#include "ui/ColourTable.h"
#include "ui/Toolkit.h"

#include <cstdio>
#include <exception>
#include <string>

namespace {

using namespace ui;

// The item names matter beyond the menu: choosing "marker" or "quit" arrives in run() as the
// procedure MARKER_ON or QUIT_ON. Renaming an item here without its handler would leave the
// command dead.
MenuTemplate demoMenu() {
    MenuItem marker{.name = "marker", .caption = "目印を書く(&M)", .accel = {'M', true}};
    MenuItem sep{.separator = true};
    MenuItem quit{.name = "quit", .caption = "終了(&X)"};
    MenuItem file{.name = "file1", .caption = "ファイル(&F)", .children = {marker, sep, quit}};
    MenuItem sortAsc{.name = "asc", .caption = "昇順(&A)", .checked = true};
    MenuItem view{.name = "view1", .caption = "表示(&V)", .children = {sortAsc}};
    return {"DEMOMENU", {file, view}};
}

FormTemplate demoForm() {
    FormTemplate f{
        .name = "DEMOFORM", .caption = "ツールキットの見本", .outer = {40, 40, 560, 320}};
    f.icon = "CAT4";
    f.font = {"ＭＳ Ｐゴシック", 15, false};
    // Refers to the menu by the name that demoMenu gives it, so the two strings must stay the
    // same.
    f.menu = "DEMOMENU";
    f.backColour = 0xF0F0F0;
    // The picture is 2000 wide in a form of 560, so the bar still reaches the right edge when the
    // window is widened. The edit box lies within the bar's 30 pixels of height.
    f.controls = {
        {.kind = ControlKind::Edit,
         .name = "EDIT1",
         .rect = {232, 2, 40, 24},
         .caption = "1",
         .style = {.digitsOnly = true},
         .font = FontSpec{"ＭＳ Ｐゴシック", 17, false}},
        {.kind = ControlKind::Picture, .name = "PICTURE1", .rect = {0, 0, 2000, 30}},
        {.kind = ControlKind::Combo,
         .name = "COMBO1",
         .rect = {112, 40, 300, 200},
         .font = FontSpec{"ＭＳ Ｐゴシック", 17, false}},
        {.kind = ControlKind::Button,
         .name = "BUTTON6",
         .rect = {440, 230, 80, 24},
         .caption = "ＯＫ"},
    };
    return f;
}

// Paints the sample content once, before the window is shown. Each setFont on the window applies
// to the texts drawn after it, so the order of the calls decides which font a line gets.
void decorate(Toolkit& tk, Handle win) {
    Handle bar = tk.control(win, "PICTURE1");
    // The colour has to be set before clear, which fills the bar with it.
    tk.setBackColour(bar, colourOfCode(14));
    tk.clear(bar);
    const char* icons[] = {"HIRAKU1",  "HOZON1",   "PRNT1",   "COPY2",  "DEL",
                           "ICHIRANI", "CLICKPSH", "PAGE101", "PAGE102"};
    int x = 4;
    for (const char* name : icons) {
        if (Handle b = tk.loadResourceBitmap(name)) {
            tk.drawBitmap(bar, b, x, 5);
            // The pixels are already on the bar, so the bitmap can be released at once.
            tk.deleteBitmap(b);
        }
        // The position moves on even if an icon failed to load, so a missing one leaves a gap and
        // the others keep their places, 24 pixels apart.
        x += 24;
    }
    tk.setFont(win, {"ＭＳ Ｐゴシック", 15, false});
    tk.drawText(win, 16, 46, "画像アドレス", 0x000000);
    tk.setFont(win, {"MS UI Gothic", 20, true});
    tk.drawText(win, 16, 90, "サムネイル画像ウィンドウ", colourOfCode(4));
    tk.setFont(win, {"ＭＳ ゴシック", 18, false});
    tk.drawText(win, 16, 124, "ＭＳ ゴシック: 0123456789 ABC", 0x000000);
    tk.drawRect(win, {12, 84}, {300, 150}, colourOfCode(1));
    if (Handle title = tk.loadResourceBitmap("F3TIT")) {
        tk.blit(win, 0, 170, 540, 16, title, 0, 0);
        tk.deleteBitmap(title);
    }
    Handle combo = tk.control(win, "COMBO1");
    tk.comboAdd(combo, "/home/user/画像/");
    tk.comboAdd(combo, "/home/user/写真/2005/");
    tk.comboSelect(combo, 0);
}

// Returns 2 without a marker path and 0 after a normal end, while main turns an exception into 1,
// so a caller can tell the three apart. The menu and the form are registered before createWindow
// because the window is looked up by its template name.
int run(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s MARKER-FILE\n", argv[0]);
        return 2;
    }
    const std::string marker = argv[1];
    auto tk = Toolkit::createLive(argc, argv);
    tk->registerMenu(demoMenu());
    tk->registerForm(demoForm());
    Handle win = tk->createWindow("DEMOFORM");
    decorate(*tk, win);
    tk->show(win);
    bool running = true;
    // The lambda holds references to locals of run(), which is sound because events are delivered
    // only in the loop below, while those locals still exist.
    tk->setEventProcedure([&](Event& e) {
        if (e.procedure == "MARKER_ON") {
            std::string text = e.procedure + "\n";
            // The marker holds the procedure name and a line end. The atomic write means that a
            // test watching for the file never finds it half written.
            platform::writeFileAtomic(marker, std::vector<std::uint8_t>(text.begin(), text.end()));
            tk->drawText(win, 16, 200, "目印を書きました", colourOfCode(5));
        } else if (e.procedure == "QUIT_ON" || e.procedure == "DEMOFORM_QUERYCLOSE") {
            // Only the flag is cleared here. The loop sees it after the current event has been
            // handled, so the window is not torn down inside its own handler.
            running = false;
        }
    });
    // The window is checked as well as the flag, so the loop also ends if the window disappears
    // some other way. Waiting while nothing is pending keeps the idle program from using the
    // processor.
    while (running && tk->exists(win)) {
        if (tk->eventPending())
            tk->deliverEvent();
        else
            tk->waitForEvent(10);
    }
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    try {
        return run(argc, argv);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "lumicade_uidemo: %s\n", e.what());
        return 1;
    }
}
