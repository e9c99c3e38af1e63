#pragma once
// The window toolkit the subsystems call. One Toolkit per program (or per test); it owns every
// window, control, bitmap object and drawing surface, the event queue and the platform::Gdi.
// Qt stays behind this header.
//
// Coordinates: screen coordinates for windows (outer rectangles, pointer); client coordinates for
// controls and drawing. A window's outer rectangle is its client rectangle grown by the system
// metrics below (frame on every side, caption and menu bar on top), so that
//   client x = pointer x - outer left - frameWidth()
//   client y = pointer y - outer top - frameHeight() - captionHeight() - menuHeight()
// holds exactly under any window manager (menuHeight() only counts when a menu is attached; a
// borderless pop-up window has neither frame nor caption). The metrics are the toolkit's own
// fixed values, not the window manager's real decoration, which only moves the picture a few
// pixels on the screen. A window of 0 x 0 stays "shown" but covers nothing.
//
// Surfaces keep their content while hidden and where it still fits after a resize; new area gets
// the background colour.
//
// Events: Qt's events are queued; deliverEvent() pops one and runs the event procedure with it.
// Close requests are always refused by Qt and queued as <FORM>_QUERYCLOSE; the window closes when
// the procedure leaves event.cancel at 0.
//
// Drawing: every window client area, picture box and bitmap object is a 32-bit platform::Surface.
// The toolkit's drawing calls write into surfaces and present them; drawing through gdi() DCs is
// presented when the DC is released, when invalidate() is called, and whenever the toolkit lets
// Qt run (event tests, desk queries).
//
// Tests: ui/TestToolkit.h builds a toolkit on Qt's offscreen platform with a ScriptedDesk.
#include "platform/Files.h"
#include "platform/Surface.h"
#include "ui/Desk.h"
#include "ui/Templates.h"
#include "ui/Types.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {
class Gdi;
}

namespace ui {

enum class EventKind {
    Click,      // <NAME>_ON: menu item, push button, check box
    Change,     // <NAME>_CHANGE: the user picked a combo item
    QueryClose, // <FORM>_QUERYCLOSE: a close request; set cancel to keep the window
    Resize,     // <FORM>_RESIZE: the window's size changed (by the user or the program)
    DropFiles,  // <FORM>_DROPFILES: files dropped on a window that accepts them
    Updated,    // <NAME>_UPDATED: raised by subsystems through postEvent
    Start,      // <FORM>_START: a modal dialog opens (its own procedure only)
    End,        // <FORM>_END: a modal dialog closes (its own procedure only)
    Wake,       // <SOURCE>_WAKE: a descriptor given to wakeOn became readable
    KeyDown,    // <FORM>_KEYDOWN: a key pressed in a window whose template raises keys
    Wheel       // <FORM>_WHEEL: a notch of the mouse wheel over a window that raises it
};

struct Event {
    EventKind kind = EventKind::Click;
    Handle window = 0;       // the top-level window
    Handle control = 0;      // the control, or 0 for window and menu events
    std::string form{};      // the window's form template name ("FORM3")
    std::string source{};    // control or menu item name as in its template ("f3m21"), or the form
    std::string procedure{}; // "F3M21_ON", "COMBO1_CHANGE", "FORM5_QUERYCLOSE"
    std::vector<std::string> files{}; // DropFiles: dropped paths, in order
    int cancel = 0;                   // QueryClose: non-zero keeps the window open
    int key = 0;                      // KeyDown: the virtual-key code (ui::vk)
    int wheel = 0;                    // Wheel: +1 a notch away from the user, -1 towards
};

// Builds the procedure name: upper-cased source + "_" + ON, CHANGE, QUERYCLOSE, RESIZE,
// DROPFILES, UPDATED, START, END, WAKE, KEYDOWN or WHEEL.
std::string procedureName(EventKind kind, std::string_view source);

enum class DrawMode { Copy, Xor };

enum class PrintOutcome { Printed, Cancelled, NoPrinter, Failed };

// The language the windows show their texts in; the program's texts are Japanese.
enum class Language { Japanese, English };

class Toolkit {
public:
    // The program: a QApplication on the real display and a live desk. argc and argv must outlive
    // the toolkit. Throws std::runtime_error when there is no display.
    static std::unique_ptr<Toolkit> createLive(int& argc, char** argv);
    // Tests: Qt's offscreen platform (one QApplication for the process) and the given desk.
    static std::unique_ptr<Toolkit> createForTests(Desk& desk,
                                                   Language language = Language::Japanese);

