#pragma once
// The desk: everything the user's hands and eyes decide. Pointer position, mouse buttons, keys,
// the screen, and the answers of every modal dialog and popup menu. The program runs on a live
// desk (Qt); tests run on a ScriptedDesk (ui/ScriptedDesk.h). Subsystems never call the desk
// directly: they ask the Toolkit, which consults its desk.
#include "ui/Templates.h"
#include "ui/Types.h"

#include <optional>
#include <string>
#include <vector>

namespace ui {

class Toolkit;

enum class Buttons { Ok, YesNo, YesNoCancel, RetryCancel };
enum class Icon { None, Question, Warning, Information };
enum class Answer { Ok, Cancel, Retry, Yes, No };

// One entry of a file dialog's filter list, parsed from the system's text
// "ビットマップ ファイル(*.BMP,*.DIB)": the label as it stands and its patterns ("*.BMP", "*.DIB").
// Patterns match upper and lower case.
struct FileFilter {
    std::string label{};
    std::vector<std::string> patterns{};
    friend bool operator==(const FileFilter&, const FileFilter&) = default;
};

// Splits a ";"-joined filter list into its entries (";" inside parentheses does not split).
std::vector<FileFilter> parseFilterList(std::string_view list);

enum class DialogKind { MessageBox, OpenFile, SaveFile, Folder, Colour, PopupMenu, Modal, Print };

// Everything a dialog showed; a ScriptedDesk keeps one per dialog so tests can assert on them.
struct DialogRecord {
    DialogKind kind = DialogKind::MessageBox;
    Handle owner = 0; // owner window, or 0
    std::string title{};
    std::string text{};
    Buttons buttons = Buttons::Ok;
    Icon icon = Icon::None;
    std::optional<Answer> preferred{}; // message box: the default button; else the first one
    std::vector<FileFilter> filters{}; // file dialogs
    std::string initialName{};         // file dialogs: proposed name or path
    ColorRef startColour = 0;          // colour dialog
    std::string menu{};                // popup menu: template name; modal dialog: form name
    Point at{};                        // popup menu: screen position
    std::vector<MenuItem> items{};     // popup menu: the items shown, with their current states
    Handle dialog = 0;                 // modal dialog: the dialog window
};

class Desk {
public:
    virtual ~Desk() = default;

    virtual Point pointer() = 0;                     // screen coordinates
    virtual bool buttonDown(MouseButton button) = 0; // anywhere on the screen
    virtual bool keyDown(int vkCode) = 0;            // asynchronous key state
    virtual Size screenSize() = 0;
    virtual Rect workArea() = 0;   // the screen less the desktop's panels
    virtual int screenDepth() = 0; // bits per pixel: 32 (8 only as a test setting)

    // Window under a point, focus and foreground window. `model` is the toolkit's own answer from
    // its windows' geometry and stacking; a desk may know better (the live one asks Qt).
    virtual Handle windowAt(Point screen, Handle model) = 0;
    virtual Handle focus(Handle model) = 0;
    virtual Handle foreground(Handle model) = 0;

    // Dialogs: the record describes what is shown; the answer is what the user chose.
    virtual Answer messageBox(const DialogRecord& shown) = 0;
    virtual std::string fileDialog(const DialogRecord& shown) = 0;   // full path or "" (cancel)
    virtual std::string folderDialog(const DialogRecord& shown) = 0; // full path or "" (cancel)
    virtual std::optional<ColorRef> colourDialog(const DialogRecord& shown) = 0;
    virtual std::string popupMenu(const DialogRecord& shown) = 0; // item name or kMenuDismissed
    // The desktop's print system knows at least one printer.
    virtual bool printerAvailable() = 0;
    // The print dialog can print into a file (PDF) where there is no printer.
    virtual bool printsToFile() = 0;
    // The print dialog (printer, page size, copies): nullopt when cancelled; "" to print as the
    // dialog set up; a path to print into that PDF file instead.
    virtual std::optional<std::string> printDialog(const DialogRecord& shown) = 0;

    // A modal dialog was created and its start procedure ran. A live desk lets the user act; a
    // scripted desk plays the test's part (typing, clicking) through the toolkit.
    virtual void modalShown(Toolkit& tk, const DialogRecord& shown) = 0;

    // A dialog, a menu or a question of the program has ended: the press and the keys that ended
    // it were its own. A button still held counts as up until it is released; presses and keys
    // remembered so far are forgotten, so none of them reaches the window below.
    virtual void inputTaken() = 0;

    // Opens a document with the desktop's default application; false when that failed.
    virtual bool openDocument(const std::string& path) = 0;

    // The idle wait of the main loop and of modal dialogs: a live desk sleeps up to ms
    // milliseconds until the next window-system event; a scripted desk returns at once.
    virtual bool waits() const = 0;
};

} // namespace ui
