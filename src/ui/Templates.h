#pragma once
// Form and menu templates: plain data. Each subsystem defines the templates of its windows in its
// own folder (for example src/thumbs/Forms.cpp) and registers them with Toolkit::registerForm and
// Toolkit::registerMenu before creating windows from them.
#include "ui/Types.h"

#include <optional>
#include <string>
#include <vector>

namespace ui {

enum class ControlKind {
    Edit,     // one-line or multi-line edit box
    Combo,    // drop-down list without an edit field; items in insertion order
    Picture,  // picture box: a 32-bit drawing surface of its own
    Button,   // push button: raises <NAME>_ON
    Check,    // check box: raises <NAME>_ON; state read with checked()
    Group,    // group box (frame with a caption)
    Static,   // static text label
    OleClient // placeholder for an embedded-object holder; never drawn
};

struct ControlStyle {
    bool hidden = false;
    bool disabled = false;
    bool border = false;     // picture boxes and labels: a sunken one-pixel frame
    bool digitsOnly = false; // edit: only 0-9 can be typed
    bool readOnly = false;   // edit
    bool multiLine = false;  // edit: several lines, Enter makes a new line
    bool vscroll = false;    // edit or combo: a vertical scroll bar
    bool textKeys = false;   // one-line edit: Del and Ctrl+ keys edit the text instead of
                             // choosing the window's menu items (boxes for names)
};

struct ControlTemplate {
    ControlKind kind = ControlKind::Static;
    std::string name{};    // "EDIT1", "PICTURE1", "Button6" (matched case-insensitively)
    Rect rect{};           // in client coordinates of the form
    std::string caption{}; // buttons, check boxes, groups, labels; initial text of edits
    ControlStyle style{};
    int maxLength = 0;                    // edit: 0 = no limit
    std::optional<ColorRef> textColour{}; // default black
    std::optional<ColorRef> backColour{}; // default: white for edits/combos, the form's otherwise
    std::optional<FontSpec> font{};       // default: the form's font
    bool checked = false;                 // check box: initial state
};

struct FormStyle {
    bool caption = true;     // title bar
    bool sysMenu = true;     // system menu
    bool sizingFrame = true; // the user may resize
    bool minBox = true;
    bool maxBox = true;
    bool closeBox = true;
    bool popup = false;      // borderless pop-up window without caption or frame
    bool toolWindow = false; // no task-bar entry
    bool topMost = false;
};

struct FormTemplate {
    std::string name{};    // "MAINFORM", "FORM3", "RSIZE_INP"
    std::string caption{}; // window title
    Rect outer{};          // outer rectangle in screen coordinates, frame and caption included
    FormStyle style{};
    std::string icon{}; // bitmap resource used as the window icon ("CAT4", "kuruma"); "" = none
    FontSpec font{};    // the window's font for drawing and measuring text
    std::string menu{}; // menu template attached at creation; "" = none
    bool acceptsFiles = false;   // raises <FORM>_DROPFILES
    bool raisesResize = false;   // raises <FORM>_RESIZE after every change of size
    std::string defaultButton{}; // pressed by Enter unless the focus is on another push button
    // Raises <FORM>_KEYDOWN for keys pressed in the window without Alt, unless an edit box or a
    // list has the focus or the accelerator of an enabled menu item takes the key; the window's
    // own area then takes the focus on a click.
    bool raisesKeys = false;
    bool raisesWheel = false; // raises <FORM>_WHEEL for the wheel over the window's own area
    std::optional<ColorRef> backColour{};    // default 0xF0F0F0
    std::vector<ControlTemplate> controls{}; // earlier controls lie above later ones
};

// An accelerator key: a virtual-key code (see ui::vk) with modifiers. key 0 = none.
struct Accelerator {
    int key = 0;
    bool ctrl = false;
    bool shift = false;
    bool alt = false;
    friend bool operator==(const Accelerator&, const Accelerator&) = default;
};

struct MenuItem {
    std::string name{};    // "f3m21"; separators may carry a name ("sep1") or none
    std::string caption{}; // with & mnemonics, shown as it stands (key texts included)
    bool separator = false;
    bool enabled = true;
    bool checked = false;
    Accelerator accel{};              // raises the item's <NAME>_ON event from its window
    std::vector<MenuItem> children{}; // a heading when not empty; headings raise no events
};

// A menu bar (attached to a window) or a popup menu. A popup menu shows the children of its only
// top-level heading (MENU3's "popup"), or its top-level items when there is no such heading.
struct MenuTemplate {
    std::string name{}; // "MENU1", "MENU3"
    std::vector<MenuItem> items{};
};

// Builders for the tables of the templates.
inline MenuItem menuItem(std::string name, std::string caption, Accelerator accel = {}) {
    MenuItem m;
    m.name = std::move(name);
    m.caption = std::move(caption);
    m.accel = accel;
    return m;
}

inline MenuItem menuSeparator(std::string name = {}) {
    MenuItem m;
    m.name = std::move(name);
    m.separator = true;
    return m;
}

inline MenuItem menuHeading(std::string name, std::string caption, std::vector<MenuItem> items) {
    MenuItem m = menuItem(std::move(name), std::move(caption));
    m.children = std::move(items);
    return m;
}

inline ControlTemplate controlTemplate(ControlKind kind, std::string name, Rect rect,
                                       std::string caption = {}) {
    ControlTemplate c;
    c.kind = kind;
    c.name = std::move(name);
    c.rect = rect;
    c.caption = std::move(caption);
    return c;
}

} // namespace ui