    ~Toolkit();
    Toolkit(const Toolkit&) = delete;
    Toolkit& operator=(const Toolkit&) = delete;

    Desk& desk();

    // ---- Templates ----
    void registerForm(FormTemplate form); // replaces one of the same name
    void registerMenu(MenuTemplate menu);
    bool hasForm(std::string_view name) const;
    const FormTemplate& form(std::string_view name) const; // throws std::out_of_range
    const MenuTemplate& menu(std::string_view name) const;

    // ---- Windows and controls ----
    // A new, hidden window with the template's caption, outer rectangle, font, icon, menu and
    // controls. Throws std::out_of_range for an unknown template.
    Handle createWindow(std::string_view form);
    // The control of that name in the window (case-insensitive), or 0.
    Handle control(Handle window, std::string_view name) const;
    void destroyWindow(Handle window); // the window, its controls and its DCs; no events
    bool exists(Handle h) const;       // a live window or control (IsWindow)
    bool isControl(Handle h) const;
    Handle parentWindow(Handle control) const; // the window of a control; a window gives itself
    std::string formName(Handle window) const;
    std::string name(Handle h) const;    // control name, or the window's form name
    std::vector<Handle> windows() const; // live windows, in creation order

    void show(Handle h);
    void hide(Handle h);
    bool isVisible(Handle h) const; // as set by show/hide (a 0 x 0 window counts as shown)
    void minimise(Handle window);
    void restore(Handle window); // from minimised or maximised to normal
    bool isMinimised(Handle window) const;
    void raise(Handle window); // bring to front and activate
    void setTopMost(Handle window, bool on);
    bool isTopMost(Handle window) const;

    void move(Handle h, int x, int y);          // window: outer left/top; control: client
    void setOuterSize(Handle h, int w, int h2); // window: outer; control: its rectangle
    void setClientSize(Handle window, int w, int h);
    Rect outerRect(Handle h) const;  // screen coordinates (GetWindowRect); controls too
    Rect clientRect(Handle h) const; // screen position of the client origin and client size
    Point clientToScreen(Handle h, Point p) const;
    Point screenToClient(Handle h, Point p) const;

    // Window caption, edit text, button/check/group/label caption; a combo gives its selected item.
    void setText(Handle h, std::string_view text);
    std::string text(Handle h) const;

    // Fonts: later drawText/textWidth/textHeight on the object use them; controls show them.
    void setFont(Handle h, const FontSpec& font);
    void setFontName(Handle h, std::string_view name);
    void setFontSize(Handle h, int size);
    void setFontBold(Handle h, bool bold);
    FontSpec font(Handle h) const;
    int textWidth(Handle h, std::string_view text) const;  // pixels, in the object's font
    int textHeight(Handle h, std::string_view text) const; // line height x number of lines

    void setBackColour(Handle h, ColorRef colour); // window, picture box, control background
    ColorRef backColour(Handle h) const;
    void setTextColour(Handle h, ColorRef colour); // controls' text
    void clear(Handle h); // fill the surface of a window, picture box or bitmap with its colour

    void setFocus(Handle h);
    Handle focus() const; // window or control with the keyboard focus, or 0
    void enable(Handle h, bool on);
    bool isEnabled(Handle h) const;
    void setIcon(Handle window, std::string_view resourceName);

    // Edit boxes.
    void selectText(Handle edit, int start, int length); // characters; length -1 = to the end
    void selectAll(Handle edit);
    int selectionStart(Handle edit) const;
    int selectionLength(Handle edit) const;

    // Combo boxes (drop-down lists). select() raises no event; only the user's choice does.
    void comboClear(Handle combo);
    void comboAdd(Handle combo, std::string_view item);
    void comboSelect(Handle combo, int index); // -1 = none
    int comboSelected(Handle combo) const;     // -1 = none
    int comboCount(Handle combo) const;
    std::string comboItem(Handle combo, int index) const;

    // Check boxes.
    void setChecked(Handle check, bool on);
    bool checked(Handle check) const;

    // ---- Menus ----
    void attachMenu(Handle window, std::string_view menuTemplate); // keeps the outer size
    bool hasMenu(Handle window) const;
    // Item states of a window's menu by item name; unknown items are ignored / read as false.
    void setMenuEnabled(Handle window, std::string_view item, bool on);
    bool menuEnabled(Handle window, std::string_view item) const;
    void setMenuChecked(Handle window, std::string_view item, bool on);
    bool menuChecked(Handle window, std::string_view item) const;
    void setMenuCaption(Handle window, std::string_view item, std::string_view caption);
    std::string menuCaption(Handle window, std::string_view item) const;

    // Popup menus: item states are kept per template (starting from the template's states).
    void setPopupEnabled(std::string_view menuTemplate, std::string_view item, bool on);
    bool popupEnabled(std::string_view menuTemplate, std::string_view item) const;
    void setPopupChecked(std::string_view menuTemplate, std::string_view item, bool on);
    bool popupChecked(std::string_view menuTemplate, std::string_view item) const;
    // Shows the menu at a screen position and waits for the choice: the item name, or
    // kMenuDismissed. Disabled items cannot be chosen.
    std::string popupMenu(std::string_view menuTemplate, Point screen, Handle owner = 0);

    // ---- Dialogs (answered by the desk) ----
    // Enter answers with the preferred button (else the first), Escape with the last.
    Answer messageBox(Handle owner, std::string_view text, std::string_view title,
                      Buttons buttons = Buttons::Ok, Icon icon = Icon::None,
                      std::optional<Answer> preferred = std::nullopt);
    // filterList: the system's ";"-joined list ("ビットマップ ファイル(*.BMP,*.DIB);...").
    // The chosen full path, or "" when cancelled.
    std::string openFileDialog(Handle owner, std::string_view title, std::string_view filterList,
                               std::string_view initialName);
    std::string saveFileDialog(Handle owner, std::string_view title, std::string_view filterList,
                               std::string_view initialName);
    std::string folderDialog(Handle owner, std::string_view title); // path or ""
    std::optional<ColorRef> colourDialog(Handle owner, ColorRef start);
    // Prints a bitmap object on one page through the desktop's print system, after its print
    // dialog: at 96 pixels an inch, shrunk to the printable area when larger, centred.
    PrintOutcome printBitmap(Handle owner, Handle bitmap, std::string_view documentName);

    // A modal dialog from a form template: creates it, runs procedure with <FORM>_START, shows it,
    // then delivers only the dialog's events to procedure until endModal(); runs <FORM>_END,
    // destroys the dialog and returns the result. Closing it by its frame ends it with result -1.
    // Events of other windows stay queued for later.
    int runModal(std::string_view form, std::function<void(Event&)> procedure, Handle owner = 0);
    void endModal(Handle dialog, int result);
    // A window of the program's own that asked a question (a loop of the caller's) got its
    // answer: the click or key that gave it reaches nothing else (Desk::inputTaken).
    void inputTaken();

    // ---- Events ----
    void setEventProcedure(std::function<void(Event&)> procedure);
    bool eventPending(); // lets Qt run first
    // Pops one event and runs the event procedure with it (at most one); false when none.
    bool deliverEvent();
    // The idle pass: waits up to ms milliseconds (at most about 10 make sense) for the next
    // window-system event, pointer motion included. True when a toolkit event is pending.
    bool waitForEvent(int ms);
    void postEvent(Event event); // fills procedure and form from kind/source/window when empty
    // Things outside the window system that every wait must see (a file written, a child ended,
    // a signal): while fd is readable, drain runs (it must empty fd) and one <source>_WAKE
    // event is queued unless one is queued already. Replaces an earlier wakeOn of the same fd.
    void wakeOn(int fd, std::string source, std::function<void()> drain);
    void stopWaking(int fd);
    bool wakes(int fd) const; // whether a wakeOn watches fd
    // Ends the modal dialogs, message boxes and popup menus that are open as if the user had
    // cancelled them, so that whatever waits in them returns; from then on every one returns at
    // once the same way, unseen (the program is ending).
    void dismissDialogs();
    // Let Qt run (painting, input) without delivering anything.
    void processPending();
    void discardEvents(); // drop every queued event

    // What the user's hands do, for tests (and the live desk): these go through the same Qt
    // widgets and signals as real input, so they queue exactly the events real input queues.
    void click(Handle control);                                // push button or check box
    void chooseMenuItem(Handle window, std::string_view item); // menu bar item (if enabled)
    void pressAccelerator(Handle window, Accelerator key);     // window menu accelerators
    void chooseComboItem(Handle combo, int index);
    void requestClose(Handle window); // the close box
    // The window system reports an outer size: the user dragged the frame, or a late notice of
    // an earlier size arrived.
    void reportWindowSize(Handle window, int w, int h);
    void dropFiles(Handle window, const std::vector<std::string>& paths);
    void typeText(Handle edit, std::string_view text); // replaces the text as typed
    // A key pressed and released (held: repeated) where the window's keyboard focus is; with
    // Ctrl held when vk::WithCtrl is added to the code.
    void pressKey(Handle window, int vkCode, bool repeated = false);
    // The wheel turned by notches (positive: away from the user) at a client position.
    void turnWheel(Handle window, Point client, int notches);

    // ---- The desk, through the toolkit ----
    Point cursorPos();                    // GetCursorPos
    Handle windowFromPoint(Point screen); // the topmost visible window or control there, or 0
    bool mouseDown(MouseButton button);   // anywhere
    bool mouseDownIn(Handle window, MouseButton button); // down, pointer over it (reads both)
    bool keyDown(int vkCode);                            // GetAsyncKeyState < 0
    Handle foregroundWindow();                           // the active window, or 0
    Handle focusNow();                                   // focus as the desk sees it

    // ---- System metrics ----
    int frameWidth() const;
    int frameHeight() const;
    int captionHeight() const;
    int menuHeight() const;
    int screenWidth();
    int screenHeight();
    Rect workArea(); // the part of the screen that windows may use (panels left out)
    int screenDepth();

    // ---- Drawing ----
    platform::Gdi& gdi();
    // The surface of a window's client area, a picture box or a bitmap object. Throws
    // std::invalid_argument for anything else.
    platform::Surface& surface(Handle h);
    bool hasSurface(Handle h) const;
    // A Gdi DC drawing into the object's surface (GetDC); release it when done.
    DcHandle getDC(Handle h);
    void releaseDC(Handle h, DcHandle dc);
    void invalidate(Handle h); // present the object's surface again

    // Bitmap objects (their own handles; not windows). 0 when the object cannot be made. Each is
    // a platform::Gdi bitmap too: gdiBitmap() can be selected into a memory DC.
    Handle loadResourceBitmap(std::string_view name); // case-insensitive; labels drawn
    Handle loadBitmapFile(const std::string& path);   // any bitmap file Qt reads; 0 if unreadable
    Handle newBitmap(int w, int h, ColorRef fill = 0xFFFFFF);
    Handle copyBitmap(Handle source); // also copies a window's or picture box's surface
    void deleteBitmap(Handle bitmap);
    bool isBitmap(Handle h) const;
    DcHandle gdiBitmap(Handle bitmap) const; // 0 for anything else
    // Writes a 24-bit bitmap file of the object's surface (replaced atomically); throws
    // platform::PlatformError on failure.
    void saveBitmapFile(Handle h, const std::string& path,
                        platform::Durability durability = platform::Durability::Synced);

    // Draw into any surface object (window, picture box, bitmap) and present it.
    void drawBitmap(Handle target, Handle bitmap, int x, int y, DrawMode mode = DrawMode::Copy);
    void stretchBitmap(Handle target, Handle bitmap, Rect to, DrawMode mode = DrawMode::Copy);
    // Block copy of (src, sx, sy, w, h) to (dx, dy).
    void blit(Handle target, int dx, int dy, int w, int h, Handle source, int sx, int sy,
              DrawMode mode = DrawMode::Copy);
    // Text with its top-left at (x, y), in the target's font, transparent background.
    void drawText(Handle target, int x, int y, std::string_view text, ColorRef colour);
    void drawTextXor(Handle target, int x, int y, std::string_view text, ColorRef colour);
    void drawLine(Handle target, Point from, Point to, ColorRef colour,
                  DrawMode mode = DrawMode::Copy); // end point not drawn
    void drawPolyline(Handle target, const std::vector<Point>& points, ColorRef colour,
                      DrawMode mode = DrawMode::Copy); // last point not drawn
    // Rectangle from (left, top) to (right, bottom), both corners included.
    void drawRect(Handle target, Point topLeft, Point bottomRight, ColorRef colour,
                  DrawMode mode = DrawMode::Copy);
    void fillRect(Handle target, Point topLeft, Point bottomRight, ColorRef colour,
                  DrawMode mode = DrawMode::Copy);
    void setPixel(Handle target, int x, int y, ColorRef colour);
    ColorRef pixel(Handle target, int x, int y); // 0 outside

    // ---- Shell ----
    void copyToClipboard(Handle h); // the object's surface as a picture
    void beep();
    bool openDocument(const std::string& path); // default application; never through a shell
    int beepCount() const;

    class Impl;

private:
    explicit Toolkit(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

} // namespace ui
